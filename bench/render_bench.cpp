// Lexing and rendering Pascal: every line of a file in file order (real
// Free Pascal sources and the generated text), and the jump to the last line
// of a full-size file from cold.
#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/viewer.h"
#include "bench_sources.h"
#include "display/line_renderer.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel {
namespace {

constexpr const char* kSourcePath = "/usr/share/fpcsrc/3.2.2/rtl/inc/system.inc";
constexpr std::uint16_t kFullFileLines = 16379;

// The file's lines as the loader splits them, or none when it is absent.
std::optional<std::vector<std::string>> ReadLines(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, 255));
  }
  return lines;
}

// Start-up up to the file, then the store filled directly: a benchmark of
// rendering needs no loading box.
struct ViewerWithFile {
  explicit ViewerWithFile(const std::vector<std::string>& texts, std::size_t lineCount) : viewer(pc) {
    pc.SetArguments({"BENCH.PAS"});
    StartUp(viewer, StartUpEnd::BeforeFile);
    viewer.lines.Create(256, 256);
    std::int32_t endOffset = 0;
    for (std::size_t i = 0; i < lineCount; ++i) {
      const std::string& text = texts[i % texts.size()];
      endOffset += static_cast<std::int32_t>(text.size()) + 2;
      viewer.lines.Insert(0, endOffset, text);
    }
  }
  void ForgetStartStates() {
    for (std::int64_t n = 0; n < viewer.lines.Count(); ++n) viewer.lines.SetLexState(n, 0);
    viewer.lines.lexedLines = 0;
  }
  platform::ScriptedPc pc;
  Viewer viewer;
};

// Argument "file": 0 system.inc, 1 androidr14.pas, 2 the generated text.
std::optional<std::vector<std::string>> FileLines(std::int64_t which) {
  if (which == 0) return ReadLines(kSourcePath);
  if (which == 1) return ReadLines(bench::kLargeSource.c_str());
  return bench::SplitLines(bench::GeneratedPascal());
}

void BM_RenderEveryLine(benchmark::State& state) {
  const auto texts = FileLines(state.range(0));
  if (!texts) {
    state.SkipWithError("Free Pascal source not found (Debian package fpc-source)");
    return;
  }
  ViewerWithFile file(*texts, texts->size());
  file.viewer.settings.charSet = static_cast<CharSet>(state.range(1));
  file.viewer.settings.showControls = static_cast<Controls>(state.range(2));
  const auto count = static_cast<std::uint16_t>(file.viewer.lines.Count());
  std::int64_t bytes = 0;
  for (const std::string& text : *texts) bytes += static_cast<std::int64_t>(text.size());
  CellLine cells;
  for (auto _ : state) {
    file.ForgetStartStates();
    for (std::uint16_t n = 0; n < count; ++n) {
      RenderLine(file.viewer.display, n, cells);
      benchmark::DoNotOptimize(cells);
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(state.iterations() * bytes);
  // Seconds per line (shown with its SI prefix: "n" is ns per line).
  state.counters["per_line"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(std::to_string(count) + " lines");
}
BENCHMARK(BM_RenderEveryLine)
    ->ArgNames({"file", "charset", "controls"})
    ->Args({0, 0, 0})
    ->Args({0, 1, 1})
    ->Args({0, 2, 0})
    ->Args({1, 0, 0})
    ->Args({1, 2, 0})
    ->Args({2, 0, 0});

// The end-of-file jump in a file of the full 16379 lines: every start state
// is computed on the way.
void BM_RenderLastLineFromCold(benchmark::State& state) {
  const auto texts = ReadLines(kSourcePath);
  if (!texts) {
    state.SkipWithError("Free Pascal source not found (Debian package fpc-source)");
    return;
  }
  ViewerWithFile file(*texts, kFullFileLines);
  CellLine cells;
  for (auto _ : state) {
    file.ForgetStartStates();
    RenderLine(file.viewer.display, kFullFileLines - 1, cells);
    benchmark::DoNotOptimize(cells);
  }
  state.SetItemsProcessed(state.iterations() * kFullFileLines);
}
BENCHMARK(BM_RenderLastLineFromCold)->Unit(benchmark::kMillisecond);

// Drawing a line whose start state is known: what a scroll by one costs.
void BM_RenderLexedLine(benchmark::State& state) {
  const auto texts = ReadLines(kSourcePath);
  if (!texts) {
    state.SkipWithError("Free Pascal source not found (Debian package fpc-source)");
    return;
  }
  ViewerWithFile file(*texts, texts->size());
  const auto count = static_cast<std::uint16_t>(file.viewer.lines.Count());
  CellLine cells;
  RenderLine(file.viewer.display, count - 1, cells);
  std::uint16_t n = 0;
  for (auto _ : state) {
    RenderLine(file.viewer.display, n, cells);
    benchmark::DoNotOptimize(cells);
    if (++n == count) n = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderLexedLine);

}  // namespace
}  // namespace spiegel
