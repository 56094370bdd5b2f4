// The whole program in a pseudo-terminal: the time from the start to the
// first screen of a large file, and from a key to the screen that shows its
// effect, with the bytes the program writes for it, for Down and PgDn on a
// real Free Pascal source.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "bench_sources.h"
#include "tests/support/fpc_sources.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

const std::string kSourceDir = FpcSource("packages/graph/src/go32v2").string();
const std::string kLargeDir = FpcSource("rtl/android/jvm").string();

// From the start to the first screen, whose status bar the program draws
// once the whole file is loaded; the exit is not timed.
void BM_WholeProgramStartLargeFile(benchmark::State& state) {
  if (!std::filesystem::exists(kLargeDir + "/androidr14.pas")) {
    state.SkipWithError("Free Pascal sources not installed (package fpc-source)");
    return;
  }
  for (auto _ : state) {
    PtyTerminal terminal(SpawnOptions::Program({"androidr14.pas"}).In(kLargeDir));
    if (!terminal.WaitForText("Zeilen")) {
      state.SkipWithError("the viewer did not start");
      return;
    }
    state.PauseTiming();
    terminal.Send("\x1b");
    terminal.WaitExit();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WholeProgramStartLargeFile)->Unit(benchmark::kMillisecond)->Iterations(100);

// The same file opened as the second of the session: from Enter in
// Ctrl-F's box to its screen, its status bar with the line count of the
// whole file and the loading box gone; the way back to the first file is
// not timed.
void BM_WholeProgramOpenLargeFileThroughCtrlF(benchmark::State& state) {
  if (!std::filesystem::exists(kLargeDir + "/androidr14.pas")) {
    state.SkipWithError("Free Pascal sources not installed (package fpc-source)");
    return;
  }
  // A small first file that loads whole, shown between the openings.
  const std::string first = (std::filesystem::temp_directory_path() / "spiegel-bench-erste.pas").string();
  std::ofstream(first) << "program erste;\nbegin\nend.\n";
  PtyTerminal terminal(SpawnOptions::Program({first, "androidr14.pas"}).In(kLargeDir));
  if (!terminal.WaitForText("Zeilen")) {
    state.SkipWithError("the viewer did not start");
    return;
  }
  const auto shown = [&](std::string_view name) {
    return terminal.WaitFor([&] {
      const std::string bar = terminal.RowText(0);
      return bar.find(name) != std::string::npos && bar.find(" 12053 Zeilen") != std::string::npos &&
             terminal.ScreenText().find("Lesen der Datei") == std::string::npos;
    });
  };
  for (auto _ : state) {
    state.PauseTiming();
    terminal.Send("\x06");
    terminal.WaitForText(" Dateien ");
    state.ResumeTiming();
    terminal.Send("\r");
    if (!shown("androidr14.pas")) {
      state.SkipWithError("the file did not open");
      return;
    }
    state.PauseTiming();
    terminal.Send("\x06");
    terminal.WaitForText(" Dateien ");
    terminal.Send("\r");
    terminal.WaitFor([&] { return terminal.RowText(0).find("erste") != std::string::npos; });
    state.ResumeTiming();
  }
  terminal.Send("\x1b");
  terminal.WaitExit();
  std::filesystem::remove(first);
}
BENCHMARK(BM_WholeProgramOpenLargeFileThroughCtrlF)->Unit(benchmark::kMillisecond)->Iterations(100);

// Ctrl-O after a second of idle, in which the outline is found: from the
// key to the screen that shows its box whole (the first row of its list and
// its frame's last row); closing it is not timed. Argument 0 androidr14.pas,
// 1 the generated million lines under --no-limits.
void BM_WholeProgramOutlineBox(benchmark::State& state) {
  if (!std::filesystem::exists(kLargeDir + "/androidr14.pas")) {
    state.SkipWithError("Free Pascal sources not installed (package fpc-source)");
    return;
  }
  const TempDirectory directory("outline-bench");
  const bool million = state.range(0) == 1;
  std::vector<std::string> args = {"androidr14.pas"};
  std::string in = kLargeDir;
  if (million) {
    directory.Write("million.pas", bench::GeneratedPascal(1'000'000));
    args = {"--no-limits", "million.pas"};
    in = directory.Path();
  }
  PtyTerminal terminal(SpawnOptions::Program(args).In(in));
  if (!terminal.WaitForText("Zeilen")) {
    state.SkipWithError("the viewer did not start");
    return;
  }
  terminal.Settle(std::chrono::seconds(1));
  const auto boxShown = [&] {
    return terminal.RowText(3).find("unit ") != std::string::npos &&
           terminal.RowText(21).find("\u255A") != std::string::npos;
  };
  // The first key is the one the idle work was for; the later ones find the
  // outline whole in any case.
  double firstMs = -1;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    terminal.Send("\x0f");
    if (!terminal.WaitFor(boxShown, std::chrono::seconds(5))) {
      state.SkipWithError("the box did not come");
      return;
    }
    if (firstMs < 0)
      firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    terminal.Send("\x1b");
    terminal.WaitFor([&] { return !boxShown(); });
    terminal.Settle(std::chrono::milliseconds(50));
    state.ResumeTiming();
  }
  state.counters["first_ms"] = firstMs;
  terminal.Send("\x1b");
  terminal.WaitExit();
}
BENCHMARK(BM_WholeProgramOutlineBox)->ArgName("file")->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(30);

// Sends the key over and over, each time waiting until the screen has
// changed, and reports the bytes written per key.
// With a pause between the keys (not timed) each one is a lone move, drawn
// at once; back to back, one-line moves follow the display's 70 Hz.
void RunKey(benchmark::State& state, std::string_view key, std::string_view back, bool pause) {
  if (!std::filesystem::exists(kSourceDir + "/graph.pp")) {
    state.SkipWithError("Free Pascal sources not installed (package fpc-source)");
    return;
  }
  PtyTerminal terminal(SpawnOptions::Program({"graph.pp"}).In(kSourceDir));
  if (!terminal.WaitForText("Zeilen")) {
    state.SkipWithError("the viewer did not start");
    return;
  }
  terminal.Settle();
  std::size_t bytes = 0;
  std::int64_t keys = 0;
  int step = 0;
  for (auto _ : state) {
    if (pause) {
      state.PauseTiming();
      terminal.Settle(std::chrono::milliseconds(30));
      state.ResumeTiming();
    }
    // Down to the end of the file and back again, so every key moves.
    const bool forward = (step / 150) % 2 == 0;
    ++step;
    const std::string screen = terminal.ScreenText();
    const std::size_t before = terminal.Output().size();
    terminal.Send(forward ? key : back);
    terminal.WaitFor([&] { return terminal.ScreenText() != screen; }, std::chrono::seconds(5));
    bytes += terminal.Output().size() - before;
    ++keys;
  }
  state.counters["bytes_per_key"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(keys));
  terminal.Send("\x1b");
  terminal.WaitExit();
}

void BM_WholeProgramLoneDown(benchmark::State& state) { RunKey(state, "\x1b[B", "\x1b[A", true); }
BENCHMARK(BM_WholeProgramLoneDown)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_WholeProgramHeldDown(benchmark::State& state) { RunKey(state, "\x1b[B", "\x1b[A", false); }
BENCHMARK(BM_WholeProgramHeldDown)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_WholeProgramPageDown(benchmark::State& state) { RunKey(state, "\x1b[6~", "\x1b[5~", false); }
BENCHMARK(BM_WholeProgramPageDown)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace spiegel::e2e
