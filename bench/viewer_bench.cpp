// Loading, the first screen, the jump to the end, scrolling and searching on
// the scripted PC, for a generated file at the line limit and for real
// Free Pascal sources when they are installed.
#include <benchmark/benchmark.h>

#include "app/viewer.h"
#include "bench_sources.h"
#include "display/bars.h"
#include "display/viewport.h"
#include "document/file_loader.h"
#include "loaded_viewer.h"
#include "platform/scripted/scripted_pc.h"
#include "tools/search.h"

namespace spiegel {
namespace {

// Argument 0 of the file benchmarks: the generated file of the most lines
// (with line ends of two bytes, as on the PC); 1: the large real source; 2:
// the largest real Turbo Pascal source the viewer holds whole, which the
// dialect reading reads to its end.
std::optional<std::string> FileBytes(std::int64_t which) {
  if (which == 0) return bench::GeneratedPascal(bench::kMostLines, "\r\n");
  if (which == 2) return bench::ReadFileBytes(std::string(bench::kFpcSourceDir) + "/compiler/x86_64/x8664tab.inc");
  return bench::ReadFileBytes(bench::kLargeSource);
}

const char* FileLabel(std::int64_t which) {
  return which == 0 ? "generated" : which == 1 ? "androidr14.pas" : "x8664tab.inc";
}

using Loaded = bench::LoadedViewer;

// The file of argument 0, or none (and the benchmark skipped).
std::optional<std::string> FileOrSkip(benchmark::State& state) {
  std::optional<std::string> bytes = FileBytes(state.range(0));
  if (bytes)
    state.SetLabel(FileLabel(state.range(0)));
  else
    state.SkipWithError("Free Pascal sources not installed (package fpc-source)");
  return bytes;
}

// The file into the line store, and nothing else.
void BM_LoadFile(benchmark::State& state) {
  const std::optional<std::string> bytes = FileOrSkip(state);
  if (!bytes) return;
  for (auto _ : state) {
    state.PauseTiming();
    auto loaded = std::make_unique<Loaded>(*bytes, false);
    state.ResumeTiming();
    LoadDocument(loaded->viewer);
    benchmark::DoNotOptimize(loaded->viewer.lines.Count());
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes->size()));
}
BENCHMARK(BM_LoadFile)->ArgName("file")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_LoadAndFirstScreen(benchmark::State& state) {
  const std::optional<std::string> bytes = FileOrSkip(state);
  if (!bytes) return;
  for (auto _ : state) {
    Loaded loaded(*bytes);
    benchmark::DoNotOptimize(loaded.pc.Char(0, 1));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes->size()));
}
BENCHMARK(BM_LoadAndFirstScreen)->ArgName("file")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// End from cold: every line's start state is computed on the way.
void BM_EndLexingEveryLine(benchmark::State& state) {
  const std::optional<std::string> bytes = FileOrSkip(state);
  if (!bytes) return;
  for (auto _ : state) {
    state.PauseTiming();
    Loaded loaded(*bytes);
    state.ResumeTiming();
    loaded.viewer.viewport.topLine = 16380;
    RefreshText(loaded.viewer.display);
    benchmark::DoNotOptimize(loaded.viewer.startStates.Lexed());
  }
}
BENCHMARK(BM_EndLexingEveryLine)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Argument 1 of the drawing benchmarks: 1 with the gutter of line numbers.
void ShowNumbers(benchmark::State& state, Loaded& loaded) {
  loaded.viewer.settings.lineNumbers = state.range(1) != 0 ? LineNumbers::Shown : LineNumbers::Hidden;
  loaded.viewer.viewport.drawnColumnOffset = kForceRedraw;
  RefreshText(loaded.viewer.display);
}

// RefreshText after each move of `step` lines down, from the top again at
// the end.
void MovesDown(benchmark::State& state, std::int16_t step) {
  const std::optional<std::string> bytes = FileOrSkip(state);
  if (!bytes) return;
  Loaded loaded(*bytes);
  ShowNumbers(state, loaded);
  const std::int16_t last = static_cast<std::int16_t>(loaded.viewer.lines.Count() - 30);
  std::int16_t top = 0;
  for (auto _ : state) {
    top = static_cast<std::int16_t>(top + step);
    if (top > last) top = 0;
    loaded.viewer.viewport.topLine = top;
    RefreshText(loaded.viewer.display);
  }
}

// A one-line move: the rows scroll and one line is drawn.
void BM_ScrollOneLine(benchmark::State& state) { MovesDown(state, 1); }
BENCHMARK(BM_ScrollOneLine)->ArgNames({"file", "gutter"})->ArgsProduct({{0, 1}, {0, 1}});

// A full screen of new lines: a page down.
void BM_PageDown(benchmark::State& state) { MovesDown(state, 22); }
BENCHMARK(BM_PageDown)->ArgNames({"file", "gutter"})->ArgsProduct({{0, 1}, {0, 1}});

// RefreshText of a full screen in place (every row drawn again, as after a
// search), with the start states known.
void BM_RefreshFullScreen(benchmark::State& state) {
  const std::optional<std::string> bytes = FileOrSkip(state);
  if (!bytes) return;
  Loaded loaded(*bytes);
  loaded.viewer.viewport.topLine = static_cast<std::int16_t>(loaded.viewer.lines.Count() / 2);
  ShowNumbers(state, loaded);
  for (auto _ : state) {
    loaded.viewer.viewport.drawnColumnOffset = kForceRedraw;
    RefreshText(loaded.viewer.display);
  }
}
BENCHMARK(BM_RefreshFullScreen)->ArgNames({"file", "gutter"})->ArgsProduct({{0, 1}, {0, 1}});

// SearchNext from the top for a word that first occurs near the end: the
// scan through nearly every line and the redraw of the found page.
void BM_SearchNextThroughTheFile(benchmark::State& state) {
  const std::optional<std::string> bytes = FileOrSkip(state);
  if (!bytes) return;
  const auto word = bench::SearchWordNearEnd(bench::SplitLines(*bytes), [](const std::string&) { return true; });
  if (!word) {
    state.SkipWithError("no word found that first occurs near the end");
    return;
  }
  Loaded loaded(*bytes);
  loaded.viewer.viewport.topLine = 16380;
  RefreshText(loaded.viewer.display);  // the start states are known, as after End
  loaded.viewer.search.searchText = word->first;
  for (auto _ : state) {
    loaded.viewer.viewport.topLine = 0;
    loaded.viewer.viewport.drawnTopLine = 0;
    SearchNext(loaded.viewer.display, loaded.viewer.search, SearchCommand::Search);
    if (loaded.viewer.search.matchColumn == 0) {
      state.SkipWithError("the search word was not found");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes->size()));
  state.SetLabel(std::string(FileLabel(state.range(0))) + ", \"" + word->first + "\" on line " +
                 std::to_string(word->second + 1));
}
BENCHMARK(BM_SearchNextThroughTheFile)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The generated million-line file without limits (ASCII), a word of its
// own on its last line: a search for it from the first screen, with the
// start states caught up as the idle viewer has them a second after the
// start. Argument: 0 F7 (ignoring case), 1 with W, 2 with A; grep -c -i,
// -i -w and -i -E do the same work (bench/search_comparison).
void BM_SearchToTheLastOfAMillionLines(benchmark::State& state) {
  static const std::string bytes = bench::GeneratedWithWordAtTheEnd(1'000'000);
  Loaded loaded(bytes, true, {"--no-limits"});
  Viewer& viewer = loaded.viewer;
  while (viewer.startStates.CatchUpWhileIdle(viewer.display)) {
  }
  viewer.search.searchText = std::string(bench::kLastLineWord);
  const SearchOptions options{.wholeWords = state.range(0) == 1, .expression = state.range(0) == 2};
  for (auto _ : state) {
    viewer.viewport.topLine = 0;
    viewer.viewport.drawnTopLine = 0;
    viewer.search.highlight = 0;
    RefreshText(viewer.display);
    if (state.range(0) == 0)
      SearchNext(viewer.display, viewer.search, SearchCommand::Search);
    else
      SearchWithOptions(viewer.display, viewer.search, options, SearchCommand::Search);
    if (viewer.search.matchLine != viewer.lines.Count() - 2) {
      state.SkipWithError("the word was not found on the last line");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.SetLabel(state.range(0) == 0 ? "F7" : state.range(0) == 1 ? "W" : "A");
}
BENCHMARK(BM_SearchToTheLastOfAMillionLines)->ArgName("kind")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_SearchMissOverTheWholeFile(benchmark::State& state) {
  Loaded loaded(bench::GeneratedPascal(bench::kMostLines, "\r\n"));
  const std::string pattern = UpperCase437("nowhere to be found");
  for (auto _ : state) {
    std::int64_t found = 0;
    for (int i = 0; i < loaded.viewer.lines.Count(); ++i)
      found += FindUpperCase437(loaded.viewer.lines[static_cast<std::size_t>(i)].Text(), pattern);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchMissOverTheWholeFile)->Unit(benchmark::kMicrosecond);

void BM_RealSourceLoadAndEnd(benchmark::State& state) {
  const auto bytes = bench::ReadFileBytes(std::string(bench::kFpcSourceDir) + "/packages/graph/src/go32v2/graph.pp");
  if (!bytes) {
    state.SkipWithError("Free Pascal sources not installed (package fpc-source)");
    return;
  }
  for (auto _ : state) {
    Loaded loaded(*bytes);
    loaded.viewer.viewport.topLine = 16380;
    RefreshText(loaded.viewer.display);
    benchmark::DoNotOptimize(loaded.viewer.startStates.Lexed());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes->size()));
}
BENCHMARK(BM_RealSourceLoadAndEnd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spiegel
