// spiegel, less, most and vim side by side: each runs in a pseudo-terminal of
// 80 x 25 (TERM=xterm-256color) on the same files, interleaved run by run,
// and the figures of a user's session are taken from the outside: the time
// from the start (or a key) to the last byte of the screen it settles on,
// the bytes written per key, CPU time and wake-ups while idle, the peak
// resident memory and the time to quit.
//
//   spiegel_pager_comparison [--runs N] [--idle-seconds S] [--quiet-ms Q]
//                            [--spiegel PATH] [--baseline PATH] [--show-bytes]
//                            [--idle-only] [--no-limits] [--start-to-end]
//                            [--without-vim] [FILE...]
//
// --baseline runs a second build of spiegel (an earlier one, say) in the
// same sessions, interleaved with the others, so that a change is measured
// side by side with what it changes; given more than once, each build.
//
// Without files: a small and a large Free Pascal source and a generated
// file of 16379 lines ("generated" names that file among others,
// "generated-1m" the generated file of 1,000,000 lines with a word of its
// own on its last line). Every figure is printed as median (min-max) over
// the runs, with its ratio to less. The programs take turns at starting a
// run. --no-limits starts spiegel with that option (and takes files beyond
// its limits); --start-to-end measures only the time from the start to the
// last screenful after an End sent as soon as the first screen shows, and
// the peak memory then, beside the time `wc -l` takes to read and count the
// file. Besides the keys of a session, the CPU the program still uses on
// its own after its first screen is measured (a viewer finishing idle work,
// such as the start states of every line), and going to the middle line
// and back where a program can (spiegel's Ctrl-G and Ctrl-Q P, less's g and
// '', vim's G and ``).
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_sources.h"
#include "tests/support/pty_terminal.h"
#include "timed_command.h"

namespace spiegel::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

struct Options {
  int runs = 5;
  int idleSeconds = 10;
  std::chrono::milliseconds quiet{150};
  int downs = 10;
  int pages = 5;
  std::string spiegel = ProgramPath();
  std::vector<std::string> baselines;  // none
  bool showBytes = false;
  bool idleOnly = false;  // the first screen and the idle phase, then quit
  bool noLimits = false;
  bool startToEnd = false;
  bool withoutVim = false;
  std::vector<std::string> files;
};

// --- The screen, as text to compare ---

// Lower case, every run of blanks one blank, none at the ends: the forms
// the three programs give a line (tabs expanded or not, reserved words in
// another case) compare equal.
std::string Normalised(std::string_view text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += bench::Lower(c);
  }
  return out;
}

// A line every program shows the same on one row: printable ASCII, not
// blank, at most 79 columns with tabs of 8.
bool Comparable(std::string_view line) {
  int column = 0;
  for (const char c : line) {
    if (c == '\t')
      column = (column / 8 + 1) * 8;
    else if (c >= 0x20 && c < 0x7F)
      ++column;
    else
      return false;
  }
  return column <= 79 && !Normalised(line).empty();
}

// The lines, normalised, are on the screen in this order, each on a row of
// its own (below the one before).
bool ShowsInOrder(const PtyTerminal& terminal, const std::vector<std::string>& lines, int rows = 25) {
  std::size_t next = 0;
  for (int row = 0; row < rows && next < lines.size(); ++row)
    if (Normalised(terminal.RowText(row)).find(lines[next]) != std::string::npos) ++next;
  return next == lines.size();
}

bool ScreenHas(const PtyTerminal& terminal, std::string_view text) {
  return terminal.ScreenText().find(text) != std::string::npos;
}

// --- The inputs ---

struct Input {
  std::string label;
  std::string path;  // the copy all programs open
  std::size_t lineCount = 0;
  std::size_t byteCount = 0;
  std::vector<std::string> firstLines;   // normalised, on the first screen
  std::vector<std::string> lastLines;    // normalised, on the last screen
  std::string word;                      // first occurs near the end
  std::size_t wordLine = 0;              // 0-based
  std::string foundLine;                 // normalised
  std::size_t middleLine = 0;            // 0-based, where a go to the middle goes
  std::vector<std::string> middleLines;  // normalised, from there on
};

std::vector<std::string> Pick(const std::vector<std::string>& lines, std::size_t from, std::size_t to, std::size_t most,
                              bool fromEnd) {
  std::vector<std::string> picked;
  for (std::size_t k = 0; k < to - from && picked.size() < most; ++k) {
    const std::string& line = lines[fromEnd ? to - 1 - k : from + k];
    if (Comparable(line)) picked.push_back(Normalised(line));
  }
  if (fromEnd) std::reverse(picked.begin(), picked.end());
  return picked;
}

std::optional<Input> PrepareInput(const std::string& label, const std::string& bytes,
                                  const std::filesystem::path& directory, bool noLimits) {
  Input input;
  input.label = label;
  input.path = (directory / std::filesystem::path(label).filename()).string();
  std::ofstream(input.path, std::ios::binary) << bytes;
  const std::vector<std::string> lines = bench::SplitLines(bytes);
  input.lineCount = lines.size();
  input.byteCount = bytes.size();
  for (const std::string& line : lines) {
    if (line.size() > 127 && !noLimits) {
      std::cerr << label << ": a line of " << line.size()
                << " characters; spiegel stops loading there, so End would differ\n";
      return std::nullopt;
    }
  }
  if (lines.size() > static_cast<std::size_t>(bench::kMostLines) && !noLimits) {
    std::cerr << label << ": more lines than spiegel holds\n";
    return std::nullopt;
  }
  input.firstLines = Pick(lines, 0, std::min<std::size_t>(lines.size(), 10), 3, false);
  const std::size_t tail = lines.size() > 10 ? lines.size() - 10 : 0;
  input.lastLines = Pick(lines, tail, lines.size(), 4, true);
  const auto word = bench::SearchWordNearEnd(lines, Comparable);
  if (input.firstLines.empty() || input.lastLines.empty() || !word) {
    std::cerr << label << ": no lines to recognise its screens by, or no search word\n";
    return std::nullopt;
  }
  input.word = word->first;
  input.wordLine = word->second;
  input.foundLine = Normalised(lines[word->second]);
  // The middle line, or the first after it that the screen shows the same
  // in every program.
  input.middleLine = lines.size() / 2;
  while (input.middleLine + 1 < lines.size() && !Comparable(lines[input.middleLine])) ++input.middleLine;
  input.middleLines = Pick(lines, input.middleLine, std::min(lines.size(), input.middleLine + 3), 3, false);
  return input;
}

// --- The programs ---

struct Pager {
  std::string name;
  std::vector<std::string> command;  // the file name follows
  std::string down;
  std::string beforeDowns;  // untimed, so that each Down scrolls
  std::string pageDown;
  std::string end;
  std::string home;
  std::string searchOpen;  // untimed; then the word, untimed; then Enter, timed
  std::function<bool(const PtyTerminal&)> searchOpened;
  std::string quitPrefix;  // untimed
  std::string quitKey;
  // The first screen has the program's own rows besides the text (a
  // status line, a prompt, a message).
  std::function<bool(const PtyTerminal&)> started;
  // Any later screen has them.
  std::function<bool(const PtyTerminal&)> framed;
  // Going to a line, where the program can: `goToOpen` untimed (shown when
  // `goToOpened` says so), the line's number untimed, then `goToConfirm`
  // timed; back to where the view was before: `backPrefix` untimed, then
  // `backKey` timed. What shows nothing is given a moment instead.
  std::string goToOpen;
  std::function<bool(const PtyTerminal&)> goToOpened;
  std::string goToConfirm;
  std::string backPrefix;
  std::string backKey;
};

bool LastRowWritten(const PtyTerminal& terminal) { return !terminal.RowText(24).empty(); }

// The status bar, and neither the loading box nor the search box.
bool SpiegelFramed(const PtyTerminal& terminal) {
  return ScreenHas(terminal, "Zeilen") && !ScreenHas(terminal, "Lesen der Datei") &&
         !ScreenHas(terminal, "Suche nach") && !ScreenHas(terminal, "Gehe zu Zeile");
}

// The prompt (the file's name at first, then a colon, or "(END)"), not the
// search prompt.
bool LessFramed(const PtyTerminal& terminal) {
  const std::string prompt = terminal.RowText(24);
  return !prompt.empty() && !prompt.starts_with("/");
}

// The status line, and not the search prompt.
bool MostFramed(const PtyTerminal& terminal) {
  return terminal.RowText(23).starts_with("-- MOST:") && !terminal.RowText(24).starts_with("Search:");
}

std::vector<Pager> Pagers(const Options& options) {
  std::vector<Pager> pagers;
  const auto spiegel = [&options](std::string name, std::string path) {
    return Pager{
        std::move(name),
        options.noLimits ? std::vector<std::string>{path, "--no-limits"} : std::vector<std::string>{path},
        "\x1b[B",
        "",
        "\x1b[6~",
        "\x1b[F",
        "\x1b[H",
        "\x1b[18~",  // F7
        [](const PtyTerminal& t) { return ScreenHas(t, "Suche nach der Zeichenkette"); },
        "",
        "\x1b[21~",  // F10
        SpiegelFramed,
        SpiegelFramed,
        "\x07",  // Ctrl-G
        [](const PtyTerminal& t) { return ScreenHas(t, "Gehe zu Zeile"); },
        "\r",
        "\x11",  // Ctrl-Q, then P
        "p",
    };
  };
  pagers.push_back(spiegel("spiegel", options.spiegel));
  pagers.push_back({
      "less",
      {"/usr/bin/less"},
      "j",
      "",
      " ",
      "G",
      "g",
      "/",
      [](const PtyTerminal& t) { return t.RowText(24).starts_with("/"); },
      "",
      "q",
      LessFramed,
      LessFramed,
      "",
      nullptr,
      "g",
      "'",
      "'",
  });
  // most: its status line on the second last row, its messages and prompts
  // on the last; B and T for the end and the top, Q quits without asking.
  pagers.push_back({
      "most",
      {"/usr/bin/most"},
      "\x1b[B",
      "",
      " ",
      "B",
      "T",
      "/",
      [](const PtyTerminal& t) { return t.RowText(24).starts_with("Search:"); },
      "",
      "Q",
      MostFramed,
      MostFramed,
      "",
      nullptr,
      "",  // no going to a line here
      "",
      "",
  });
  // With the cursor on the window's last row (L), each j scrolls by a line,
  // as Down does in the two pagers.
  const auto vim = [](std::string name, std::vector<std::string> command) {
    return Pager{
        std::move(name),
        std::move(command),
        "j",
        "L",
        "\x06",  // Ctrl-F
        "G",
        "gg",
        "/",
        [](const PtyTerminal& t) { return t.RowText(24).starts_with("/"); },
        ":q",
        "\r",
        LastRowWritten,  // the file's name and size
        [](const PtyTerminal&) { return true; },
        "",
        nullptr,
        "G",
        "`",
        "`",
    };
  };
  if (!options.withoutVim) {
    pagers.push_back(vim("vim -R syntax", {"/usr/bin/vim", "-R", "-u", "NONE", "-N", "-c", "syntax on"}));
    pagers.push_back(vim("vim -R plain", {"/usr/bin/vim", "-R", "-u", "NONE", "-N"}));
  }
  for (std::size_t k = 0; k < options.baselines.size(); ++k)
    pagers.push_back(
        spiegel(k == 0 ? "spiegel baseline" : "spiegel baseline " + std::to_string(k + 1), options.baselines[k]));
  return pagers;
}

// --- One session ---

enum Figure {
  kStart,
  kIdleCpu,
  kIdleCpuTicks,
  kWakeups,
  kDownTime,
  kDownBytes,
  kPageTime,
  kPageBytes,
  kEndTime,
  kEndBytes,
  kSearchTime,
  kGoToTime,
  kBackTime,
  kOwnWork,
  kPeakRss,
  kQuit,
  kStartToEnd,
  kStartToEndRss,
  kFigureCount
};

const char* const kFigureNames[kFigureCount] = {
    "start to first screen (ms)",
    "idle CPU (ms per 10 s)",
    "idle CPU, clock ticks (ms)",
    "idle wake-ups (per s)",
    "Down (ms)",
    "Down (bytes)",
    "PgDn (ms)",
    "PgDn (bytes)",
    "End (ms)",
    "End (bytes)",
    "search near the end (ms)",
    "go to the middle line (ms)",
    "back from there (ms)",
    "own work after 1st screen (ms)",
    "peak RSS after End (MiB)",
    "quit (ms)",
    "start to last screen, End (ms)",
    "peak RSS, start and End (MiB)",
};

using Figures = std::array<std::optional<double>, kFigureCount>;

struct Session {
  Figures figures;
  std::string failure;  // empty: all went as planned
  std::string downBytes;
  std::string pageBytes;
};

double Since(Clock::time_point start, const PtyTerminal& terminal) {
  if (terminal.OutputChunks().empty()) return 0;
  return Milliseconds(terminal.OutputChunks().back().at - start).count();
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) {
      out += "\\e";
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

// Where a burst's bytes go: the characters shown, colour settings, cursor
// moves, scrolling (region, insert, delete, line feeds) and the rest.
std::string Breakdown(std::string_view bytes) {
  std::map<std::string, std::pair<std::size_t, int>> kinds;  // bytes, sequences
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = 1;
    std::string kind = "text";
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      length = 2;
      while (i + length < bytes.size() && (bytes[i + length] < 0x40 || bytes[i + length] > 0x7E)) ++length;
      const char final = i + length < bytes.size() ? bytes[i + length] : '?';
      ++length;
      const bool isPrivate = bytes[i + 2] == '?';
      if (final == 'm')
        kind = "colour";
      else if (!isPrivate && (final == 'H' || final == 'C' || final == 'D' || final == 'A' || final == 'B' ||
                              final == 'G' || final == 'd'))
        kind = "cursor move";
      else if (!isPrivate && (final == 'r' || final == 'M' || final == 'L' || final == 'S' || final == 'T'))
        kind = "scroll";
      else if (!isPrivate && (final == 'K' || final == 'J' || final == 'X'))
        kind = "erase";
      else
        kind = "other";
    } else if (bytes[i] == '\x1b') {
      length = std::min<std::size_t>(2, bytes.size() - i);
      kind = "other";
    } else if (bytes[i] == '\r' || bytes[i] == '\n') {
      kind = "CR/LF";
    }
    auto& [count, sequences] = kinds[kind];
    count += length;
    sequences += kind == "text" ? 0 : 1;
    i += length;
  }
  std::string out;
  for (const auto& [kind, figures] : kinds) {
    if (!out.empty()) out += ", ";
    out += kind + " " + std::to_string(figures.first);
    if (figures.second > 0 && kind != "CR/LF") out += " (" + std::to_string(figures.second) + ")";
  }
  return out;
}

class SessionRunner {
 public:
  SessionRunner(const Options& options, const Pager& pager, const Input& input, const std::string& home)
      : options_(options), pager_(pager), input_(input), home_(home) {}

  Session Run() {
    Session session;
    try {
      Measure(session);
    } catch (const std::exception& error) {
      session.failure = error.what();
    }
    return session;
  }

 private:
  struct Failed : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // Waits for the screen to show what it should and then for the output to
  // stop; throws with a picture of the screen when it does not come.
  void Settled(PtyTerminal& terminal, const std::function<bool()>& shown, const std::string& what) {
    if (!terminal.WaitForSettled(shown, options_.quiet, std::chrono::seconds(20)))
      throw Failed(what + " did not show; the screen:\n" + terminal.ScreenText());
  }

  bool AtTop(const PtyTerminal& terminal, bool first = false) const {
    return (first ? pager_.started : pager_.framed)(terminal) && ShowsInOrder(terminal, input_.firstLines);
  }

  // A key with its effect, timed to the last byte of the burst it causes.
  std::pair<double, std::size_t> Timed(PtyTerminal& terminal, std::string_view key, const std::function<bool()>& shown,
                                       const std::string& what, std::string* bytes = nullptr) {
    const std::size_t before = terminal.Output().size();
    const auto start = Clock::now();
    terminal.Send(key);
    Settled(terminal, shown, what);
    if (bytes) *bytes = terminal.Output().substr(before);
    return {Since(start, terminal), terminal.Output().size() - before};
  }

  void Untimed(PtyTerminal& terminal, std::string_view key, const std::function<bool()>& shown,
               const std::string& what) {
    terminal.Send(key);
    Settled(terminal, shown, what);
  }

  // The program started and sent End as soon as its first screen shows:
  // the time from the start to the last byte of the last screenful, and the
  // memory it took.
  // The file by its plain name, in its directory: every program shows the
  // same name.
  SpawnOptions Spawn() const {
    const std::filesystem::path path = input_.path;
    std::vector<std::string> command = pager_.command;
    command.push_back(path.filename().string());
    SpawnOptions spawn = SpawnOptions::Command(command).Size(25, 80);
    spawn.Env("HOME=" + home_).Env("LESSHISTFILE=-").In(path.parent_path().string());
    return spawn;
  }

  void MeasureStartToEnd(Session& session) {
    Figures& figures = session.figures;
    const auto spawned = Clock::now();
    PtyTerminal terminal(Spawn());
    if (!terminal.WaitFor([&] { return AtTop(terminal, true); }, std::chrono::seconds(60)))
      throw Failed("the first screen did not show; the screen:\n" + terminal.ScreenText());
    terminal.Send(pager_.end);
    Settled(
        terminal, [&] { return pager_.framed(terminal) && ShowsInOrder(terminal, input_.lastLines); },
        "the end of the file");
    figures[kStartToEnd] = Since(spawned, terminal);
    if (const auto peak = terminal.StatusField("VmHWM")) figures[kStartToEndRss] = static_cast<double>(*peak) / 1024;
    Quit(terminal, figures);
  }

  void Measure(Session& session) {
    if (options_.startToEnd) {
      MeasureStartToEnd(session);
      return;
    }
    Figures& figures = session.figures;
    const auto spawned = Clock::now();
    PtyTerminal terminal(Spawn());
    if (!terminal.WaitFor([&] { return AtTop(terminal, true); }, std::chrono::seconds(60)))
      throw Failed("the first screen did not show; the screen:\n" + terminal.ScreenText());
    figures[kOwnWork] = OwnWork(terminal);
    Settled(
        terminal, [&] { return AtTop(terminal, true); }, "the first screen");
    figures[kStart] = Since(spawned, terminal);

    // Idle: nothing is sent; the program should sleep.
    const auto runTime = terminal.RunTime();
    const auto ticks = terminal.CpuTime();
    const long switches = terminal.ContextSwitches();
    const auto idleStart = Clock::now();
    terminal.Settle(std::chrono::seconds(options_.idleSeconds));
    const double idleSeconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
    if (const auto now = terminal.RunTime(); now && runTime)
      figures[kIdleCpu] = Milliseconds(*now - *runTime).count() * 10 / idleSeconds;
    figures[kIdleCpuTicks] = static_cast<double>((terminal.CpuTime() - ticks).count()) * 10 / idleSeconds;
    figures[kWakeups] = static_cast<double>(terminal.ContextSwitches() - switches) / idleSeconds;
    if (options_.idleOnly) {
      Quit(terminal, figures);
      return;
    }

    // Lone Downs from the top, each after a quiet pause.
    if (!pager_.beforeDowns.empty())
      Untimed(
          terminal, pager_.beforeDowns, [] { return true; }, "the cursor at the window's end");
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int k = 0; k < options_.downs; ++k) {
      const std::string screen = terminal.ScreenText();
      const auto [ms, count] = Timed(
          terminal, pager_.down, [&] { return terminal.ScreenText() != screen; }, "a Down",
          k == 0 ? &session.downBytes : nullptr);
      times.push_back(ms);
      bytes += count;
    }
    figures[kDownTime] = Median(times);
    figures[kDownBytes] = static_cast<double>(bytes) / options_.downs;

    Untimed(
        terminal, pager_.home, [&] { return AtTop(terminal); }, "the top after Home");
    times.clear();
    bytes = 0;
    for (int k = 0; k < options_.pages; ++k) {
      const std::string screen = terminal.ScreenText();
      const auto [ms, count] = Timed(
          terminal, pager_.pageDown, [&] { return terminal.ScreenText() != screen; }, "a PgDn",
          k == 0 ? &session.pageBytes : nullptr);
      times.push_back(ms);
      bytes += count;
    }
    figures[kPageTime] = Median(times);
    figures[kPageBytes] = static_cast<double>(bytes) / options_.pages;

    // End: the file's last lines.
    const auto atEnd = [&] { return pager_.framed(terminal) && ShowsInOrder(terminal, input_.lastLines); };
    if (atEnd()) throw Failed("the last lines show before End");
    const auto [endMs, endBytes] = Timed(terminal, pager_.end, atEnd, "the end of the file");
    figures[kEndTime] = endMs;
    figures[kEndBytes] = static_cast<double>(endBytes);
    if (const auto peak = terminal.StatusField("VmHWM")) figures[kPeakRss] = static_cast<double>(*peak) / 1024;

    // A search from the top for a word first found near the end.
    Untimed(
        terminal, pager_.home, [&] { return AtTop(terminal); }, "the top after Home");
    Untimed(
        terminal, pager_.searchOpen, [&] { return pager_.searchOpened(terminal); }, "the search prompt");
    Untimed(
        terminal, input_.word, [&] { return ScreenHas(terminal, input_.word); }, "the typed search word");
    const std::vector<std::string> found = {input_.foundLine};
    const auto [searchMs, searchBytes] = Timed(
        terminal, "\r", [&] { return pager_.framed(terminal) && ShowsInOrder(terminal, found); }, "the found line");
    figures[kSearchTime] = searchMs;
    GoToTheMiddleAndBack(terminal, figures);
    Quit(terminal, figures);
  }

  // The time from the first screen to the program's last use of the CPU
  // on its own: sampled every millisecond until it has used none for a
  // fifth of a second.
  std::optional<double> OwnWork(PtyTerminal& terminal) {
    const auto shown = Clock::now();
    std::optional<std::chrono::nanoseconds> used = terminal.RunTime();
    if (!used) return std::nullopt;
    auto lastUse = shown;
    while (Clock::now() - lastUse < std::chrono::milliseconds(200) && Clock::now() - shown < std::chrono::seconds(20)) {
      terminal.Settle(std::chrono::milliseconds(1));
      const std::optional<std::chrono::nanoseconds> now = terminal.RunTime();
      if (now && *now != *used) {
        used = now;
        lastUse = Clock::now();
      }
    }
    return Milliseconds(lastUse - shown).count();
  }

  // From the top to the middle line and back, timed from the key that
  // moves to the last byte of the screen it shows.
  void GoToTheMiddleAndBack(PtyTerminal& terminal, Figures& figures) {
    if (pager_.goToConfirm.empty()) return;
    const auto aMoment = [&](std::string_view keys) {
      terminal.Send(keys);
      terminal.Settle(std::chrono::milliseconds(50));
    };
    Untimed(
        terminal, pager_.home, [&] { return AtTop(terminal); }, "the top after Home");
    if (!pager_.goToOpen.empty()) {
      // An earlier build may not have the command: its figures stay empty.
      terminal.Send(pager_.goToOpen);
      if (!terminal.WaitFor([&] { return pager_.goToOpened(terminal); }, std::chrono::seconds(2))) return;
      Settled(
          terminal, [&] { return pager_.goToOpened(terminal); }, "the go-to box");
    }
    const std::string number = std::to_string(input_.middleLine + 1);
    if (pager_.goToOpened)
      Untimed(
          terminal, number, [&] { return ScreenHas(terminal, number); }, "the typed line number");
    else
      aMoment(number);
    const auto [goToMs, goToBytes] = Timed(
        terminal, pager_.goToConfirm,
        [&] { return pager_.framed(terminal) && ShowsInOrder(terminal, input_.middleLines); }, "the middle line");
    figures[kGoToTime] = goToMs;
    aMoment(pager_.backPrefix);
    const auto [backMs, backBytes] = Timed(
        terminal, pager_.backKey, [&] { return AtTop(terminal); }, "the top again");
    figures[kBackTime] = backMs;
  }

  void Quit(PtyTerminal& terminal, Figures& figures) {
    if (!pager_.quitPrefix.empty())
      Untimed(
          terminal, pager_.quitPrefix, [&] { return ScreenHas(terminal, pager_.quitPrefix); }, "the quit command");
    const auto quit = terminal.SendAndTimeExit(pager_.quitKey);
    if (!quit) throw Failed("did not end after the quit key");
    figures[kQuit] = Milliseconds(*quit).count();
  }

  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  const Options& options_;
  const Pager& pager_;
  const Input& input_;
  std::string home_;
};

// --- The report ---

struct Summary {
  double median = 0;
  double min = 0;
  double max = 0;
  int count = 0;
};

std::optional<Summary> Summarise(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  Summary summary;
  summary.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  summary.min = values.front();
  summary.max = values.back();
  summary.count = static_cast<int>(n);
  return summary;
}

std::string Number(double value) {
  char text[32];
  const double magnitude = std::fabs(value);
  std::snprintf(text, sizeof text, magnitude >= 100 ? "%.0f" : magnitude >= 10 ? "%.1f" : "%.2f", value);
  return text;
}

std::string Cell(const std::optional<Summary>& summary, const std::optional<Summary>& less) {
  if (!summary) return "-";
  std::string cell = Number(summary->median) + " (" + Number(summary->min) + "-" + Number(summary->max) + ")";
  if (less && less->median > 0) cell += " " + Number(summary->median / less->median) + "x";
  return cell;
}

void Report(const Input& input, const std::vector<Pager>& pagers, const std::vector<std::vector<Session>>& sessions,
            const Options& options) {
  std::cout << "\n== " << input.label << ": " << input.lineCount << " lines, " << input.byteCount << " bytes; search \""
            << input.word << "\" (first on line " << input.wordLine + 1 << ") ==\n";
  std::vector<std::array<std::optional<Summary>, kFigureCount>> summaries(pagers.size());
  for (std::size_t p = 0; p < pagers.size(); ++p) {
    for (std::size_t f = 0; f < kFigureCount; ++f) {
      std::vector<double> values;
      for (const Session& session : sessions[p])
        if (session.failure.empty() && session.figures[f]) values.push_back(*session.figures[f]);
      summaries[p][f] = Summarise(values);
    }
  }
  const std::size_t lessIndex = 1;
  std::printf("%-28s", "figure");
  for (const Pager& pager : pagers) std::printf(" | %-30s", pager.name.c_str());
  std::printf("\n");
  for (std::size_t f = 0; f < kFigureCount; ++f) {
    std::printf("%-28s", kFigureNames[f]);
    for (std::size_t p = 0; p < pagers.size(); ++p)
      std::printf(" | %-30s", Cell(summaries[p][f], summaries[lessIndex][f]).c_str());
    std::printf("\n");
  }
  for (std::size_t p = 0; p < pagers.size(); ++p) {
    int failed = 0;
    for (const Session& session : sessions[p]) failed += !session.failure.empty();
    if (failed) std::printf("%s: %d of %zu runs failed\n", pagers[p].name.c_str(), failed, sessions[p].size());
  }

  std::cout << "\nMarkdown (" << input.label << "; median (min-max) of " << options.runs
            << " runs, ratio to less):\n\n| figure |";
  for (const Pager& pager : pagers) std::cout << " " << pager.name << " |";
  std::cout << "\n|---|";
  for (std::size_t p = 0; p < pagers.size(); ++p) std::cout << "---|";
  std::cout << "\n";
  for (std::size_t f = 0; f < kFigureCount; ++f) {
    std::cout << "| " << kFigureNames[f] << " |";
    for (std::size_t p = 0; p < pagers.size(); ++p)
      std::cout << " " << Cell(summaries[p][f], summaries[lessIndex][f]) << " |";
    std::cout << "\n";
  }

  if (options.showBytes) {
    for (std::size_t p = 0; p < pagers.size(); ++p) {
      if (sessions[p].empty()) continue;
      const Session& first = sessions[p][0];
      std::cout << "\n"
                << pagers[p].name << ", the first Down (" << first.downBytes.size()
                << " bytes: " << Breakdown(first.downBytes) << "):\n  " << Escaped(first.downBytes) << "\n";
      std::cout << pagers[p].name << ", the first PgDn (" << first.pageBytes.size()
                << " bytes: " << Breakdown(first.pageBytes) << "):\n  " << Escaped(first.pageBytes.substr(0, 600))
                << (first.pageBytes.size() > 600 ? " ..." : "") << "\n";
    }
  }
  std::cout.flush();
}

// The time `wc -l` takes to read and count the file, from its start to
// its end: a floor for anything that reads the whole file.
std::optional<double> CountLinesTime(const std::string& path) { return bench::TimedCommand({"wc", "-l", path}); }

int Usage() {
  std::cerr << "usage: spiegel_pager_comparison [--runs N] [--idle-seconds S] [--quiet-ms Q]"
               " [--spiegel PATH] [--baseline PATH] [--show-bytes] [--idle-only] [--no-limits]"
               " [--start-to-end] [--without-vim] [FILE...]\n";
  return 2;
}

int Main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--runs" && hasValue) {
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--idle-seconds" && hasValue) {
      options.idleSeconds = std::max(0, std::atoi(argv[++i]));
    } else if (argument == "--quiet-ms" && hasValue) {
      options.quiet = std::chrono::milliseconds(std::max(20, std::atoi(argv[++i])));
    } else if (argument == "--spiegel" && hasValue) {
      options.spiegel = argv[++i];
    } else if (argument == "--baseline" && hasValue) {
      options.baselines.push_back(argv[++i]);
    } else if (argument == "--show-bytes") {
      options.showBytes = true;
    } else if (argument == "--idle-only") {
      options.idleOnly = true;
    } else if (argument == "--no-limits") {
      options.noLimits = true;
    } else if (argument == "--start-to-end") {
      options.startToEnd = true;
    } else if (argument == "--without-vim") {
      options.withoutVim = true;
    } else if (argument.starts_with("-")) {
      return Usage();
    } else {
      options.files.push_back(argument);
    }
  }
  for (const char* program : {"/usr/bin/less", "/usr/bin/most", "/usr/bin/vim"}) {
    if (options.withoutVim && std::string_view(program) == "/usr/bin/vim") continue;
    if (::access(program, X_OK) != 0) {
      std::cerr << program << " is missing (apt-get install less most vim)\n";
      return 1;
    }
  }

  char pattern[] = "/tmp/spiegel-pagers-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::filesystem::path directory = pattern;
  const std::string home = (directory / "home").string();
  std::filesystem::create_directory(home);

  std::vector<std::pair<std::string, std::string>> sources;  // label, bytes
  if (options.files.empty()) {
    options.files = {bench::kSmallSource, bench::kLargeSource};
    for (const std::string& path : options.files) {
      if (path == "generated")
        sources.emplace_back("generated.pas", bench::GeneratedPascal());
      else if (const auto bytes = bench::ReadFileBytes(path)) {
        sources.emplace_back(path, *bytes);
      } else {
        std::cerr << path << " is missing (apt-get install fpc-source)\n";
      }
    }
    sources.emplace_back("generated.pas", bench::GeneratedPascal());
  } else {
    for (const std::string& path : options.files) {
      if (path == "generated")
        sources.emplace_back("generated.pas", bench::GeneratedPascal());
      else if (path == "generated-1m")
        sources.emplace_back("generated-1m.pas", bench::GeneratedWithWordAtTheEnd(1'000'000));
      else if (const auto bytes = bench::ReadFileBytes(path))
        sources.emplace_back(path, *bytes);
      else
        std::cerr << path << " cannot be read\n";
    }
  }

  const std::vector<Pager> pagers = Pagers(options);
  std::cout << "spiegel: " << options.spiegel;
  for (const std::string& baseline : options.baselines) std::cout << ", baseline: " << baseline;
  std::cout << "\n"
            << options.runs << " runs per file, interleaved; idle " << options.idleSeconds << " s; quiet "
            << options.quiet.count() << " ms after each screen; " << options.downs << " Downs and " << options.pages
            << " PgDns per run\n";
  for (const auto& [label, bytes] : sources) {
    const std::optional<Input> input = PrepareInput(label, bytes, directory, options.noLimits);
    if (!input) continue;
    std::vector<std::vector<Session>> sessions(pagers.size());
    for (int run = 0; run < options.runs; ++run) {
      // Each run starts with the next program: the one that runs first
      // after another's session is measured a little slower.
      for (std::size_t q = 0; q < pagers.size(); ++q) {
        const std::size_t p = (q + static_cast<std::size_t>(run)) % pagers.size();
        Session session = SessionRunner(options, pagers[p], *input, home).Run();
        if (!session.failure.empty())
          std::cerr << input->label << ", " << pagers[p].name << ", run " << run + 1 << ": " << session.failure << "\n";
        sessions[p].push_back(std::move(session));
      }
      std::cerr << input->label << ": run " << run + 1 << " of " << options.runs << " done\n";
    }
    Report(*input, pagers, sessions, options);
    if (options.startToEnd) {
      std::vector<double> counts;
      for (int run = 0; run < options.runs; ++run)
        if (const auto ms = CountLinesTime(input->path)) counts.push_back(*ms);
      if (const auto count = Summarise(counts))
        std::cout << "\nwc -l reads and counts the file in " << Number(count->median) << " ms (" << Number(count->min)
                  << "-" << Number(count->max) << ")\n";
    }
  }
  std::filesystem::remove_all(directory);
  return 0;
}

}  // namespace
}  // namespace spiegel::e2e

int main(int argc, char** argv) { return spiegel::e2e::Main(argc, argv); }
