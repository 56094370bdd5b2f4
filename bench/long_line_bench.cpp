// A single line of 10 MB (a minified or generated file) loaded without
// limits: opening it, scrolling sideways a key at a time, Ctrl-End to its
// end with and without the marks of an earlier pass, the search through it
// and its view in UTF-8. Each figure is the cost of one key.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "app/startup.h"
#include "app/viewer.h"
#include "bench_sources.h"
#include "display/bars.h"
#include "display/line_renderer.h"
#include "display/viewport.h"
#include "platform/scripted/scripted_pc.h"
#include "tools/search.h"

namespace spiegel {
namespace {

// "program lang;", then the generated Pascal joined into one line of
// 10 MB with a word at its very end. Argument 0: code all along (its line
// comments made brace comments); 1: as generated, so that the first line
// comment takes the rest of the line.
const std::string& LongLineFile(std::int64_t which) {
  static const std::array<std::string, 2> files = [] {
    std::array<std::string, 2> made;
    for (std::size_t k = 0; k < 2; ++k) {
      std::string piece = bench::GeneratedPascal(2000, " ");
      for (std::size_t at = 0; k == 0 && (at = piece.find("//", at)) != std::string::npos;) piece.replace(at, 2, "{}");
      std::string line;
      while (line.size() < 10'000'000) line += piece + " ";
      line.resize(10'000'000 - 12);
      made[k] = "program lang;\n" + line + " Zielwort; \n";
    }
    return made;
  }();
  return files[static_cast<std::size_t>(which)];
}

const char* Label(std::int64_t which) { return which == 0 ? "code" : "line comment"; }

struct LongLineViewer {
  explicit LongLineViewer(std::int64_t which, bool drawn = true) : viewer(pc) {
    pc.AddFile("LANG.PAS", LongLineFile(which));
    pc.SetArguments({"--no-limits", "LANG.PAS"});
    StartUp(viewer, drawn ? StartUpEnd::BeforeMainLoop : StartUpEnd::BeforeFile);
  }
  platform::ScriptedPc pc;
  Viewer viewer;
};

void BM_LongLineOpen(benchmark::State& state) {
  state.SetLabel(Label(state.range(0)));
  for (auto _ : state) {
    LongLineViewer loaded(state.range(0));
    benchmark::DoNotOptimize(loaded.pc.Char(0, 2));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(LongLineFile(state.range(0)).size()));
}
BENCHMARK(BM_LongLineOpen)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ctrl-Right in the middle of the line: eight columns, the screen redrawn.
void BM_LongLineEightColumnsRight(benchmark::State& state) {
  LongLineViewer loaded(state.range(0));
  state.SetLabel(Label(state.range(0)));
  Viewport& view = loaded.viewer.viewport;
  view.columnOffset = 10'000'000;  // halfway, in bytes of cells
  RefreshText(loaded.viewer.display);
  for (auto _ : state) {
    view.columnOffset += 16;
    RefreshText(loaded.viewer.display);
    ShowPercent(loaded.viewer.display);
    benchmark::DoNotOptimize(loaded.pc.Char(0, 2));
  }
}
BENCHMARK(BM_LongLineEightColumnsRight)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Ctrl-End: the longest line's cells counted, the view moved to its end
// and drawn; `cold` forgets the marks an earlier drawing left, so the line
// is lexed from its start.
void BM_LongLineCtrlEnd(benchmark::State& state) {
  const bool cold = state.range(1) != 0;
  LongLineViewer loaded(state.range(0));
  state.SetLabel(Label(state.range(0)));
  Viewport& view = loaded.viewer.viewport;
  for (auto _ : state) {
    state.PauseTiming();
    if (cold) loaded.viewer.viewCache.Forget();
    view.columnOffset = 0;
    RefreshText(loaded.viewer.display);
    state.ResumeTiming();
    view.columnOffset = LineEndsOffset(loaded.viewer.display);
    RefreshText(loaded.viewer.display);
    benchmark::DoNotOptimize(loaded.pc.Char(0, 2));
  }
}
BENCHMARK(BM_LongLineCtrlEnd)->ArgNames({"file", "cold"})->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond);

// Shift-F7 for the word at the line's end: the whole line searched, the
// view moved there and drawn with the match marked.
void BM_LongLineSearch(benchmark::State& state) {
  LongLineViewer loaded(state.range(0));
  state.SetLabel(Label(state.range(0)));
  loaded.viewer.search.searchText = "zielwort";
  for (auto _ : state) {
    state.PauseTiming();
    loaded.viewer.viewport = Viewport{};
    loaded.viewer.search.highlight = 0;
    state.ResumeTiming();
    SearchNext(loaded.viewer.display, loaded.viewer.search, SearchCommand::SearchAgain);
    benchmark::DoNotOptimize(loaded.viewer.search.matchColumn);
  }
  state.SetBytesProcessed(state.iterations() * 10'000'000);
}
BENCHMARK(BM_LongLineSearch)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// F8 to UTF-8 and back to ASCII: the line's view translated and the start
// states computed anew, the screen drawn.
void BM_LongLineCharacterSet(benchmark::State& state) {
  LongLineViewer loaded(state.range(0));
  state.SetLabel(Label(state.range(0)));
  ViewSettings& settings = loaded.viewer.settings;
  for (auto _ : state) {
    settings.charSet = settings.charSet == CharSet::Utf8 ? CharSet::Ascii : CharSet::Utf8;
    loaded.viewer.startStates.Invalidate(0);
    loaded.viewer.viewport.drawnColumnOffset = kForceRedraw;
    RefreshText(loaded.viewer.display);
    benchmark::DoNotOptimize(loaded.pc.Char(0, 2));
  }
}
BENCHMARK(BM_LongLineCharacterSet)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spiegel
