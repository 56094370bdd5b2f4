// A search through a million lines, the whole program against grep, side
// by side in one run: the generated file of 1,000,000 lines (ASCII) with a
// word of its own on its last line, spiegel started with --no-limits in a
// pseudo-terminal of 80 x 25, and a second after its first screen the
// search from there to that word, timed from the Enter that starts it to
// the last byte of the screen that shows the match. grep does the same
// work with the matching flags, timed from its start to its end:
//
//   F7 (ignoring case)    grep -c -i WORD FILE
//   Ctrl-Q F with W       grep -c -i -w WORD FILE
//   Ctrl-Q F with A       grep -c -i -E WORD FILE
//
//   spiegel_search_comparison [--runs N] [--spiegel PATH]
//
// Each figure is the median (min-max) of the runs; the kinds take turns.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench_sources.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"
#include "timed_command.h"

namespace spiegel::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

struct Kind {
  std::string name;
  std::string letters;  // none: F7
  std::vector<std::string> grepFlags;
};

const std::vector<Kind> kKinds = {
    {"F7", "", {"-c", "-i"}},
    {"Ctrl-Q F, W", "w", {"-c", "-i", "-w"}},
    {"Ctrl-Q F, A", "a", {"-c", "-i", "-E"}},
};

bool Framed(const PtyTerminal& terminal) {
  const std::string screen = terminal.ScreenText();
  return screen.find("Zeilen") != std::string::npos && screen.find("Suche nach") == std::string::npos &&
         screen.find("Optionen:") == std::string::npos;
}

// spiegel: the first screen, a second of rest, then the search.
std::optional<double> SpiegelSearch(const std::string& program, const std::string& directory, const Kind& kind) {
  PtyTerminal terminal(SpawnOptions::Command({program, "--no-limits", "million.pas"}).Size(25, 80).In(directory));
  if (!terminal.WaitFor([&] { return Framed(terminal); }, std::chrono::seconds(60))) return std::nullopt;
  terminal.Settle(std::chrono::seconds(1));
  const std::string word(bench::kLastLineWord);
  if (kind.letters.empty()) {
    terminal.Send("\x1b[18~");  // F7
  } else {
    terminal.Send(
        "\x11"
        "f");  // Ctrl-Q F
  }
  if (!terminal.WaitForSettled([&] { return terminal.ScreenText().find("Suche nach") != std::string::npos; },
                               std::chrono::milliseconds(100)))
    return std::nullopt;
  terminal.Send(word);
  if (!kind.letters.empty()) {
    terminal.Send("\r");
    if (!terminal.WaitForSettled([&] { return terminal.CursorRow() == 12; }, std::chrono::milliseconds(100)))
      return std::nullopt;
    terminal.Send(kind.letters);
  }
  if (!terminal.WaitForSettled([&] { return terminal.ScreenText().find(word) != std::string::npos; },
                               std::chrono::milliseconds(100)))
    return std::nullopt;
  const auto start = Clock::now();
  terminal.Send("\r");
  const bool found =
      terminal.WaitForSettled([&] { return Framed(terminal) && terminal.ScreenText().find(word) != std::string::npos; },
                              std::chrono::milliseconds(150), std::chrono::seconds(20));
  if (!found) return std::nullopt;
  const double ms = Milliseconds(terminal.OutputChunks().back().at - start).count();
  terminal.Send("\x1b");
  terminal.WaitExit();
  return ms;
}

// grep from its start to its end, its output thrown away.
std::optional<double> GrepSearch(const std::string& file, const Kind& kind) {
  std::vector<std::string> arguments = {"grep"};
  arguments.insert(arguments.end(), kind.grepFlags.begin(), kind.grepFlags.end());
  arguments.push_back(std::string(bench::kLastLineWord));
  arguments.push_back(file);
  return bench::TimedCommand(std::move(arguments));
}

std::string Summary(std::vector<double> values) {
  if (values.empty()) return "-";
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  char text[64];
  std::snprintf(text, sizeof text, "%.1f (%.1f-%.1f)", median, values.front(), values.back());
  return text;
}

int Main(int argc, char** argv) {
  int runs = 10;
  std::string program = ProgramPath();
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--spiegel" && i + 1 < argc) {
      program = argv[++i];
    } else {
      std::cerr << "usage: spiegel_search_comparison [--runs N] [--spiegel PATH]\n";
      return 2;
    }
  }
  TempDirectory directory("search-comparison");
  // A copy of its own, so that no saved configuration changes the settings.
  const std::string copy = directory.Copy(program, "spiegel");
  const std::string file = directory.Write("million.pas", bench::GeneratedWithWordAtTheEnd(1'000'000));
  std::map<std::string, std::vector<double>> spiegel;
  std::map<std::string, std::vector<double>> grep;
  int failures = 0;
  for (int run = 0; run < runs; ++run) {
    for (const Kind& kind : kKinds) {
      if (const auto ms = SpiegelSearch(copy, directory.Path(), kind))
        spiegel[kind.name].push_back(*ms);
      else
        ++failures;
      if (const auto ms = GrepSearch(file, kind))
        grep[kind.name].push_back(*ms);
      else
        ++failures;
    }
    std::cerr << "run " << run + 1 << " of " << runs << " done\n";
  }
  std::cout << "A search through 1,000,000 lines to a word on the last line (" << program << "; median (min-max) of "
            << runs << " runs, ms):\n\n| search | spiegel | grep |\n|---|---|---|\n";
  for (const Kind& kind : kKinds) {
    std::string flags;
    for (const std::string& flag : kind.grepFlags) flags += " " + flag;
    std::cout << "| " << kind.name << " (grep" << flags << ") | " << Summary(spiegel[kind.name]) << " | "
              << Summary(grep[kind.name]) << " |\n";
  }
  if (failures > 0) std::cout << "\n" << failures << " measurements failed\n";
  return failures > 0 ? 1 : 0;
}

}  // namespace
}  // namespace spiegel::e2e

int main(int argc, char** argv) { return spiegel::e2e::Main(argc, argv); }
