// Finding a file's outline: over the largest Free Pascal source the viewer
// holds whole, over the generated file of a million lines and over the
// source with the most rows, both loaded without limits. Each figure is
// what Ctrl-O would wait for had the idle time found nothing yet; the
// counters give the rows and the bytes each costs.
#include <benchmark/benchmark.h>

#include <array>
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
// lines under --no-limits, 2 the source with the most rows, jdk15.inc
// (77806 lines, 45034 rows), under --no-limits. Each built once: the
// second takes a while to make.
OutlineViewer* ViewerOf(benchmark::State& state) {
  static std::array<std::unique_ptr<OutlineViewer>, 3> viewers;
  const auto which = static_cast<std::size_t>(state.range(0));
  if (!viewers[which]) {
    std::optional<std::string> bytes;
    if (which == 1)
      bytes = bench::GeneratedPascal(1'000'000);
    else
      bytes = bench::ReadFileBytes(which == 0 ? bench::kLargeSource : FpcSource("rtl/java/jdk15.inc").string());
    if (!bytes) {
      state.SkipWithError("Free Pascal sources not installed (package fpc-source)");
      return nullptr;
    }
    viewers[which] = std::make_unique<OutlineViewer>(*bytes, which != 0);
  }
  return viewers[which].get();
}

const char* FileLabel(std::int64_t which) {
  return which == 0 ? "androidr14.pas" : which == 1 ? "generated, 1M lines" : "jdk15.inc";
}

void Label(benchmark::State& state, const Outline& outline, const Viewer& viewer) {
  const auto rows = static_cast<double>(outline.Rows().size());
  state.counters["rows"] = rows;
  state.counters["bytes/row"] = rows > 0 ? static_cast<double>(outline.HeldBytes()) / rows : 0;
  state.SetLabel(FileLabel(state.range(0)));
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
BENCHMARK(BM_OutlineFind)->ArgName("file")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_OutlineFindFromCold)->ArgName("file")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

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
