// The generated file of a million lines loaded without limits, on the
// scripted PC: the load alone, the start states from cold to the last line,
// and the whole way from the start to the last screen after End. The pieces
// of the pager comparison's "start to last screen" without the terminal.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/loading_screen.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "bench_sources.h"
#include "display/viewport.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel {
namespace {

const std::string& MillionLines() {
  static const std::string text = bench::GeneratedWithWordAtTheEnd(1'000'000);
  return text;
}

struct UnlimitedViewer {
  explicit UnlimitedViewer(StartUpEnd end) : viewer(pc) {
    pc.AddFile("BENCH.PAS", MillionLines());
    pc.SetArguments({"--no-limits", "BENCH.PAS"});
    StartUp(viewer, end);
  }
  platform::ScriptedPc pc;
  Viewer viewer;
};

void End(Viewer& viewer) {
  viewer.viewport.topLine = viewer.lines.Count();
  viewer.viewport.columnOffset = 0;
  RefreshText(viewer.display);
}

// The file into the line store, with the dialect read on the way.
void BM_MillionLinesLoad(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto loaded = std::make_unique<UnlimitedViewer>(StartUpEnd::BeforeFile);
    state.ResumeTiming();
    LoadDocument(loaded->viewer);
    benchmark::DoNotOptimize(loaded->viewer.lines.Count());
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(MillionLines().size()));
}
BENCHMARK(BM_MillionLinesLoad)->Unit(benchmark::kMillisecond);

// Every line's start state from cold, in the ASCII character set, as End
// finds them right after the start.
void BM_MillionLinesStartStates(benchmark::State& state) {
  UnlimitedViewer loaded(StartUpEnd::BeforeMainLoop);
  Viewer& viewer = loaded.viewer;
  for (auto _ : state) {
    viewer.startStates.Invalidate(0);
    viewer.startStates.CatchUp(viewer.display, viewer.lines.Count() - 1);
    benchmark::DoNotOptimize(viewer.startStates.Lexed());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(MillionLines().size()));
}
BENCHMARK(BM_MillionLinesStartStates)->Unit(benchmark::kMillisecond);

// Start-up with the file and its first screen, then End: the last page
// drawn, every start state found on the way.
void BM_MillionLinesStartToEnd(benchmark::State& state) {
  for (auto _ : state) {
    auto loaded = std::make_unique<UnlimitedViewer>(StartUpEnd::BeforeMainLoop);
    End(loaded->viewer);
    benchmark::DoNotOptimize(loaded->pc.Char(0, 1));
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MillionLinesStartToEnd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spiegel
