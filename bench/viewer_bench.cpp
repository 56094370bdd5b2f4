// Loading, the first screen, the jump to the end, scrolling and searching on
// the scripted PC, for a generated file at the line limit and for real
// Free Pascal sources when they are installed.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "app/viewer.h"
#include "display/bars.h"
#include "display/viewport.h"
#include "document/file_loader.h"
#include "platform/scripted/scripted_pc.h"
#include "tools/search.h"

namespace spiegel {
namespace {

// 16379 lines of Pascal-like text, with comments spanning lines.
std::string LimitFile() {
  std::string bytes;
  for (int i = 0; i < 16379; ++i) {
    switch (i % 8) {
      case 0:
        bytes += "{ comment opened";
        break;
      case 1:
        bytes += "  and closed } procedure Step" + std::to_string(i) + "(var x: Integer);";
        break;
      case 2:
        bytes += "begin";
        break;
      case 3:
        bytes += "\tx := x + $1F * 1.5E3; (* paren *) s := 'it''s';";
        break;
      case 4:
        bytes += "  if x > 10 then x := x div 2 else x := #13#10;";
        break;
      default:
        bytes += "  Writeln('line ', " + std::to_string(i) + ");";
    }
    if (i + 1 < 16379) bytes += "\r\n";
  }
  return bytes;
}

struct Loaded {
  explicit Loaded(const std::string& bytes) : viewer(pc) {
    pc.AddFile("BENCH.PAS", bytes);
    viewer.console.Init();
    viewer.startWindow = viewer.console.window;
    viewer.document.fileName = "BENCH.PAS";
    viewer.document.displayName = "BENCH.PAS";
    viewer.lines.Create(256, 256);
    LoadFile(viewer);
    DrawScreen(viewer);
  }
  platform::ScriptedPc pc;
  Viewer viewer;
};

void BM_LoadAndFirstScreen(benchmark::State& state) {
  const std::string bytes = LimitFile();
  for (auto _ : state) {
    Loaded loaded(bytes);
    benchmark::DoNotOptimize(loaded.pc.Char(0, 1));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadAndFirstScreen)->Unit(benchmark::kMillisecond);

void BM_EndLexingEveryLine(benchmark::State& state) {
  const std::string bytes = LimitFile();
  for (auto _ : state) {
    state.PauseTiming();
    Loaded loaded(bytes);
    state.ResumeTiming();
    loaded.viewer.viewport.topLine = 16380;
    RefreshText(loaded.viewer);
    benchmark::DoNotOptimize(loaded.viewer.lines.lexedLines);
  }
}
BENCHMARK(BM_EndLexingEveryLine)->Unit(benchmark::kMillisecond);

void BM_ScrollOneLine(benchmark::State& state) {
  Loaded loaded(LimitFile());
  std::int16_t top = 0;
  for (auto _ : state) {
    loaded.viewer.viewport.topLine = ++top;
    if (top > 16000) {
      top = 0;
      loaded.viewer.viewport.topLine = 0;
    }
    RefreshText(loaded.viewer);
  }
}
BENCHMARK(BM_ScrollOneLine);

void BM_PageDown(benchmark::State& state) {
  Loaded loaded(LimitFile());
  std::int16_t top = 0;
  for (auto _ : state) {
    top = static_cast<std::int16_t>(top + 22);
    if (top > 16000) top = 0;
    loaded.viewer.viewport.topLine = top;
    RefreshText(loaded.viewer);
  }
}
BENCHMARK(BM_PageDown);

void BM_SearchMissOverTheWholeFile(benchmark::State& state) {
  Loaded loaded(LimitFile());
  const std::string pattern = UpperCase437("nowhere to be found");
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < loaded.viewer.lines.Count(); ++i)
      found += FindUpperCase437(loaded.viewer.lines[static_cast<std::size_t>(i)].Text(), pattern);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchMissOverTheWholeFile)->Unit(benchmark::kMillisecond);

void BM_RealSourceLoadAndEnd(benchmark::State& state) {
  std::ifstream in("/usr/share/fpcsrc/3.2.2/packages/graph/src/go32v2/graph.pp", std::ios::binary);
  if (!in) {
    state.SkipWithError("Free Pascal sources not installed (package fpc-source)");
    return;
  }
  std::stringstream content;
  content << in.rdbuf();
  const std::string bytes = content.str();
  for (auto _ : state) {
    Loaded loaded(bytes);
    loaded.viewer.viewport.topLine = 16380;
    RefreshText(loaded.viewer);
    benchmark::DoNotOptimize(loaded.viewer.lines.lexedLines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RealSourceLoadAndEnd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spiegel
