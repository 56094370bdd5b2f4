// Mouse and keyboard input as a real terminal delivers it: a press and its
// release in one read, Esc among mouse motion, the break key, the wheel, and
// the pointer before the terminal has said where the mouse is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

namespace fs = std::filesystem;

// A copy of the program beside a Pascal file of 60 short lines, in a
// directory of its own, so that a saved configuration lands there.
struct Sandbox {
  Sandbox() : program(directory.CopyProgram()) { directory.Write("demo.pas", NumberedSource("Demo", 58)); }
  SpawnOptions Open() const { return SpawnOptions::Command({program, "demo.pas"}).In(directory.Path()); }
  TempDirectory directory{"input"};
  std::string program;
};

bool ShowsViewer(PtyTerminal& terminal) { return terminal.WaitForText("demo.pas"); }

// The text row 1 shows line `line` of the file at the top.
bool TopLineIs(PtyTerminal& terminal, int line) {
  const std::string expected = line == 0 ? "Demo;" : "'Zeile " + std::to_string(line) + "'";
  return terminal.WaitFor([&] { return terminal.RowText(1).find(expected) != std::string::npos; });
}

// A left click as one write: press and release (with motion around it)
// arrive in one read, as from xterm or a touchpad tap.
std::string ClickInOneWrite(int column, int row) {
  // Each piece starts with a number: GCC 12 sees a false overlap (-Wrestrict)
  // when a literal is put before a temporary string.
  const std::string at = std::to_string(column + 1) + ";" + std::to_string(row + 1);
  const std::string before = std::to_string(column) + ";" + std::to_string(row + 1);
  return "\x1b[<35;" + before + "M\x1b[<0;" + at + "M\x1b[<0;" + at + "m\x1b[<35;" + before + "M";
}

void ExpectTerminalRestored(const PtyTerminal& terminal) {
  EXPECT_FALSE(terminal.AltScreen());
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(terminal.MouseMode(), 0);
  EXPECT_TRUE(terminal.CanonicalMode());
}

TEST(Input, AClickInOneReadOnAKeyBarFieldActsOnceAndTheKeyboardStaysAlive) {
  Sandbox sandbox;
  PtyTerminal terminal(sandbox.Open());
  ASSERT_TRUE(ShowsViewer(terminal));
  terminal.Send(ClickInOneWrite(27, 24));  // the case field: lower case next
  ASSERT_TRUE(terminal.WaitForText("4Klein")) << terminal.ScreenText();
  terminal.Settle(300ms);
  EXPECT_NE(terminal.RowText(1).find("program Demo;"), std::string::npos) << "once: " << terminal.RowText(1);
  EXPECT_NE(terminal.RowText(24).find("4Klein"), std::string::npos) << terminal.RowText(24);
  // The pointer rests beside the field in its normal form, not the pressed
  // one (a tick on the cell).
  for (int column = 20; column < 32; ++column) EXPECT_NE(terminal.CellAt(column, 24).character, U'√') << column;
  terminal.Send("\x1b[B");
  EXPECT_TRUE(TopLineIs(terminal, 1)) << terminal.ScreenText();
  terminal.Send(ClickInOneWrite(76, 24));  // the quit field
  EXPECT_EQ(terminal.WaitExit(), 0);
}

TEST(Input, AClickInOneReadOnTheSaveBoxsOkSaves) {
  Sandbox sandbox;
  PtyTerminal terminal(sandbox.Open());
  ASSERT_TRUE(ShowsViewer(terminal));
  terminal.Send(ClickInOneWrite(10, 24));  // the save field
  ASSERT_TRUE(terminal.WaitForText("Konfiguration sichern")) << terminal.ScreenText();
  int okRow = -1;
  std::size_t okAt = std::string::npos;
  for (int row = 0; row < 25 && okRow < 0; ++row) {
    okAt = terminal.RowText(row).find("   OK   ");
    if (okAt != std::string::npos) okRow = row;
  }
  ASSERT_GE(okRow, 0) << terminal.ScreenText();
  // Columns count characters, and the frame left of OK is multi-byte UTF-8.
  const std::string left = terminal.RowText(okRow).substr(0, okAt);
  int okColumn = 0;
  for (const char byte : left) okColumn += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  terminal.Send(ClickInOneWrite(okColumn + 4, okRow));
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("Konfiguration") == std::string::npos; }))
      << terminal.ScreenText();
  EXPECT_TRUE(fs::exists(sandbox.directory.Path("SPIEGEL.CFG")));
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
}

TEST(Input, EscAmongDenseMouseMotionQuits) {
  Sandbox sandbox;
  PtyTerminal terminal(sandbox.Open());
  ASSERT_TRUE(ShowsViewer(terminal));
  // A report every 12 ms; the Esc comes in one read with the next report.
  for (int i = 0; i < 10; ++i) {
    terminal.SendMouseMove(5 + i, 3);
    std::this_thread::sleep_for(12ms);
  }
  terminal.Send("\x1b\x1b[<35;20;4M");
  for (int i = 0; i < 10 && terminal.Running(); ++i) {
    std::this_thread::sleep_for(12ms);
    terminal.SendMouseMove(20 + i, 3);
  }
  EXPECT_EQ(terminal.WaitExit(), 0);
  ExpectTerminalRestored(terminal);
}

TEST(Input, CtrlBackslashAndPauseAreCtrlBreak) {
  Sandbox sandbox;
  for (const std::string key : {"\x1c", "\x1b[57362u"}) {
    PtyTerminal terminal(sandbox.Open());
    ASSERT_TRUE(ShowsViewer(terminal));
    terminal.Send(key);
    EXPECT_EQ(terminal.WaitExit(), 255);
    ExpectTerminalRestored(terminal);
  }
}

TEST(Input, CtrlBackslashEndsALoadThatWaitsForASlowPipe) {
  Sandbox sandbox;
  PtyTerminal terminal(
      SpawnOptions::Command({"/bin/bash", "-c", "exec \"$0\" <(echo x; exec sleep 20)", sandbox.program}));
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.AltScreen(); }));
  terminal.Settle(200ms);
  ASSERT_TRUE(terminal.Running());
  terminal.Send("\x1c");
  EXPECT_EQ(terminal.WaitExit(3s), 255) << "at once, not when the writer ends";
  ExpectTerminalRestored(terminal);
}

TEST(Input, NoPointerIsDrawnBeforeTheFirstMouseReport) {
  Sandbox sandbox;
  PtyTerminal terminal(sandbox.Open());
  ASSERT_TRUE(ShowsViewer(terminal));
  terminal.Settle(200ms);
  // The centre of the screen, beyond the ends of the lines: blank in the
  // text's colours like its neighbour.
  const ShownCell neighbour = terminal.CellAt(41, 12);
  EXPECT_EQ(terminal.CellAt(40, 12).background, neighbour.background);
  EXPECT_EQ(terminal.CellAt(40, 12).foreground, neighbour.foreground);
  terminal.SendMouseMove(40, 12);
  EXPECT_TRUE(terminal.WaitFor([&] { return terminal.CellAt(40, 12).background == (neighbour.background ^ 7); }))
      << "the first report shows it";
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
}

TEST(Input, AWheelNotchScrollsThreeLines) {
  Sandbox sandbox;
  PtyTerminal terminal(sandbox.Open());
  ASSERT_TRUE(ShowsViewer(terminal));
  terminal.Send("\x1b[<65;40;13M");  // down
  EXPECT_TRUE(TopLineIs(terminal, 3)) << terminal.ScreenText();
  terminal.Send("\x1b[<65;40;13M\x1b[<65;40;13M");
  EXPECT_TRUE(TopLineIs(terminal, 9)) << terminal.ScreenText();
  terminal.Send("\x1b[<64;40;13M");  // up
  EXPECT_TRUE(TopLineIs(terminal, 6)) << terminal.ScreenText();
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
}

// tmux and GNU screen hold a lone Esc back and send it together with the
// next key when that comes quickly: Esc in the search box, then 3 for tab
// width 3, arrive in one read. Where no multiplexer sits between, the pair
// is Alt-3 as a terminal sends it, which the viewer ignores.
TEST(Input, EscAndADigitInOneReadAreTwoKeysUnderAMultiplexer) {
  Sandbox sandbox;
  struct Case {
    std::vector<std::string> environment;
    bool multiplexer;
  };
  const std::vector<Case> table = {
      {{"TMUX=/tmp/tmux-1000/default,4242,0"}, true},
      {{"TERM=tmux-256color"}, true},
      {{"TERM=screen.xterm-256color"}, true},
      {{"STY=4242.pts-0.host"}, true},
      {{}, false},
  };
  for (const Case& c : table) {
    const std::string name = c.environment.empty() ? "no multiplexer" : c.environment[0];
    SpawnOptions options = sandbox.Open();
    for (const std::string& entry : c.environment) options.Env(entry);
    PtyTerminal terminal(options);
    ASSERT_TRUE(ShowsViewer(terminal)) << name;
    terminal.Send("\x1b[18~");  // F7
    ASSERT_TRUE(terminal.WaitForText("Suche nach der Zeichenkette")) << name << terminal.ScreenText();
    terminal.Send(
        "\x1b"
        "3");
    if (c.multiplexer) {
      EXPECT_TRUE(terminal.WaitForText("6TabW 3")) << name << terminal.ScreenText();
      EXPECT_EQ(terminal.ScreenText().find("Suche nach der Zeichenkette"), std::string::npos) << name;
    } else {
      terminal.Settle(300ms);
      EXPECT_NE(terminal.ScreenText().find("Suche nach der Zeichenkette"), std::string::npos) << terminal.ScreenText();
      EXPECT_NE(terminal.ScreenText().find("6TabW 8"), std::string::npos) << terminal.ScreenText();
      terminal.Send("\x1b");
      ASSERT_TRUE(terminal.WaitFor(
          [&] { return terminal.ScreenText().find("Suche nach der Zeichenkette") == std::string::npos; }));
    }
    terminal.Send("\x1b");
    EXPECT_EQ(terminal.WaitExit(), 0) << name;
  }
}

}  // namespace
}  // namespace spiegel::e2e
