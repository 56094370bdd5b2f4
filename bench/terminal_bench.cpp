// The terminal PC's own work: video memory to terminal bytes for a full
// screen, a page and a one-row scroll of real screens, and the decoding of
// what a terminal sends.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/viewer.h"
#include "bench_sources.h"
#include "display/bars.h"
#include "display/viewport.h"
#include "document/file_loader.h"
#include "loaded_viewer.h"
#include "platform/scripted/scripted_pc.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writer.h"

namespace spiegel {
namespace {

constexpr int kRows = 25;
constexpr std::size_t kPageBytes = kRows * 80 * 2;
// The rows a one-line move of the text scrolls: all but the status bar
// and the key bar.
constexpr int kScrollTop = 1;
constexpr int kScrollBottom = kRows - 2;

using Cells = std::vector<std::uint8_t>;

// Page 0 of a viewer showing the large real source (or the generated text)
// with its top line at each of `tops`, drawn as the main loop draws a move.
std::vector<Cells> Screens(std::initializer_list<std::int16_t> tops) {
  bench::LoadedViewer loaded(bench::ReadFileBytes(bench::kLargeSource).value_or(bench::GeneratedPascal()));
  Viewer& viewer = loaded.viewer;
  platform::ScriptedPc& pc = loaded.pc;
  std::vector<Cells> screens;
  for (const std::int16_t top : tops) {
    viewer.viewport.topLine = top;
    RefreshText(viewer.display);
    ShowPercent(viewer.display);
    const auto video = pc.VideoMemory();
    screens.emplace_back(video.begin(), video.begin() + kPageBytes);
  }
  return screens;
}

const platform::TerminalCursor kHidden{};

void CountBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

// Every cell after the terminal's contents became unknown (the start, a
// resize).
void BM_WriterFullScreen(benchmark::State& state) {
  const std::vector<Cells> screens = Screens({100});
  platform::ScreenWriter writer(kRows, platform::TerminalEncoding::Utf8, true);
  std::size_t bytes = 0;
  for (auto _ : state) {
    writer.Invalidate();
    writer.Render(screens[0], kHidden);
    bytes += writer.TakeOutput().size();
  }
  CountBytes(state, bytes);
}
BENCHMARK(BM_WriterFullScreen);

// Two screens sent in turn, each told as a scroll of the text rows first
// when `scrolled`, on a terminal as wide as argument 0.
void Alternating(benchmark::State& state, std::initializer_list<std::int16_t> tops, bool scrolled) {
  const std::vector<Cells> screens = Screens(tops);
  platform::ScreenWriter writer(kRows, platform::TerminalEncoding::Utf8, true);
  writer.SetTerminalSize(kRows, static_cast<int>(state.range(0)));
  writer.Render(screens[0], kHidden);
  writer.TakeOutput();
  std::size_t bytes = 0;
  std::size_t next = 1;
  for (auto _ : state) {
    if (scrolled) writer.Scroll(kScrollTop, kScrollBottom, next == 1);
    writer.Render(screens[next], kHidden);
    bytes += writer.TakeOutput().size();
    next ^= 1;
  }
  CountBytes(state, bytes);
}

// A page down and up again: every text row changes, the bars do not.
void BM_WriterPage(benchmark::State& state) { Alternating(state, {100, 122}, false); }
BENCHMARK(BM_WriterPage)->ArgName("columns")->Arg(80)->Arg(120);

// One line down and up again: the terminal scrolls the text rows and the
// row that came into view is painted.
void BM_WriterScrolledRow(benchmark::State& state) { Alternating(state, {100, 101}, true); }
BENCHMARK(BM_WriterScrolledRow)->ArgName("columns")->Arg(80)->Arg(120);

// What a terminal sends, as one read: argument 0 keys (cursor and page
// keys, function keys, typed text with UTF-8), 1 SGR mouse reports.
std::string InputStream(std::int64_t kind) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) {
    if (kind == 0) {
      bytes += "\x1b[B\x1b[B\x1b[A\x1b[6~\x1b[5~\x1b[H\x1b[F\x1bOP\x1b[18~Writeln\xc3\xbc\r\x1b[1;5C\x1b[6;5~";
    } else {
      const std::string at = std::to_string(i % 80 + 1) + ";" + std::to_string(i % 25 + 1);
      bytes += "\x1b[<35;" + at + "M\x1b[<0;" + at + "M\x1b[<32;" + at + "M\x1b[<0;" + at + "m";
    }
  }
  return bytes;
}

void BM_KeyDecoder(benchmark::State& state) {
  const std::string input = InputStream(state.range(0));
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  platform::KeyDecoder decoder(true);
  std::size_t events = 0;
  for (auto _ : state) {
    const std::vector<platform::InputEvent> decoded = decoder.Feed(bytes);
    events += decoded.size();
    benchmark::DoNotOptimize(decoded.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(events));
  state.SetLabel(state.range(0) == 0 ? "keys" : "mouse reports");
}
BENCHMARK(BM_KeyDecoder)->ArgName("mouse")->Arg(0)->Arg(1);

// One key per read, as a lone key press arrives.
void BM_KeyDecoderLoneKey(benchmark::State& state) {
  const std::string_view key = "\x1b[B";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
  platform::KeyDecoder decoder(true);
  for (auto _ : state) benchmark::DoNotOptimize(decoder.Feed(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(key.size()));
}
BENCHMARK(BM_KeyDecoderLoneKey);

}  // namespace
}  // namespace spiegel
