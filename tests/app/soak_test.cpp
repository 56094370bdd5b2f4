// A long random session: the whole viewer on the scripted PC, fed with keys,
// mouse moves, presses, releases and tick advances across every screen and
// dialog, checking after every step what must always hold. The seed is
// printed; SPIEGEL_SOAK_SEED=<seed> repeats a run and SPIEGEL_SOAK_STEPS=<n>
// changes its length.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/hand_off.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "display/line_renderer.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/scripted/scripted_pc.h"
#include "settings/config_file.h"
#include "tools/idle_timer.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;
using platform::ScriptedPc;

constexpr long kDefaultSteps = 100000;
constexpr std::size_t kRecentEvents = 16;
// Esc is sent this often at most to leave whatever is open at the end.
constexpr int kFinishLimit = 40;
constexpr std::uint16_t kCursorOff = 0x2020;
constexpr long kFullTextCheckEvery = 16;

// --- The files the sessions view ---

// A unit long enough to scroll far, with everything the colouring knows:
// both comment kinds (also across lines), strings with doubled quotes,
// character constants, numbers, asm blocks, tabs, control characters and
// lines wider than the widest view.
std::string LongPascalFile() {
  std::string s;
  s += std::string("{ Soak-Test: ein Quelltext mit allem, was gefärbt wird }\r\n"_cp437);
  s += "unit Spiegelbild;\r\n\r\ninterface\r\n\r\nuses Crt, Dos;\r\n\r\n";
  s += std::string("const\r\n  Gruss = 'Grüß Gott, ''Welt''!';\r\n"_cp437);
  s += "  Neu = #13#10; Glocke = ^G;\r\n  Maske = $FF00;\r\n  Kreis = 6.2831853E+00;\r\n\r\n";
  s += "implementation\r\n\r\n";
  for (int i = 0; i < 36; ++i) {
    const std::string n = std::to_string(i);
    s += "(* Abschnitt " + n + std::string(": Zeile zählen *)\r\n"_cp437);
    s += "procedure Zeile" + n + "(var Wert: Integer; const Text: String);\r\n";
    s += "var\r\n\tZaehler, Summe: Word;\r\n\tZeichen: Char;\r\n";
    s += "begin\r\n";
    s += "\tSumme := 0; { Tabulator\tmitten\tdrin }\r\n";
    s += "\tfor Zaehler := 1 to Length(Text) do\r\n";
    s += "\t\tif Text[Zaehler] in ['a'..'z', 'ä', 'ö', 'ü'] then Inc(Summe, Ord(Text[Zaehler]) * " + n +
         std::string(");\r\n"_cp437);
    s += "\tasm\r\n\t\tmov ax, Wert\r\n\t\tshl ax, 1 { im Assembler }\r\n\t\tmov Wert, ax\r\n\tend;\r\n";
    s += "\tWriteLn('Eine lange Zeile, nach rechts zu blättern: " + std::string(static_cast<std::size_t>(20 + i), '=') +
         "', Summe:8, ' Ende');\r\n";
    s += std::string("\t{ ein Kommentar,\r\n\t  der über zwei Zeilen geht }\r\n"_cp437);
    if (i % 9 == 4) s += "\tZeichen := #12; \x0C Seitenvorschub\r\n";
    if (i % 12 == 7) s += "\t\t\t\t\tWriteLn('" + std::string(100, 'x') + "');\r\n";  // wider with tabs
    if (i % 10 == 3) s += "\tWert := Summe;\n";                                       // a line end as on other systems
    s += "end;\r\n\r\n";
  }
  s += "begin\r\n  WriteLn(Gruss);\r\nend.\r\n\x1A";
  return s;
}

// A file whose load stops at a line longer than a line may be.
std::string FileWithATooLongLine() {
  std::string s = LongPascalFile();
  return s.insert(s.size() / 2, "\r\n{" + std::string(300, '-') + "}\r\n");
}

// Shorter than any screen.
std::string ShortPascalFile() { return "program Kurz;\r\nbegin\r\n  WriteLn('Hallo');\r\nend.\r\n"; }

// --- Keys ---

struct KeyCode {
  std::uint8_t character;
  std::uint8_t scan;
};

KeyCode Plain(std::uint8_t character) { return {character, 0}; }
KeyCode Extended(std::uint8_t scan) { return {0, scan}; }

const std::vector<KeyCode> kMovementKeys = {
    Plain(key::kCtrlS),       Plain(key::kCtrlD),       Plain(key::kCtrlE),       Plain(key::kCtrlX),
    Plain(key::kCtrlR),       Plain(key::kCtrlC),       Extended(key::kLeft),     Extended(key::kRight),
    Extended(key::kUp),       Extended(key::kDown),     Extended(key::kPgUp),     Extended(key::kPgDn),
    Extended(key::kHome),     Extended(key::kEnd),      Extended(key::kCtrlLeft), Extended(key::kCtrlRight),
    Extended(key::kCtrlPgUp), Extended(key::kCtrlPgDn),
};

const std::vector<KeyCode> kCommandKeys = {
    Extended(key::kF1),
    Extended(key::kF2),
    Extended(key::kF3),
    Extended(key::kF4),
    Extended(key::kF5),
    Extended(key::kShiftF5),
    Extended(key::kAltF5),
    Extended(key::kF6),
    Extended(key::kShiftF6),
    Extended(key::kF7),
    Extended(key::kShiftF7),
    Extended(key::kF8),
    Extended(0x43),  // F9: no command
    Plain('0'),
    Plain('1'),
    Plain('2'),
    Plain('3'),
    Plain('4'),
    Plain('5'),
    Plain('6'),
    Plain('7'),
    Plain('8'),
    Plain('9'),
};

// The keys of the boxes and lists other than Esc and F10.
const std::vector<KeyCode> kDialogKeys = {
    Plain(key::kEnter),   Plain(key::kBlank),    Plain(key::kBackspace), Extended(key::kDel),
    Extended(key::kUp),   Extended(key::kDown),  Extended(key::kHome),   Extended(key::kEnd),
    Extended(key::kLeft), Extended(key::kRight), Plain(key::kCtrlS),     Plain(key::kCtrlD),
};

// Words to search for: most are in the long file, some in no file. The code
// page 437 word is a constant of its own: clang 14 crashes on the literal
// inside the list.
constexpr auto kUmlautWord = "grüß"_cp437;
const std::vector<std::string> kWords = {
    "procedure", "ZEILE1", "asm", "Summe", kUmlautWord.str(), "'", "{", "Ende');", "xyzzy", "Wert := Summe", "x",
};

bool IsQuitKey(const KeyCode& key) {
  return key.character == key::kEsc || (key.character == 0 && key.scan == key::kF10);
}

// --- What the soak sends ---

struct SoakEvent {
  enum class Kind { Key, Move, Press, Release, RightPress, RightRelease, Ticks };
  Kind kind = Kind::Key;
  KeyCode key{0, 0};
  int column = 0;
  int row = 0;
  int ticks = 0;
  std::string group;     // what it counts as in the figures
  bool chained = false;  // the next event follows at once, in the same pass
};

std::string Describe(const SoakEvent& event) {
  std::ostringstream text;
  switch (event.kind) {
    case SoakEvent::Kind::Key:
      text << "key " << std::hex << int(event.key.character) << "/" << int(event.key.scan) << std::dec;
      break;
    case SoakEvent::Kind::Move:
      text << "move " << event.column << "," << event.row;
      break;
    case SoakEvent::Kind::Press:
      text << "press " << event.column << "," << event.row;
      break;
    case SoakEvent::Kind::Release:
      text << "release " << event.column << "," << event.row;
      break;
    case SoakEvent::Kind::RightPress:
      text << "right press " << event.column << "," << event.row;
      break;
    case SoakEvent::Kind::RightRelease:
      text << "right release " << event.column << "," << event.row;
      break;
    case SoakEvent::Kind::Ticks:
      text << event.ticks << " ticks";
      break;
  }
  return text.str();
}

enum class Screen { Main, Help, Categories, Colours, Search, Save, Error, Other };

const char* ScreenName(Screen screen) {
  switch (screen) {
    case Screen::Main:
      return "main";
    case Screen::Help:
      return "help";
    case Screen::Categories:
      return "colour categories";
    case Screen::Colours:
      return "colour list";
    case Screen::Search:
      return "search box";
    case Screen::Save:
      return "save box";
    case Screen::Error:
      return "error box";
    case Screen::Other:
      break;
  }
  return "other";
}

struct SoakFault {
  std::string what;
};

// --- The soak ---

class Soak {
 public:
  Soak(std::uint64_t seed, long steps) : seed_(seed), steps_(steps), random_(seed) {}

  // Runs sessions until the steps are used up; empty, or what went wrong.
  std::string Run() {
    while (failure_.empty() && done_ < steps_) RunSession();
    return failure_;
  }

  std::string Figures() const {
    std::ostringstream text;
    text << "soak: " << done_ << " steps in " << sessions_ << " sessions, " << saverStarts_ << " screen saver starts\n";
    text << "  events:";
    for (const auto& [group, count] : groups_) text << " " << group << "=" << count;
    text << "\n  sessions ended by:";
    for (const auto& [group, count] : ends_) text << " " << group << "=" << count;
    text << "\n  steps on:";
    for (const auto& [screen, count] : screens_) text << " " << screen << "=" << count;
    text << "\n";
    return text.str();
  }

 private:
  // --- One session: a fresh PC and viewer, run until a quit key ends it ---

  void RunSession() {
    ++sessions_;
    static const std::vector<int> kRows = {25, 25, 25, 25, 24, 30, 43, 50, platform::kMaxScreenRows};
    const int rows = kRows[Pick(kRows.size())];
    pc_ = std::make_unique<ScriptedPc>(rows);
    // The screen found at start picks the colour scheme when there is no
    // configuration.
    pc_->FillScreen(' ', Chance(0.2) ? 0x1F : 0x07);
    static const std::vector<std::pair<const char*, std::string (*)()>> kFiles = {
        {"long", LongPascalFile},
        {"long", LongPascalFile},
        {"long", LongPascalFile},
        {"long", LongPascalFile},
        {"long", LongPascalFile},
        {"long", LongPascalFile},
        {"short", ShortPascalFile},
        {"with a too long line", FileWithATooLongLine},
        {"empty", [] { return std::string(); }},
    };
    const auto& [fileKind, makeFile] = kFiles[Pick(kFiles.size())];
    pc_->AddFile("SPIEGEL.PAS", makeFile());
    pc_->SetTickCount(static_cast<std::uint32_t>(random_()));
    mouse_ = !Chance(0.05);
    if (!mouse_) pc_->RemoveMouseVector();
    // Handed over by a host program, which has found the mouse itself.
    const bool host = mouse_ && Chance(0.05);
    if (host)
      pc_->SetArguments({"SPIEGEL.PAS", std::string(kHandOffWord), std::string(kHandOffToken), "x"});
    else
      pc_->SetArguments({"SPIEGEL.PAS"});
    viewer_ = std::make_unique<Viewer>(*pc_);
    const std::string config = ConfigFileName(viewer_->pc);
    // What the last session saved is what this one loads.
    if (savedConfig_) pc_->AddFile(config, *savedConfig_);
    // Saving fails now and then, at each of its steps.
    const std::size_t saveFailure = Pick(20);
    if (saveFailure < 2) pc_->FailCreate(config);
    if (saveFailure == 2) pc_->FailWriteAfter(Pick(40));
    if (saveFailure == 3) pc_->FailCommit();

    left_ = right_ = false;
    pressedField_ = 0;
    quitExpected_ = quitPossible_ = pressStale_ = false;
    loading_ = true;
    finishing_ = 0;
    plan_.clear();
    lastPage_ = 0;
    Note("session " + std::to_string(sessions_) + ": " + std::to_string(rows) + " rows, " + fileKind + " file" +
         (mouse_ ? "" : ", no mouse") + (host ? ", from a host" : ""));

    pc_->SettledCheckpoint([this] { Step(); });
    try {
      const int code = RunViewer(*viewer_);
      if (code != 0) Fail("the viewer ended with code " + std::to_string(code));
      if (!quitPossible_) Fail("the viewer ended after an event that is no quit");
      ++ends_[lastGroup_ + (quitExpected_ ? "" : " (after a saver frame)")];
      if (mouse_ && pc_->Driver().HideCounter() != -1) Fail("the pointer is not hidden once after the end");
      CheckMachine();
    } catch (const SoakFault& fault) {
      Fail(fault.what);
    } catch (const platform::ScriptStalled& stalled) {
      Fail(std::string("the script stalled: ") + stalled.what());
    } catch (const ProgramExit& exit) {
      Fail("the viewer left early with code " + std::to_string(exit.exitCode) + ": " + exit.message);
    } catch (const std::exception& error) {
      Fail(std::string("an exception: ") + error.what());
    }
    savedConfig_ = pc_->FileBytes(config);
    viewer_.reset();
    pc_.reset();
  }

  void Fail(const std::string& what) {
    if (!failure_.empty()) return;
    std::ostringstream text;
    text << what << "\n  seed " << seed_ << " (SPIEGEL_SOAK_SEED=" << seed_ << " repeats it), step " << done_
         << ", session " << sessions_ << "\n  last events:\n";
    for (const std::string& line : recent_) text << "    " << line << "\n";
    failure_ = text.str();
  }

  // --- A step: runs as a checkpoint once the viewer has reacted to the
  // previous event, checks, and queues the next event ---

  void Step() {
    const Screen screen = CurrentScreen();
    const bool saver = pc_->ActivePage() == 1;
    if (quitExpected_) throw SoakFault{"a quit key did not end the viewer"};
    // The pointer is shown when the file is loaded; a box of the load (a
    // file that cannot be loaded whole) waits with it hidden.
    if (screen == Screen::Main) loading_ = false;
    CheckInvariants(screen, saver);
    ++screens_[saver ? "screen saver" : ScreenName(screen)];
    if (saver && lastPage_ == 0) ++saverStarts_;
    lastPage_ = pc_->ActivePage();
    pc_->ClearMouseCalls();  // the log would grow without end

    SoakEvent event = NextEvent(screen);
    Issue(event, screen, saver);
    while (event.chained && !plan_.empty() && Takes(plan_.front(), screen)) {
      event = plan_.front();
      plan_.pop_front();
      Issue(event, screen, saver);
    }
    pc_->SettledCheckpoint([this] { Step(); });
  }

  Screen CurrentScreen() const {
    const TextWindow& window = viewer_->console.window;
    if (window == viewer_->startWindow) return Screen::Main;
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    if (width == 74 && height == 20) return Screen::Help;
    if (width == 35 && height == 13) return Screen::Categories;
    if (width == 30 && height == 20) return Screen::Colours;
    if (width == 69 && height == 6) return Screen::Search;
    if (height == 8) return Screen::Save;
    if (height == 7) return Screen::Error;
    return Screen::Other;
  }

  void Expect(bool holds, const std::string& what) const {
    if (!holds) throw SoakFault{what};
  }

  void CheckMachine() const {
    Expect(pc_->StrayVideoWrites() == 0,
           std::to_string(pc_->StrayVideoWrites()) + " bytes written outside video memory");
    Expect(pc_->OutOfRangeVideoAccesses() == 0, "a cell outside video memory was inspected");
    // The file is read while it loads; nothing stays open after that.
    if (!loading_) Expect(pc_->OpenHandles() == 0, std::to_string(pc_->OpenHandles()) + " files left open");
  }

  void CheckInvariants(Screen screen, bool saver) {
    const Viewport& view = viewer_->viewport;
    const TextWindow& start = viewer_->startWindow;
    const std::int64_t lastTop = std::max<std::int64_t>(0, viewer_->lines.Count() - start.bottom + 1);
    // Cell 128 at the right edge, the edge nearer by a gutter of line numbers.
    const int gutter = viewer_->settings.lineNumbers == LineNumbers::Shown
                           ? static_cast<int>(std::to_string(viewer_->lines.Count()).size()) + 1
                           : 0;
    const int lastOffset = 254 - 2 * (start.right - gutter);
    std::ostringstream where;
    where << " (top " << view.drawnTopLine << " of " << lastTop << ", offset " << view.drawnColumnOffset << " of "
          << lastOffset << ")";
    Expect(view.drawnTopLine >= 0 && view.drawnTopLine <= lastTop, "the top line drawn is out of range" + where.str());
    // A box may be open over a view marked for a full redraw when it closes.
    const bool marked = screen != Screen::Main && view.drawnColumnOffset == kForceRedraw;
    Expect(marked ||
               (view.drawnColumnOffset >= 0 && view.drawnColumnOffset <= lastOffset && view.drawnColumnOffset % 2 == 0),
           "the column offset drawn is out of range or odd" + where.str());
    if (screen == Screen::Main && !saver)
      Expect(view.topLine == view.drawnTopLine && view.columnOffset == view.drawnColumnOffset,
             "the main loop waits with a move not drawn" + where.str());

    // Shown while the viewer waits, hidden once more by the saver; a box of
    // the load waits before the pointer is first shown.
    const int hideCounter = (loading_ ? -1 : 0) - (saver ? 1 : 0);
    if (mouse_ && pc_->Driver().HideCounter() != hideCounter) {
      std::ostringstream calls;
      for (const platform::MouseCall& call : pc_->MouseCalls())
        if (call.ax == 1 || call.ax == 2) calls << (call.ax == 1 ? " show" : " hide");
      throw SoakFault{"the pointer's hide counter is " + std::to_string(pc_->Driver().HideCounter()) +
                      (saver ? " in the screen saver" : "") + (loading_ ? " while loading" : " while waiting") +
                      "; since the last step:" + calls.str()};
    }
    if (!mouse_) Expect(pc_->MouseCalls().empty(), "the mouse driver was called without a mouse");
    CheckMachine();

    if (screen == Screen::Main && !saver) {
      CheckText();
      Expect(pc_->CursorShape() == kCursorOff, "the cursor shows in the main view");
      Expect(pc_->RowText(0).rfind("PASCAL: ", 0) == 0, "the status bar is damaged: " + pc_->RowText(0));
      const std::string keyBar = pc_->RowText(start.bottom);
      Expect(keyBar.rfind("1Hilfe", 0) == 0 && keyBar.find("10Quit") != std::string::npos,
             "the key bar is damaged: " + keyBar);
    }
  }

  // The text rows hold what drawing the view afresh would give: no rest
  // of a box, no row left from another scroll position or other settings.
  // Every row now and then; else the two rows a scroll by one draws and a
  // few others, as a fault there stays in view for many steps.
  void CheckText() {
    const Viewport& view = viewer_->viewport;
    const int h = viewer_->startWindow.bottom;
    std::vector<int> rows;
    if (++textChecks_ % kFullTextCheckEvery == 0) {
      for (int row = 1; row <= h - 1; ++row) rows.push_back(row);
    } else {
      rows = {1, h - 1};
      for (int i = 0; i < 3; ++i) rows.push_back(Between(2, h - 2));
    }
    const auto video = pc_->VideoMemory();
    // With line numbers each row starts with its line's number, right-aligned
    // in the line count's digits, and a blank.
    const std::int64_t count = viewer_->lines.Count();
    const int gutter =
        viewer_->settings.lineNumbers == LineNumbers::Shown ? static_cast<int>(std::to_string(count).size()) + 1 : 0;
    std::array<std::uint8_t, 2 * platform::kScreenColumns> fresh{};
    for (const int row : rows) {
      const std::int64_t line = view.topLine + row - 1;
      CellLine cells;
      RenderLine(viewer_->display, line, cells);
      const std::string number = line < count ? std::to_string(line + 1) : "";
      const std::string numbered =
          std::string(static_cast<std::size_t>(gutter), ' ')
              .replace(static_cast<std::size_t>(std::max(gutter - 1 - static_cast<int>(number.size()), 0)),
                       number.size(), number);
      for (int c = 0; c < gutter; ++c) {
        fresh[static_cast<std::size_t>(2 * c)] = static_cast<std::uint8_t>(numbered[static_cast<std::size_t>(c)]);
        fresh[static_cast<std::size_t>(2 * c + 1)] = viewer_->colours[ColourRole::KeyNumber];
      }
      const int start = static_cast<int>(std::min<std::int64_t>(view.columnOffset, cells.length));
      const int length = std::min<int>(cells.length - start, 2 * (platform::kScreenColumns - gutter)) / 2 * 2;
      for (int byte = 0; byte < 2 * (platform::kScreenColumns - gutter); ++byte)
        fresh[static_cast<std::size_t>(2 * gutter + byte)] = byte < length
                                                                 ? cells.bytes[static_cast<std::size_t>(start + byte)]
                                                             : byte % 2 == 0 ? std::uint8_t{' '}
                                                                             : viewer_->colours[ColourRole::Blank];
      const std::uint8_t* shown = video.data() + row * 2 * platform::kScreenColumns;
      if (std::equal(fresh.begin(), fresh.end(), shown)) continue;
      const auto differs = std::mismatch(fresh.begin(), fresh.end(), shown).first - fresh.begin();
      std::ostringstream text;
      text << "row " << row << " (line " << line << ") differs from a fresh drawing at column " << differs / 2
           << ":\n    shown: " << pc_->RowText(row);
      throw SoakFault{text.str()};
    }
  }

  // --- Choosing the next event ---

  std::size_t Pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }

  int Rows() const { return pc_->Rows(); }

  // A cell anywhere, now and then beyond the screen (the driver clamps).
  std::pair<int, int> AnyCell() {
    if (Chance(0.05)) return {Between(-5, 100), Between(-5, Rows() + 5)};
    const int roll = Between(0, 9);
    if (roll == 0) return {Between(0, 79), 0};           // status bar
    if (roll == 1) return {Between(0, 79), Rows() - 1};  // key bar
    if (roll <= 5) {
      // Inside the current window (a box's rows and frame).
      const TextWindow& window = viewer_->console.window;
      return {Between(window.left, window.right), Between(window.top, window.bottom)};
    }
    return {Between(0, 79), Between(0, Rows() - 1)};
  }

  SoakEvent KeyEvent(const KeyCode& key, const std::string& group) {
    SoakEvent event;
    event.kind = SoakEvent::Kind::Key;
    event.key = key;
    event.group = group;
    return event;
  }

  SoakEvent MouseEvent(SoakEvent::Kind kind, std::pair<int, int> cell, const std::string& group) {
    SoakEvent event;
    event.kind = kind;
    event.column = cell.first;
    event.row = cell.second;
    event.group = group;
    return event;
  }

  SoakEvent TickEvent(int ticks, const std::string& group) {
    SoakEvent event;
    event.kind = SoakEvent::Kind::Ticks;
    event.ticks = ticks;
    event.group = group;
    return event;
  }

  // Whether the viewer takes this event now without the script stalling:
  // no key while the left button is held (the loops that follow it read no
  // keys), and once a click box has seen a press only its release.
  bool Takes(const SoakEvent& event, Screen screen) const {
    const bool clickWait = left_ && (screen == Screen::Help || screen == Screen::Error);
    switch (event.kind) {
      case SoakEvent::Kind::Key:
        return !left_;
      case SoakEvent::Kind::Press:
        return mouse_ && !left_;
      case SoakEvent::Kind::Release:
        return mouse_ && left_;
      case SoakEvent::Kind::Move:
      case SoakEvent::Kind::RightPress:
      case SoakEvent::Kind::RightRelease:
        return mouse_ && !clickWait;
      case SoakEvent::Kind::Ticks:
        return !clickWait;
    }
    return false;
  }

  SoakEvent NextEvent(Screen screen) {
    if (done_ >= steps_) return FinishingEvent(screen);
    while (!plan_.empty()) {
      SoakEvent planned = plan_.front();
      plan_.pop_front();
      if (Takes(planned, screen)) return planned;
      plan_.clear();
    }
    if (left_) return HeldEvent(screen);
    return FreeEvent(screen);
  }

  // The steps are used up: let go of the buttons and leave with Esc.
  SoakEvent FinishingEvent(Screen screen) {
    if (++finishing_ > kFinishLimit) throw SoakFault{"Esc does not lead back out and end the viewer"};
    if (left_) return MouseEvent(SoakEvent::Kind::Release, {40, Rows() / 2}, "release");
    if (right_ && screen != Screen::Help && screen != Screen::Error)
      return MouseEvent(SoakEvent::Kind::RightRelease, {40, Rows() / 2}, "right release");
    return KeyEvent(Plain(key::kEsc), "key: quit or leave");
  }

  // With the left button held: a drag goes on or ends.
  SoakEvent HeldEvent(Screen screen) {
    if (screen == Screen::Help || screen == Screen::Error || Chance(0.2))
      return MouseEvent(SoakEvent::Kind::Release, AnyCell(), "release");
    const int roll = Between(0, 99);
    if (roll < 70) return MouseEvent(SoakEvent::Kind::Move, AnyCell(), "move");
    if (roll < 92) return TickEvent(Between(1, 20), "ticks: few");
    return MouseEvent(right_ ? SoakEvent::Kind::RightRelease : SoakEvent::Kind::RightPress, AnyCell(),
                      right_ ? "right release" : "right press");
  }

  SoakEvent FreeEvent(Screen screen) {
    const bool main = screen == Screen::Main;
    // Weights per hundred; the quit is rare in the main view, Esc common in
    // the boxes so that they close again.
    struct Choice {
      double weight;
      int what;
    };
    std::vector<Choice> choices = {
        {28, 0},                   // movement key
        {main ? 10.0 : 3.0, 1},    // command key
        {main ? 3.0 : 14.0, 2},    // dialog key
        {main ? 1.0 : 4.0, 3},     // a word typed
        {4, 4},                    // any other key
        {main ? 0.06 : 7.0, 5},    // Esc or F10 (in the main view: quit)
        {mouse_ ? 14.0 : 0.0, 6},  // move
        {mouse_ ? 8.0 : 0.0, 7},   // press, then a drag
        {mouse_ ? 7.0 : 0.0, 8},   // click
        {!mouse_  ? 0.0
         : right_ ? 15.0
                  : 2.0,
         9},                                // right button: held for a few steps
        {9, 10},                            // a few ticks
        {right_ ? 0.1 : 1.0, 11},           // many ticks (a held button scrolls at every one)
        {right_ ? 0.03 : 0.3, 12},          // ticks enough for the screen saver
        {mouse_ ? 0.5 : 0.0, 13},           // the corner that starts the saver
        {main && mouse_ ? 0.03 : 0.0, 14},  // a click on Quit
        {main && mouse_ ? 1.0 : 0.0, 15},   // a key and a click in one pass
    };
    double total = 0;
    for (const Choice& choice : choices) total += choice.weight;
    double roll = std::uniform_real_distribution<double>(0, total)(random_);
    int what = 0;
    for (const Choice& choice : choices) {
      if (roll < choice.weight) {
        what = choice.what;
        break;
      }
      roll -= choice.weight;
    }
    switch (what) {
      case 0:
        return KeyEvent(kMovementKeys[Pick(kMovementKeys.size())], "key: movement");
      case 1:
        return KeyEvent(kCommandKeys[Pick(kCommandKeys.size())], "key: command");
      case 2:
        return KeyEvent(kDialogKeys[Pick(kDialogKeys.size())], "key: dialog");
      case 3: {
        const std::string& word = kWords[Pick(kWords.size())];
        for (std::size_t i = 1; i < word.size(); ++i)
          plan_.push_back(KeyEvent(Plain(static_cast<std::uint8_t>(word[i])), "key: typed"));
        if (Chance(0.7)) plan_.push_back(KeyEvent(Plain(key::kEnter), "key: dialog"));
        return KeyEvent(Plain(static_cast<std::uint8_t>(word[0])), "key: typed");
      }
      case 4: {
        KeyCode key = Chance(0.5) ? Plain(static_cast<std::uint8_t>(Between(1, 255)))
                                  : Extended(static_cast<std::uint8_t>(Between(0, 255)));
        if (main && IsQuitKey(key)) key = Plain('q');
        return KeyEvent(key, "key: other");
      }
      case 5:
        return KeyEvent(Chance(0.8) ? Plain(key::kEsc) : Extended(key::kF10), main ? "key: quit" : "key: Esc, F10");
      case 6:
        return MouseEvent(SoakEvent::Kind::Move, AnyCell(), "move");
      case 7:
        return MouseEvent(SoakEvent::Kind::Press, AnyCell(), "press");
      case 8: {
        const std::pair<int, int> cell = AnyCell();
        plan_.push_back(MouseEvent(SoakEvent::Kind::Release, cell, "release"));
        return MouseEvent(SoakEvent::Kind::Press, cell, "press");
      }
      case 9:
        return MouseEvent(right_ ? SoakEvent::Kind::RightRelease : SoakEvent::Kind::RightPress, AnyCell(),
                          right_ ? "right release" : "right press");
      case 10:
        return TickEvent(Between(1, 30), "ticks: few");
      case 11:
        return TickEvent(Between(100, 1500), "ticks: many");
      case 12:
        return TickEvent(Between(kIdleDelay + 1, kIdleDelay + 400), "ticks: saver");
      case 13:
        plan_.push_back(TickEvent(Between(4, 40), "ticks: few"));
        return MouseEvent(SoakEvent::Kind::Move, {Between(78, 79), 0}, "move: saver corner");
      case 15: {
        const std::pair<int, int> cell = Chance(0.7) ? std::pair{Between(0, 70), Rows() - 1} : AnyCell();
        SoakEvent key = KeyEvent(kMovementKeys[Pick(kMovementKeys.size())], "key: movement");
        key.chained = true;
        SoakEvent press = MouseEvent(SoakEvent::Kind::Press, cell, "press");
        press.chained = true;
        plan_.push_back(press);
        plan_.push_back(MouseEvent(SoakEvent::Kind::Release, cell, "release"));
        return key;
      }
      default: {
        const std::pair<int, int> cell{Between(71, 78), Rows() - 1};
        plan_.push_back(MouseEvent(SoakEvent::Kind::Release, cell, "release: quit"));
        return MouseEvent(SoakEvent::Kind::Press, cell, "press: quit");
      }
    }
  }

  // --- Sending it ---

  // The key-bar field under a cell of the last row: 1 to 10, 0 for none.
  static int FieldAt(int column) {
    const int field = (column + 1) / 8 + 1;
    return column >= 0 && field <= 10 ? field : 0;
  }

  void Issue(const SoakEvent& event, Screen screen, bool saver) {
    const bool main = screen == Screen::Main;
    // The saver that starts while a button is held ends after one frame,
    // and the step may come in that frame: what comes next may already
    // reach the view below.
    const bool stale = saver;
    quitPossible_ = false;
    const int column = std::clamp(event.column, 0, 79);
    const int row = std::clamp(event.row, 0, Rows() - 1);
    switch (event.kind) {
      case SoakEvent::Kind::Key:
        pc_->Key(event.key.character, event.key.scan);
        quitExpected_ = main && !saver && IsQuitKey(event.key);
        quitPossible_ = IsQuitKey(event.key) && (quitExpected_ || stale);
        break;
      case SoakEvent::Kind::Move:
        pc_->MouseMove(event.column, event.row);
        break;
      case SoakEvent::Kind::Press:
        pc_->Press(event.column, event.row);
        left_ = true;
        // The main loop follows a press on the key bar, also one that
        // wakes the saver.
        pressedField_ = (main || stale) && row == Rows() - 1 ? FieldAt(column) : 0;
        pressStale_ = !main;
        break;
      case SoakEvent::Kind::Release:
        pc_->Release(event.column, event.row);
        left_ = false;
        quitPossible_ = pressedField_ == 10 && row == Rows() - 1 && FieldAt(column) == 10;
        quitExpected_ = quitPossible_ && !pressStale_;
        pressedField_ = 0;
        break;
      case SoakEvent::Kind::RightPress:
        pc_->RightPress(event.column, event.row);
        right_ = true;
        break;
      case SoakEvent::Kind::RightRelease:
        pc_->RightRelease(event.column, event.row);
        right_ = false;
        break;
      case SoakEvent::Kind::Ticks:
        pc_->Ticks(event.ticks);
        break;
    }
    ++done_;
    ++groups_[event.group];
    lastGroup_ = event.group;
    Note(std::to_string(done_) + " on " + (saver ? "screen saver" : ScreenName(screen)) + ": " + Describe(event) +
         (event.chained ? ", and at once" : ""));
  }

  void Note(const std::string& line) {
    recent_.push_back(line);
    if (recent_.size() > kRecentEvents) recent_.pop_front();
  }

  const std::uint64_t seed_;
  const long steps_;
  std::mt19937_64 random_;
  long done_ = 0;
  int sessions_ = 0;
  int saverStarts_ = 0;
  long textChecks_ = 0;
  std::map<std::string, long> groups_;
  std::map<std::string, long> screens_;
  std::map<std::string, long> ends_;
  std::string lastGroup_;
  std::deque<std::string> recent_;
  std::string failure_;
  std::optional<std::string> savedConfig_;

  std::unique_ptr<ScriptedPc> pc_;
  std::unique_ptr<Viewer> viewer_;
  bool mouse_ = true;
  bool left_ = false;
  bool right_ = false;
  int pressedField_ = 0;
  bool quitExpected_ = false;  // the last event must end the viewer
  bool quitPossible_ = false;  // the last event may end it
  bool pressStale_ = false;
  bool loading_ = true;  // no step has reached the main loop yet
  int finishing_ = 0;
  std::deque<SoakEvent> plan_;
  std::uint8_t lastPage_ = 0;
};

std::uint64_t SeedFromEnvironment() {
  if (const char* text = std::getenv("SPIEGEL_SOAK_SEED")) return std::strtoull(text, nullptr, 10);
  std::random_device device;
  return static_cast<std::uint64_t>(device()) << 32 | device();
}

long StepsFromEnvironment() {
  if (const char* text = std::getenv("SPIEGEL_SOAK_STEPS")) return std::strtol(text, nullptr, 10);
  return kDefaultSteps;
}

TEST(Soak, RandomInputAcrossEveryScreenKeepsTheViewerSound) {
  const std::uint64_t seed = SeedFromEnvironment();
  const long steps = StepsFromEnvironment();
  std::cout << "soak seed " << seed << " (SPIEGEL_SOAK_SEED=" << seed << " repeats it), " << steps << " steps"
            << std::endl;
  ::testing::Test::RecordProperty("seed", std::to_string(seed));
  const auto start = std::chrono::steady_clock::now();
  Soak soak(seed, steps);
  const std::string failure = soak.Run();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << soak.Figures() << "  " << seconds << " s" << std::endl;
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
}  // namespace spiegel
