// Finding a file's outline: over the largest Free Pascal source the viewer
// holds whole, and over the generated file of a million lines loaded
// without limits. Each figure is what Ctrl-O would wait for had the idle
// time found nothing yet; the label gives the rows and the bytes each costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "app/startup.h"
#include "app/viewer.h"
#include "bench_sources.h"
#include "display/outline.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel {
namespace {

struct OutlineViewer {
  OutlineViewer(const std::string& bytes, bool noLimits) : viewer(pc) {
    pc.AddFile("BENCH.PAS", bytes);
    if (noLimits)
      pc.SetArguments({"--no-limits", "BENCH.PAS"});
    else
      pc.SetArguments({"BENCH.PAS"});
    StartUp(viewer);
  }
  platform::ScriptedPc pc;
  Viewer viewer;
};

// Argument "file": 0 androidr14.pas (12052 lines), 1 the generated million
// lines under --no-limits. Built once: the second takes a while to make.
OutlineViewer* ViewerOf(benchmark::State& state) {
  static std::unique_ptr<OutlineViewer> large;
  static std::unique_ptr<OutlineViewer> million;
  if (state.range(0) == 0) {
    if (!large) {
      const std::optional<std::string> bytes = bench::ReadFileBytes(bench::kLargeSource);
      if (!bytes) {
        state.SkipWithError("Free Pascal sources not installed (package fpc-source)");
        return nullptr;
      }
      large = std::make_unique<OutlineViewer>(*bytes, false);
    }
    return large.get();
  }
  if (!million) million = std::make_unique<OutlineViewer>(bench::GeneratedPascal(1'000'000), true);
  return million.get();
}

void Label(benchmark::State& state, const Outline& outline, const Viewer& viewer) {
  const auto rows = static_cast<double>(outline.Rows().size());
  state.counters["rows"] = rows;
  state.counters["bytes/row"] = rows > 0 ? static_cast<double>(outline.HeldBytes()) / rows : 0;
  state.SetLabel(state.range(0) == 0 ? "androidr14.pas" : "generated, 1M lines");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(viewer.document.fileSize));
}

// The outline alone, the start states known.
void BM_OutlineFind(benchmark::State& state) {
  OutlineViewer* loaded = ViewerOf(state);
  if (!loaded) return;
  Viewer& viewer = loaded->viewer;
  const std::int64_t last = viewer.lines.Count() - 1;
  viewer.startStates.CatchUp(viewer.display, last);
  Outline outline;
  for (auto _ : state) {
    outline.Invalidate(0);
    outline.CatchUp(viewer.display, last);
    benchmark::DoNotOptimize(outline.Rows().data());
  }
  Label(state, outline, viewer);
}
BENCHMARK(BM_OutlineFind)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The start states and the outline both from nothing: Ctrl-O before any
// idle time.
void BM_OutlineFindFromCold(benchmark::State& state) {
  OutlineViewer* loaded = ViewerOf(state);
  if (!loaded) return;
  Viewer& viewer = loaded->viewer;
  const std::int64_t last = viewer.lines.Count() - 1;
  Outline outline;
  for (auto _ : state) {
    viewer.startStates.Invalidate(0);
    outline.Invalidate(0);
    outline.CatchUp(viewer.display, last);
    benchmark::DoNotOptimize(outline.Rows().data());
  }
  Label(state, outline, viewer);
}
BENCHMARK(BM_OutlineFindFromCold)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One idle step without limits: the longest the viewer is busy in one pass.
void BM_OutlineIdleSlice(benchmark::State& state) {
  OutlineViewer* loaded = ViewerOf(state);
  if (!loaded) return;
  Viewer& viewer = loaded->viewer;
  viewer.startStates.CatchUp(viewer.display, viewer.lines.Count() - 1);
  Outline outline;
  for (auto _ : state) {
    if (!outline.CatchUpWhileIdle(viewer.display)) {
      state.PauseTiming();
      outline.Invalidate(0);
      state.ResumeTiming();
    }
  }
  state.SetLabel("generated, 1M lines");
}
BENCHMARK(BM_OutlineIdleSlice)->ArgName("file")->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spiegel
