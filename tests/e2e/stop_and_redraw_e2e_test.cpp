// Ctrl-Z and Ctrl-L, the terminal's own keys, in a real terminal: a stop
// that gives the terminal back and a shell's fg that brings the screen back
// whole, no stop where nothing could continue the program, and a redraw
// that mends what was written behind the program's back.
#include <gtest/gtest.h>

#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

constexpr const char* kF1 = "\x1bOP";
constexpr const char* kF10 = "\x1b[21~";
constexpr const char* kCtrlZ = "\x1a";
constexpr const char* kCtrlL = "\x0c";
// A line of the help box.
constexpr const char* kHelpLine = "Version 1.5";

struct Demo : TempDirectory {
  Demo() : TempDirectory("stop") { Write("demo.pas", NumberedSource("Demo", 60)); }
};

// The status bar in full screen (a shell's command line names the file
// too).
bool ShowsViewer(PtyTerminal& terminal) {
  return terminal.WaitFor(
      [&] { return terminal.AltScreen() && terminal.RowText(0).find("Zeilen") != std::string::npos; });
}

bool ShowsHelp(const PtyTerminal& terminal) { return terminal.ScreenText().find(kHelpLine) != std::string::npos; }

// The help box, drawn to its last row.
bool OpenHelp(PtyTerminal& terminal) {
  terminal.Send(kF1);
  return terminal.WaitForSettled([&] { return ShowsHelp(terminal); }, 100ms);
}

// Every cell as the terminal shows it, and the cursor.
struct Picture {
  std::vector<ShownCell> cells;
  bool cursorVisible = false;
  int cursorColumn = 0;
  int cursorRow = 0;
};

Picture PictureOf(const PtyTerminal& terminal) {
  Picture picture;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) picture.cells.push_back(terminal.CellAt(column, row));
  picture.cursorVisible = terminal.CursorVisible();
  picture.cursorColumn = terminal.CursorColumn();
  picture.cursorRow = terminal.CursorRow();
  return picture;
}

// A blank shows only its background.
bool SameCell(const ShownCell& a, const ShownCell& b) {
  return a.character == b.character && (a.character == U' ' || a.foreground == b.foreground) &&
         a.background == b.background && a.blink == b.blink && a.reverse == b.reverse;
}

// The first cell that differs, as "column,row", or empty.
std::string FirstDifference(const Picture& a, const Picture& b) {
  for (std::size_t i = 0; i < a.cells.size(); ++i)
    if (!SameCell(a.cells[i], b.cells[i])) return std::to_string(i % 80) + "," + std::to_string(i / 80);
  if (a.cursorVisible != b.cursorVisible ||
      (a.cursorVisible && (a.cursorColumn != b.cursorColumn || a.cursorRow != b.cursorRow)))
    return "the cursor";
  return {};
}

void ExpectTerminalRestored(const PtyTerminal& terminal) {
  EXPECT_FALSE(terminal.AltScreen()) << "the alternate screen is left";
  EXPECT_TRUE(terminal.CursorVisible()) << "the cursor is shown again";
  EXPECT_EQ(terminal.MouseMode(), 0) << "mouse reporting is off";
}

TEST(CtrlZ, StopsTheProgramWithTheTerminalAsAtTheEndAndTheContinueDrawsTheOpenBoxAgain) {
  Demo demo;
  PtyTerminal terminal(SpawnOptions::Program({demo.Path("demo.pas")}));
  ASSERT_TRUE(ShowsViewer(terminal));
  ASSERT_TRUE(OpenHelp(terminal));
  const Picture before = PictureOf(terminal);
  // F10 in the same read goes with the stop, as a terminal drops what was
  // typed after its suspend key.
  terminal.Send(std::string(kCtrlZ) + kF10);
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ProcessState() == 'T'; })) << terminal.ScreenText();
  terminal.Settle(100ms);
  ExpectTerminalRestored(terminal);
  EXPECT_TRUE(terminal.CanonicalMode()) << "raw mode is off";
  EXPECT_EQ(terminal.ScreenText(), std::string(25, '\n')) << "the shell's screen, cleared";

  terminal.Signal(SIGCONT);
  EXPECT_TRUE(terminal.WaitFor([&] {
    return terminal.AltScreen() && FirstDifference(PictureOf(terminal), before).empty();
  })) << "differs at "
      << FirstDifference(PictureOf(terminal), before) << ":\n"
      << terminal.ScreenText();
  EXPECT_FALSE(terminal.CanonicalMode());
  EXPECT_TRUE(terminal.Running()) << "the F10 after the stop did not count";
  // Ctrl-Z was not the key that closes the help: this one is.
  terminal.Send("x");
  EXPECT_TRUE(terminal.WaitFor([&] { return !ShowsHelp(terminal); }));
  terminal.Send(kF10);
  EXPECT_EQ(terminal.WaitExit(), 0);
}

// An interactive shell with job control, as a user has it: Ctrl-Z gives the
// prompt back, the terminal is a shell's again, jobs lists the viewer, fg
// brings it back with its box. Run by a script, the viewer stops with the
// script, which its shell waits for.
TEST(CtrlZ, AShellWithJobControlStopsTheViewerAndFgBringsItBack) {
  Demo demo;
  const std::string program = "'" + ProgramPath() + "'";
  const std::string commands[] = {program + " demo.pas", "sh -c '\"$0\" demo.pas; echo fertig' " + program};
  for (const std::string& command : commands) {
    PtyTerminal terminal(SpawnOptions::Command({"/bin/bash", "--norc", "--noprofile", "-i"})
                             .Env("PS1=prompt$ ")
                             .Env("HISTFILE=")
                             .In(demo.Path()));
    ASSERT_TRUE(terminal.WaitForText("prompt$")) << terminal.ScreenText();
    terminal.Send(command + "\r");
    ASSERT_TRUE(ShowsViewer(terminal)) << command << "\n" << terminal.ScreenText();
    ASSERT_TRUE(OpenHelp(terminal)) << command;
    const Picture before = PictureOf(terminal);

    terminal.Send(kCtrlZ);
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("Stopped") != std::string::npos; }))
        << command << "\n"
        << terminal.ScreenText();
    ExpectTerminalRestored(terminal);
    terminal.Send("stty -a; jobs\r");
    ASSERT_TRUE(terminal.WaitFor([&] {
      const std::string text = terminal.ScreenText();
      return text.find("icanon") != std::string::npos && text.rfind("prompt$") > text.find("icanon");
    })) << terminal.ScreenText();
    const std::string shell = terminal.ScreenText();
    // Echo and line editing are back: no minus before either.
    EXPECT_TRUE(std::regex_search(shell, std::regex("(^|\\s)icanon(\\s|$)"))) << shell;
    EXPECT_TRUE(std::regex_search(shell, std::regex("(^|\\s)echo(\\s|$)"))) << shell;
    EXPECT_TRUE(std::regex_search(shell, std::regex("\\[1\\]\\+ +Stopped "))) << shell;

    terminal.Send("fg\r");
    EXPECT_TRUE(terminal.WaitFor([&] {
      return terminal.AltScreen() && FirstDifference(PictureOf(terminal), before).empty();
    })) << command
        << ": differs at " << FirstDifference(PictureOf(terminal), before) << ":\n"
        << terminal.ScreenText();
    terminal.Send("x");
    EXPECT_TRUE(terminal.WaitFor([&] { return !ShowsHelp(terminal); })) << "a key still closes the help";
    // The shell's next prompt, once the viewer has ended.
    const std::size_t end = terminal.Output().size();
    terminal.Send(kF10);
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Output().find("prompt$ ", end) != std::string::npos; }));
    terminal.Send("exit\r");
    EXPECT_EQ(terminal.WaitExit(), 0) << command;
  }
}

// Nothing could continue the program: started with stops ignored, or in an
// orphaned process group (run straight by a terminal window or a
// multiplexer, or by a shell without job control there). Ctrl-Z then does
// nothing at all, not even close the help, and neither does a stop signal.
TEST(CtrlZ, WhereNothingCouldContinueTheProgramNothingHappens) {
  Demo demo;
  struct Case {
    const char* what;
    SpawnOptions options;
  };
  const Case table[] = {
      {"stops ignored at the start", SpawnOptions::Command({"/bin/sh", "-c", "trap '' TSTP; exec \"$0\" \"$1\"",
                                                            ProgramPath(), demo.Path("demo.pas")})},
      {"an orphaned process group", SpawnOptions::Program({demo.Path("demo.pas")}).WithoutJobControl()},
  };
  for (const Case& c : table) {
    PtyTerminal terminal(c.options);
    ASSERT_TRUE(ShowsViewer(terminal)) << c.what;
    ASSERT_TRUE(OpenHelp(terminal)) << c.what;
    const std::size_t before = terminal.Output().size();
    terminal.Send(kCtrlZ);
    terminal.Signal(SIGTSTP);
    terminal.Settle(300ms);
    EXPECT_NE(terminal.ProcessState(), 'T') << c.what;
    EXPECT_TRUE(terminal.AltScreen()) << c.what;
    EXPECT_TRUE(ShowsHelp(terminal)) << c.what << ": the help is still open";
    EXPECT_EQ(terminal.Output().size(), before) << c.what << ": the terminal was not given up and taken again";
    terminal.Send("x");
    EXPECT_TRUE(terminal.WaitFor([&] { return !ShowsHelp(terminal); })) << c.what;
    terminal.Send(kF10);
    EXPECT_EQ(terminal.WaitExit(), 0) << c.what;
  }
}

TEST(CtrlL, RedrawsTheWholeScreenAfterWritingBehindTheProgramsBackWithTheBoxOpen) {
  Demo demo;
  PtyTerminal terminal(SpawnOptions::Program({demo.Path("demo.pas")}));
  ASSERT_TRUE(ShowsViewer(terminal));
  terminal.Send("\x1b[6~");  // PgDn: a view that is not the first
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("Zeile 30") != std::string::npos; }))
      << terminal.ScreenText();
  ASSERT_TRUE(OpenHelp(terminal));
  const Picture before = PictureOf(terminal);
  // A message, colours, a scroll region, scrolled lines, a shown cursor and
  // a clear, as a background job may write them; then what a full-screen
  // program writes at its end: mouse reporting off, wrap on, the alternate
  // screen left.
  terminal.WriteBehindTheProgram(
      "\x1b[10;20H\x1b[41;33mDurcheinander\x1b[3;12r\x1b[12;1H\n\n\nMitte\x1b[?25h\x1b[1;1H\x1b[2K");
  ASSERT_TRUE(terminal.WaitForText("Durcheinander"));
  ASSERT_FALSE(FirstDifference(PictureOf(terminal), before).empty());
  terminal.WriteBehindTheProgram("\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?7h\x1b[?1049l");
  ASSERT_TRUE(terminal.WaitFor([&] { return !terminal.AltScreen() && terminal.MouseMode() == 0; }));
  terminal.Send(kCtrlL);
  EXPECT_TRUE(terminal.WaitFor([&] { return FirstDifference(PictureOf(terminal), before).empty(); }))
      << "differs at " << FirstDifference(PictureOf(terminal), before) << ":\n"
      << terminal.ScreenText();
  EXPECT_TRUE(terminal.AltScreen());
  EXPECT_NE(terminal.MouseMode(), 0);
  // The terminal's margins are the text rows' again: a line scrolled
  // afterwards moves the rows the viewer means.
  terminal.Send("x");
  ASSERT_TRUE(terminal.WaitFor([&] { return !ShowsHelp(terminal); })) << "Ctrl-L did not close the help";
  terminal.Settle();
  std::vector<std::string> rows;
  for (int row = 0; row < 25; ++row) rows.push_back(terminal.RowText(row));
  terminal.Send("\x1b[B");  // Down
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1) == rows[2]; })) << terminal.ScreenText();
  terminal.Settle();
  for (std::size_t row = 1; row < 23; ++row)
    EXPECT_EQ(terminal.RowText(static_cast<int>(row)), rows[row + 1]) << "row " << row;
  EXPECT_NE(terminal.RowText(23).find("Zeile"), std::string::npos) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(24), rows[24]);
  terminal.Send(kF10);
  EXPECT_EQ(terminal.WaitExit(), 0);
}

}  // namespace
}  // namespace spiegel::e2e
