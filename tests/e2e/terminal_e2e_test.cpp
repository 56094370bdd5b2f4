// The real program in a pseudo-terminal, as a user sees it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

// A Pascal file of 60 short lines in a directory of its own.
struct DemoFile : TempDirectory {
  DemoFile() : TempDirectory("e2e"), path(Write("demo.pas", NumberedSource("Demo", 58))) {}
  std::string path;
};

// The title row names the file once the viewer is up. Tests wait for this before they send keys or
// signals, which could otherwise come while the program is still starting.
bool ShowsViewer(PtyTerminal& terminal) {
  return terminal.WaitFor([&] { return terminal.RowText(0).find("demo.pas") != std::string::npos; });
}

// Call this only after the program has ended or stopped; while it is viewing, these modes are
// meant to be the other way round.
void ExpectTerminalRestored(const PtyTerminal& terminal) {
  EXPECT_FALSE(terminal.AltScreen()) << "the alternate screen is left";
  EXPECT_TRUE(terminal.CursorVisible()) << "the cursor is shown again";
  EXPECT_EQ(terminal.MouseMode(), 0) << "mouse reporting is off";
  EXPECT_TRUE(terminal.CanonicalMode()) << "raw mode is off";
}

TEST(Terminal, WithoutArgumentTheUsageTextComesAsPlainLinesAtTheShellsCursor) {
  // The shell's line takes row 0 and leaves the cursor on row 1. A program that cleared the screen
  // or moved the cursor home would wipe it out or write over it.
  PtyTerminal terminal(SpawnOptions::Command({"/bin/sh", "-c", "printf 'vorher\\n'; exec \"$0\"", ProgramPath()}));
  EXPECT_EQ(terminal.WaitExit(), 1);
  EXPECT_EQ(terminal.RowText(0), "vorher");
  EXPECT_EQ(terminal.RowText(1).rfind("Quelltext-Spiegel, V. 1.5, ", 0), 0u) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(2), "");
  EXPECT_EQ(terminal.RowText(3), "Syntax: spiegel <Dateiname>");
  // The syntax line ends with a line end, so the shell's prompt would start on a row of its own.
  EXPECT_EQ(terminal.CursorRow(), 4);
  EXPECT_EQ(terminal.Output().find('\x1b'), std::string::npos) << "no full-screen mode at all";
}

TEST(Terminal, ATerminalBelow80x24IsRefusedAndLeftAlone) {
  // Each size misses one limit by one and meets the other with room to spare, so each limit is
  // tested alone. The pairs give columns first, while Size takes rows first.
  for (const auto& [columns, rows] : {std::pair{79, 30}, std::pair{120, 23}}) {
    PtyTerminal terminal(SpawnOptions::Program({"demo.pas"}).Size(rows, columns));
    EXPECT_EQ(terminal.WaitExit(), 1) << columns << "x" << rows;
    // One whole line: a line end the terminal knows, not the code page's
    // picture of one.
    EXPECT_EQ(terminal.Output(), "spiegel: Das Terminal ist zu klein (" + std::to_string(columns) + " Spalten, " +
                                     std::to_string(rows) +
                                     " Zeilen); mindestens 80 Spalten und 24 Zeilen müssen es sein.\r\n");
    // A line feed without a carriage return would leave the cursor below the end of the message
    // instead of at the left edge.
    EXPECT_EQ(terminal.CursorColumn(), 0) << terminal.ScreenText();
  }
}

TEST(Terminal, TheUsageTextNeedsNoFullScreen) {
  // Without a file name it is an error: standard error.
  const DetachedRun detached = RunWithoutTerminal({});
  EXPECT_EQ(detached.exitCode, 1);
  EXPECT_EQ(detached.err.rfind("Quelltext-Spiegel, V. 1.5, ", 0), 0u) << detached.err;
  EXPECT_EQ(detached.out, "");
  // 20 rows of 60 columns are too small for the viewer, yet the usage text must come: the missing
  // argument is noticed before the size is refused.
  PtyTerminal small(SpawnOptions::Program({}).Size(20, 60));
  EXPECT_EQ(small.WaitExit(), 1);
  EXPECT_NE(small.Output().find("Syntax: spiegel <Dateiname>"), std::string::npos) << small.Output();
  EXPECT_EQ(small.Output().find('\x1b'), std::string::npos);
}

TEST(Terminal, WithoutATerminalTheProgramIsRefused) {
  const DetachedRun run = RunWithoutTerminal({"demo.pas"});
  EXPECT_EQ(run.exitCode, 1);
  // The line end is a bare \n here, as there is no terminal driver in between to turn it into
  // \r\n.
  EXPECT_EQ(run.err, "spiegel: Kein Terminal gefunden; spiegel läuft nur in einem Terminal.\n");
  EXPECT_EQ(run.out, "");
}

TEST(Terminal, TheErrorBoxShowsItsFrameAndColoursAndAKeyEndsWithExitCode1) {
  PtyTerminal terminal(SpawnOptions::Program({"/nonexistent/missing.pas"}));
  ASSERT_TRUE(terminal.WaitForText("Kann Datei nicht öffnen:")) << terminal.ScreenText();
  EXPECT_TRUE(terminal.AltScreen());
  // -1 stands for not found; the loop stops at the first row that has the title.
  int titleRow = -1;
  for (int row = 0; row < 25 && titleRow < 0; ++row)
    if (terminal.RowText(row).find(" Fehler ") != std::string::npos) titleRow = row;
  ASSERT_GE(titleRow, 0) << terminal.ScreenText();
  const std::string title = terminal.RowText(titleRow);
  // This is a byte offset in UTF-8 text, good only for telling that the corner is there. The
  // column is counted cell by cell below, and that loop ends because the corner has been found
  // here.
  const std::size_t left = title.find("╔");
  ASSERT_NE(left, std::string::npos) << title;
  EXPECT_NE(title.find("═ Fehler ═"), std::string::npos) << title;
  EXPECT_NE(title.find("╗"), std::string::npos) << title;
  EXPECT_NE(terminal.RowText(titleRow + 1).find("║"), std::string::npos);
  // Bright white on red (4Fh): ANSI 15 on 1.
  int column = 0;
  while (terminal.CellAt(column, titleRow).character != U'╔') ++column;
  // The attribute 4Fh has the text colour in its low half, F = 15, and the background in its high
  // half, 4. Red is 4 in PC order but 1 in ANSI order, hence the 1 expected.
  const ShownCell corner = terminal.CellAt(column, titleRow);
  EXPECT_EQ(corner.foreground, 15);
  EXPECT_EQ(corner.background, 1);

  terminal.Send("x");
  EXPECT_EQ(terminal.WaitExit(), 1);
  ExpectTerminalRestored(terminal);
  // The box went with the full screen; the shell is told what happened.
  EXPECT_NE(terminal.ScreenText().find("spiegel: Kann Datei nicht öffnen: /nonexistent/missing.pas"), std::string::npos)
      << terminal.ScreenText();
}

TEST(Terminal, ATerminalWithoutUtf8GetsAsciiStandIns) {
  PtyTerminal terminal(SpawnOptions::Program({"/nonexistent/missing.pas"}).Env("LANG=C"));
  // The box keeps one cell per letter, so ö becomes a plain o here and not oe.
  ASSERT_TRUE(terminal.WaitForText("Kann Datei nicht offnen:")) << terminal.ScreenText();
  bool titleFound = false;
  for (int row = 0; row < 25; ++row) {
    const std::string text = terminal.RowText(row);
    // The box does not start at the left edge, so its frame begins at the first character that is
    // not blank. The value is used only for the row with the title, which surely has one.
    const std::size_t start = text.find_first_not_of(' ');
    if (text.find("= Fehler =") == std::string::npos) continue;
    titleFound = true;
    EXPECT_EQ(text.substr(start, 2), "+=") << text;
    EXPECT_EQ(text.substr(text.size() - 2), "=+") << text;
  }
  EXPECT_TRUE(titleFound) << terminal.ScreenText();
  // Where char is signed, a byte from 80h up is negative and would pass the comparison; the cast
  // prevents that.
  for (const char byte : terminal.Output()) ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << "only ASCII is sent";
  terminal.Send("x");
  EXPECT_EQ(terminal.WaitExit(), 1);
}

TEST(Terminal, AnSgrMouseReportMovesTheInvertedPointerCell) {
  DemoFile demo;
  PtyTerminal terminal(SpawnOptions::Program({demo.path}));
  ASSERT_TRUE(ShowsViewer(terminal)) << terminal.ScreenText();
  EXPECT_NE(terminal.MouseMode(), 0) << "mouse reporting is on";
  // Beyond the ends of the lines the text area is blank in one colour. The
  // pointer keeps the cell's character and inverts its colours with the
  // masks a driver reset leaves (77FFh, 7700h: the bright bit goes); XOR 7
  // inverts in PC and ANSI order alike. A blank shows only its background.
  terminal.SendMouseMove(70, 12);
  // The reference cell is read while the pointer is sent elsewhere, to 70,12, so it shows the
  // colours of the bare text area.
  const ShownCell plain = terminal.CellAt(75, 5);
  const auto inverted = [&](int column, int row) {
    const ShownCell cell = terminal.CellAt(column, row);
    // Blue, for example, is 1 in PC order and 4 in ANSI order; XOR 7 gives 6 and 3, which are both
    // yellow.
    return cell.character == plain.character && cell.background == (plain.background ^ 7);
  };
  ASSERT_TRUE(terminal.WaitFor([&] { return inverted(70, 12); }));
  terminal.SendMouseMove(75, 5);
  // The second half matters as much as the first: the cell the pointer left must get its own
  // colours back.
  EXPECT_TRUE(terminal.WaitFor([&] { return inverted(75, 5) && !inverted(70, 12); }));
  terminal.Send("\x1b[21~");  // F10
  EXPECT_EQ(terminal.WaitExit(), 0);
}

TEST(Terminal, TheScreenSaverShowsTheSecondPageAndAMoveBringsTheTextBack) {
  DemoFile demo;
  PtyTerminal terminal(SpawnOptions::Program({demo.path}));
  ASSERT_TRUE(ShowsViewer(terminal));
  // Kept to compare the whole screen later. The pointer changes only colours, so its new place
  // makes no difference to this text.
  const std::string text = terminal.ScreenText();
  terminal.SendMouseMove(79, 0);  // the corner that starts it at once
  // An empty row alone could be a blank row in the text's colours; the black background shows that
  // the other page is up.
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(0).empty() && terminal.CellAt(0, 0).background == 0; }))
      << terminal.ScreenText();
  // Stars come and go on the black page, tick by tick.
  EXPECT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("·") != std::string::npos; }));
  terminal.SendMouseMove(40, 12);
  EXPECT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText() == text; })) << terminal.ScreenText();
}

TEST(Terminal, SigintSigtermAndSighupActAsCtrlBreakWithTheTerminalRestored) {
  DemoFile demo;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    PtyTerminal terminal(SpawnOptions::Program({demo.path}));
    ASSERT_TRUE(ShowsViewer(terminal));
    terminal.Signal(signal);
    // 255 is the exit code of Ctrl-Break, not 128 plus the signal's number as for the crashes
    // below.
    EXPECT_EQ(terminal.WaitExit(), 255) << strsignal(signal);
    ExpectTerminalRestored(terminal);
  }
}

TEST(Terminal, ACrashStillRestoresTheTerminal) {
  DemoFile demo;
  for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    PtyTerminal terminal(SpawnOptions::Program({demo.path}));
    ASSERT_TRUE(ShowsViewer(terminal));
    terminal.Signal(signal);
    // SIGSEGV, for example, is 11 and so gives 139. Restoring the terminal must not turn the crash
    // into an ordinary end.
    EXPECT_EQ(terminal.WaitExit(), 128 + signal) << strsignal(signal) << ": ends as the signal would";
    ExpectTerminalRestored(terminal);
  }
}

// The times the program gave up the processor (each sleep is one).
long ContextSwitches(pid_t pid) {
  // Linux keeps these counters in /proc. If the file cannot be read, the loop does not run and the
  // result is 0.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  long switches = 0;
  for (std::string line; std::getline(status, line);) {
    // Both kinds are added up: giving up the processor by waiting, and losing it to another
    // process. The names are compared from the start of the line, so neither line is counted
    // twice.
    if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
      switches += std::stol(line.substr(line.find(':') + 1));
  }
  return switches;
}

TEST(Terminal, AWaitingProgramUsesAlmostNoCpuAndHardlyWakes) {
  DemoFile demo;
  PtyTerminal terminal(SpawnOptions::Program({demo.path}));
  ASSERT_TRUE(ShowsViewer(terminal));
  // The work of starting up has to be over before the first readings, or it would count as idle
  // time.
  terminal.Settle(300ms);
  const auto before = terminal.CpuTime();
  // The counter runs from the start of the process, so only the difference between two readings
  // tells about the wait.
  const long switchesBefore = ContextSwitches(terminal.Pid());
  terminal.Settle(3000ms);
  EXPECT_LT((terminal.CpuTime() - before).count(), 200);
  // Waking for every timer tick would be 55 times in these three seconds,
  // once a second 3; idle, it wakes every 255 ticks (14 s).
  EXPECT_LE(ContextSwitches(terminal.Pid()) - switchesBefore, 2);
}

TEST(Terminal, KeysAsTheTerminalSendsThemAndCtrlCIsAKey) {
  DemoFile demo;
  PtyTerminal terminal(SpawnOptions::Program({demo.path}));
  ASSERT_TRUE(ShowsViewer(terminal));
  // Either spelling will do, since reserved words may be shown in capitals.
  EXPECT_TRUE(terminal.RowText(1).find("program") != std::string::npos ||
              terminal.RowText(1).find("PROGRAM") != std::string::npos)
      << terminal.ScreenText();
  // Down scrolls the text rows by one, as the terminal's own scroll.
  const std::size_t before = terminal.Output().size();
  terminal.Send("\x1b[B");
  // The quotes belong to the text searched for, so that 'Zeile 1' does not match 'Zeile 10'.
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1).find("'Zeile 1'") != std::string::npos; }))
      << terminal.ScreenText();
  EXPECT_NE(terminal.Output().find("\x1b[2;24r", before), std::string::npos);
  EXPECT_NE(terminal.RowText(23).find("'Zeile 23'"), std::string::npos) << terminal.ScreenText();
  // Many scrolls in a row leave every text row right.
  for (int i = 0; i < 19; ++i) terminal.Send("\x1b[B");
  // One step before and 19 now bring 'Zeile 20' to the top.
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1).find("'Zeile 20'") != std::string::npos; }))
      << terminal.ScreenText();
  // With 'Zeile 20' in row 1, row r shows number 19 + r, up to 42 in row 23. A row scrolled
  // wrongly or not redrawn breaks the sequence.
  for (int row = 1; row <= 23; ++row)
    EXPECT_NE(terminal.RowText(row).find("'Zeile " + std::to_string(19 + row) + "'"), std::string::npos)
        << terminal.ScreenText();
  // Ctrl-C is a page down, not a signal.
  terminal.Send("\x03");
  EXPECT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1).find("'Zeile 38'") != std::string::npos; }))
      << terminal.ScreenText();
  EXPECT_TRUE(terminal.Running());
  // Esc ends the program once no further byte follows it.
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
  ExpectTerminalRestored(terminal);
}

TEST(Terminal, AResizeRepaintsTheScreen) {
  DemoFile demo;
  PtyTerminal terminal(SpawnOptions::Program({demo.path}));
  ASSERT_TRUE(ShowsViewer(terminal));
  // The key bar is the last of 25 rows; its text serves to find it again at the new height.
  const std::string keyBar = terminal.RowText(24);
  terminal.Resize(30, 100);
  EXPECT_TRUE(terminal.WaitFor([&] { return terminal.Output().rfind("\x1b[2J") != std::string::npos; }));
  // With 30 rows the last one is row 29. The bar must read the same there although the screen is
  // wider.
  EXPECT_TRUE(terminal.WaitFor([&] { return terminal.RowText(29) == keyBar; })) << terminal.ScreenText();
  EXPECT_NE(terminal.RowText(0).find("demo.pas"), std::string::npos);
  EXPECT_NE(terminal.RowText(24), keyBar) << "the screen takes the new height";
}

TEST(Terminal, StoppedTheProgramGivesTheTerminalBackAndTakesItAgainWhenContinued) {
  DemoFile demo;
  PtyTerminal terminal(SpawnOptions::Program({demo.path}));
  ASSERT_TRUE(ShowsViewer(terminal));
  terminal.Signal(SIGTSTP);
  // T is the state Linux gives a stopped process. The terminal must be given back before the
  // program stops, as it can do nothing afterwards; the short wait that follows lets the last
  // output arrive.
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ProcessState() == 'T'; }));
  terminal.Settle(100ms);
  ExpectTerminalRestored(terminal);
  terminal.Signal(SIGCONT);
  EXPECT_TRUE(terminal.WaitFor(
      [&] { return terminal.AltScreen() && terminal.RowText(0).find("demo.pas") != std::string::npos; }));
  // The screen alone does not show this: the shell may have changed the modes meanwhile, so raw
  // mode must be set again too.
  EXPECT_FALSE(terminal.CanonicalMode());
  terminal.Send("\x1b[21~");
  EXPECT_EQ(terminal.WaitExit(), 0);
}

TEST(Terminal, TheLinuxConsoleWithoutAMouseServiceHasNoMouse) {
  // This socket belongs to gpm, the console's mouse service. Where it exists the program may have
  // a mouse, and the test would say nothing.
  if (::access("/dev/gpmctl", F_OK) == 0) GTEST_SKIP() << "a mouse service runs here";
  DemoFile demo;
  PtyTerminal terminal(SpawnOptions::Program({demo.path}).Env("TERM=linux"));
  ASSERT_TRUE(ShowsViewer(terminal));
  EXPECT_EQ(terminal.MouseMode(), 0);
  // The mode checked above is only the present state; searching all output shows that mouse
  // reporting was not even asked for in between.
  EXPECT_EQ(terminal.Output().find("\x1b[?1000h"), std::string::npos);
}

}  // namespace
}  // namespace spiegel::e2e
