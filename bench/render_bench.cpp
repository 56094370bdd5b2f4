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
#include "display/lexer.h"
#include "display/line_renderer.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel {
namespace {

const std::string kSourcePath = FpcSource("rtl/inc/system.inc").string();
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
    viewer.startStates.Invalidate(0);
  }
  platform::ScriptedPc pc;
  Viewer viewer;
};

// Argument "file": 0 system.inc, 1 androidr14.pas, 2 the generated text.
std::optional<std::vector<std::string>> FileLines(std::int64_t which) {
  if (which == 0) return ReadLines(kSourcePath.c_str());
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
// is computed on the way. Argument "dialect": 0 the lines read as Turbo
// Pascal, 1 as a modern dialect.
void BM_RenderLastLineFromCold(benchmark::State& state) {
  const auto texts = ReadLines(kSourcePath.c_str());
  if (!texts) {
    state.SkipWithError("Free Pascal source not found (Debian package fpc-source)");
    return;
  }
  ViewerWithFile file(*texts, kFullFileLines);
  file.viewer.document.dialect = state.range(0) == 0 ? Dialect::Turbo : Dialect::Modern;
  CellLine cells;
  for (auto _ : state) {
    file.ForgetStartStates();
    RenderLine(file.viewer.display, kFullFileLines - 1, cells);
    benchmark::DoNotOptimize(cells);
  }
  state.SetItemsProcessed(state.iterations() * kFullFileLines);
}
BENCHMARK(BM_RenderLastLineFromCold)->ArgName("dialect")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The dialect reading at load over a file's first 16379 lines as stored
// (cut at 127 characters), to its end or to its first sign of a modern
// dialect. Argument "file": 0 the largest Free Pascal source, a table read
// whole as Turbo Pascal; 1 a Turbo Pascal unit of long comments, read whole
// and token by token on every line that opens or closes one; 2
// androidr14.pas, modern at its third line; 3 the largest Turbo Pascal
// source the viewer holds whole.
void BM_DialectReading(benchmark::State& state) {
  const std::string root = bench::kFpcSourceDir;
  const char* const paths[] = {"/packages/rtl-unicode/src/collations/collation_zh_le.inc",
                               "/packages/univint/src/Movies.pas", "/rtl/android/jvm/androidr14.pas",
                               "/compiler/x86_64/x8664tab.inc"};
  auto texts = ReadLines((root + paths[state.range(0)]).c_str());
  if (!texts) {
    state.SkipWithError("Free Pascal source not found (Debian package fpc-source)");
    return;
  }
  if (texts->size() > kFullFileLines) texts->resize(kFullFileLines);
  LineStore lines;
  lines.Create(256, 256);
  std::int64_t bytes = 0;
  for (std::string& text : *texts) {
    if (text.size() > 127) text.resize(127);
    bytes += static_cast<std::int64_t>(text.size());
    lines.Insert(0, 0, text);
  }
  std::size_t read = 0;
  bool modern = false;
  for (auto _ : state) {
    DialectReading reading;
    read = 0;
    for (; read < texts->size() && !reading.modern; ++read) ReadForDialect(reading, lines[read]);
    modern = reading.modern;
    benchmark::DoNotOptimize(reading);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetLabel(std::to_string(read) + " of " + std::to_string(texts->size()) + " lines read, " +
                 (modern ? "modern" : "Turbo"));
}
BENCHMARK(BM_DialectReading)->ArgName("file")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Drawing a line whose start state is known: what a scroll by one costs.
void BM_RenderLexedLine(benchmark::State& state) {
  const auto texts = ReadLines(kSourcePath.c_str());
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
