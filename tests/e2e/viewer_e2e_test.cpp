// The viewer as a user meets it: the real program in a pseudo-terminal on
// real Free Pascal sources, keys as a terminal sends them, the mouse as SGR
// reports, and the screen as libvterm shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/fpc_sources.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kGraphDir = "packages/graph/src/go32v2";
const std::string kSourceDir = FpcSource(kGraphDir).string();
const std::string kSource = "graph.pp";  // 4004 lines, none longer than 127

// ANSI colour numbers of the PC colours the default scheme uses.
constexpr int kBlue = 4;
constexpr int kCyan = 6;
constexpr int kBlack = 0;
constexpr int kYellow = 11;
constexpr int kLightCyan = 14;
constexpr int kLightGrey = 7;
constexpr int kLightRed = 9;
constexpr int kWhite = 15;

// A copy of the program in a directory of its own, so that no configuration
// file beside the build's program changes what the tests see, and a test
// that saves one leaves the others alone.
struct IsolatedProgram : TempDirectory {
  IsolatedProgram() : TempDirectory("e2e"), path(CopyProgram()) {}
  SpawnOptions Open(const std::string& file) const { return SpawnOptions::Command({path, file}).In(kSourceDir); }
  std::string path;
};

class Viewer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSourceDir + "/" + kSource))
      GTEST_SKIP() << "Free Pascal sources not installed (package fpc-source): no " << kFpcSourcePattern << kGraphDir
                   << "/" << kSource;
  }
  static bool Shows(PtyTerminal& terminal, int row, std::string_view start) {
    return terminal.RowText(row).rfind(start, 0) == 0;
  }
  static void Quit(PtyTerminal& terminal) {
    terminal.Send("\x1b");
    EXPECT_EQ(terminal.WaitExit(), 0);
    EXPECT_FALSE(terminal.AltScreen());
    EXPECT_TRUE(terminal.CursorVisible());
    EXPECT_EQ(terminal.MouseMode(), 0);
    EXPECT_TRUE(terminal.CanonicalMode());
  }
  IsolatedProgram program;
};

TEST_F(Viewer, ShowsARealSourceWithItsBarsAndColours) {
  PtyTerminal terminal(program.Open(kSource));
  ASSERT_TRUE(terminal.WaitForText("Zeilen"));
  terminal.Settle();
  const std::string status = terminal.RowText(0);
  EXPECT_EQ(status.rfind("PASCAL: graph.pp \u2502 ", 0), 0u) << status;
  EXPECT_NE(status.find("\u2502 114317 Bytes \u2502 4005 Zeilen \u2502"), std::string::npos) << status;
  EXPECT_EQ(status.substr(status.size() - 4), "  0%") << status;
  EXPECT_EQ(terminal.RowText(24),
            "1Hilfe  2Sich   3Sichtb 4Gro\u00df   5Farben 6TabW 8 7Suchen 8ASCII  9       10Quit");
  // A brace comment, a reserved word re-cased, an identifier.
  EXPECT_EQ(terminal.CellAt(0, 1).character, U'{');
  EXPECT_EQ(terminal.CellAt(0, 1).foreground, kLightGrey);
  EXPECT_EQ(terminal.CellAt(0, 1).background, kBlue);
  EXPECT_EQ(terminal.RowText(15), "UNIT Graph;");
  EXPECT_EQ(terminal.CellAt(0, 15).foreground, kYellow);
  EXPECT_EQ(terminal.CellAt(5, 15).foreground, kLightCyan);
  EXPECT_EQ(terminal.CellAt(5, 15).background, kBlue);
  // The status bar in black on cyan, the key numbers light grey on black.
  EXPECT_EQ(terminal.CellAt(0, 0).foreground, kBlack);
  EXPECT_EQ(terminal.CellAt(0, 0).background, kCyan);
  EXPECT_EQ(terminal.CellAt(0, 24).foreground, kLightGrey);
  EXPECT_EQ(terminal.CellAt(0, 24).background, kBlack);
  Quit(terminal);
}

TEST_F(Viewer, ScrollsByLinePageEndsAndColumns) {
  PtyTerminal terminal(program.Open(kSource));
  ASSERT_TRUE(terminal.WaitForText("Zeilen"));
  terminal.Send("\x1b[B");  // Down
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, 1, "    This file is part"); }));
  terminal.Send("\x1b[6~");  // PgDn: line 23 on top
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, 1, "  m640x480x16 "); }));
  terminal.Send("\x1b[F");  // End: the last line on the last text row
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(22) == "END." && terminal.RowText(23).empty(); }));
  // Line feeds alone count as the one byte they are: the end is the size.
  EXPECT_EQ(terminal.RowText(0).substr(terminal.RowText(0).size() - 4), "100%");
  terminal.Send("\x1b[H");  // Home
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, 1, "{"); }));
  terminal.Send("\x1b[1;5C");                                                 // Ctrl-Right: eight columns
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, 15, "ph;"); }));  // "UNIT Graph;" from cell 9
  Quit(terminal);
}

TEST_F(Viewer, OneLineDownIsATerminalScrollPlusOneLineNotARepaint) {
  PtyTerminal terminal(program.Open(kSource));
  ASSERT_TRUE(terminal.WaitForText("Zeilen"));
  terminal.Settle(300ms);
  const std::size_t before = terminal.Output().size();
  terminal.Send("\x1b[B");
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, 23, "  m640x480x16 "); }));
  terminal.Settle(300ms);
  const std::string down = terminal.Output().substr(before);
  const std::size_t downBytes = down.size();
  // A scroll region or a scroll sequence, and far fewer bytes than the
  // 23 text rows would take.
  EXPECT_TRUE(down.find("\x1b[2;24r") != std::string::npos || down.find('S') != std::string::npos) << down;
  EXPECT_LT(downBytes, 400u) << down;
  std::printf("bytes written for one Down: %zu\n", downBytes);

  const std::size_t beforePage = terminal.Output().size();
  terminal.Send("\x1b[6~");
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, 1, "  m640x480x16 "); }));
  terminal.Settle(300ms);
  std::printf("bytes written for one PgDn: %zu\n", terminal.Output().size() - beforePage);
  Quit(terminal);
}

TEST_F(Viewer, ThePointerInTheTopRightCornerStartsTheStarsAndAMoveBringsTheScreenBack) {
  PtyTerminal terminal(program.Open(kSource));
  ASSERT_TRUE(terminal.WaitForText("Zeilen"));
  terminal.Settle();
  const std::string screen = terminal.ScreenText();
  terminal.SendMouseMove(79, 0);
  // Page 1 is shown: cleared to black, then stars.
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(0).find("PASCAL") == std::string::npos; }, 5s));
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("\u00b7") != std::string::npos; }, 5s));
  EXPECT_EQ(terminal.RowText(24).find("Hilfe"), std::string::npos);
  terminal.SendMouseMove(40, 12);
  ASSERT_TRUE(terminal.WaitForText("Zeilen", 5s));
  terminal.Settle();
  EXPECT_EQ(terminal.ScreenText(), screen);
  Quit(terminal);
}

TEST_F(Viewer, SearchesForAWordAndHighlightsTheMatchOnTop) {
  PtyTerminal terminal(program.Open(kSource));
  ASSERT_TRUE(terminal.WaitForText("Zeilen"));
  terminal.Send("\x1b[18~");  // F7
  ASSERT_TRUE(terminal.WaitForText("Suche nach der Zeichenkette:"));
  terminal.Send("VESAH\r");
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, 1, "{$i vesah.inc}"); }));
  for (int column = 4; column < 9; ++column) {
    EXPECT_EQ(terminal.CellAt(column, 1).background, kCyan) << column;
    EXPECT_EQ(terminal.CellAt(column, 1).foreground, kBlack) << column;
  }
  EXPECT_EQ(terminal.CellAt(3, 1).background, kBlue);
  // The next move takes the highlight away.
  terminal.Send("\x1b[B");
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.CellAt(4, 1).background == kBlue; }));
  Quit(terminal);
}

TEST_F(Viewer, CtrlNNumbersTheLinesWhileScrollingSidewaysAndTakesThemAway) {
  PtyTerminal terminal(program.Open(kSource));
  ASSERT_TRUE(terminal.WaitForText("Zeilen"));
  terminal.Send("\x1b[1;5C");  // Ctrl-Right: "UNIT Graph;" from cell 9
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, 15, "ph;"); }));
  terminal.Send("\x0e");  // Ctrl-N: 4005 lines, four digits and a blank
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, 15, "  15 ph;"); })) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(1).substr(0, 4), "   1");
  EXPECT_EQ(terminal.CellAt(3, 15).foreground, kLightGrey);
  EXPECT_EQ(terminal.CellAt(4, 15).background, kBlack);
  EXPECT_EQ(terminal.CellAt(5, 15).background, kBlue);
  terminal.Send("\x1b[C");  // Right: one more cell, the numbers stay
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, 15, "  15 h;"); })) << terminal.ScreenText();
  terminal.Send("\x1b[B");  // Down: the rows scroll with their numbers
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, 14, "  15 h;"); })) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(1).substr(0, 4), "   2");
  EXPECT_EQ(terminal.RowText(23).substr(0, 4), "  24");
  terminal.Send("\x0e");  // Ctrl-N again: the same view without them
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, 14, "h;"); })) << terminal.ScreenText();
  Quit(terminal);
}

TEST_F(Viewer, HelpShowsTheKeysUntilAKey) {
  PtyTerminal terminal(program.Open(kSource));
  ASSERT_TRUE(terminal.WaitForText("Zeilen"));
  // In each character set the box's own lines are the same: the F8 line in
  // full between the box's frames, trailing blanks included, with the arrow.
  const std::string f8Line = "Schnell rechts        ^\u2192             F8  ASCII/ANSI Modus     ";
  for (const char* charSet : {"ASCII ", "ANSI  ", "UTF-8 "}) {
    ASSERT_TRUE(terminal.WaitFor([&] {
      return terminal.RowText(24).find(std::string("8") + charSet) != std::string::npos;
    })) << charSet;
    terminal.Send("\x1bOP");  // F1
    ASSERT_TRUE(terminal.WaitForText("Der Quelltext-Spiegel, Version 1.5"));
    EXPECT_EQ(terminal.RowText(17), "     \u2551   " + f8Line + "  \u2551") << charSet;
    EXPECT_NE(terminal.ScreenText().find("Dateiende      End  o.^PgDn          F7  Suchen"), std::string::npos);
    terminal.Send("x");
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("Version 1.5") == std::string::npos; }));
    EXPECT_EQ(terminal.RowText(15), "UNIT Graph;");
    terminal.Send("\x1b[19~");  // F8: the next character set
  }
  Quit(terminal);
}

TEST_F(Viewer, TheColourDialogChangesColoursByKeysAndByMouse) {
  PtyTerminal terminal(program.Open(kSource));
  ASSERT_TRUE(terminal.WaitForText("Zeilen"));
  terminal.Send("\x1b[15~");  // F5
  ASSERT_TRUE(terminal.WaitForText("Farben \u00e4ndern"));
  terminal.Send("\r");  // "Reservierte Wörter"
  ASSERT_TRUE(terminal.WaitForText("Dunkles T\u00fcrkis"));
  terminal.Send("\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A\r");  // from "Gelb" up to "Rot"
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.CellAt(0, 15).foreground == kLightRed; }));
  // The category list is back; "Bezeichner" and then "Weiß" by the mouse.
  ASSERT_TRUE(terminal.WaitForText("Farben \u00e4ndern"));
  terminal.SendMouse(0, 31, 8, true);
  terminal.SendMouse(0, 31, 8, false);
  ASSERT_TRUE(terminal.WaitForText("Dunkles T\u00fcrkis"));
  terminal.SendMouse(0, 32, 10, true);
  terminal.SendMouse(0, 32, 10, false);
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.CellAt(5, 15).foreground == kWhite; }));
  terminal.Send("\x1b");  // leaves the category list
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("Farben \u00e4ndern") == std::string::npos; }));
  EXPECT_EQ(terminal.CellAt(0, 15).foreground, kLightRed);
  Quit(terminal);
}

TEST_F(Viewer, SavedSettingsComeBackAtTheNextStart) {
  {
    PtyTerminal terminal(program.Open(kSource));
    ASSERT_TRUE(terminal.WaitForText("Zeilen"));
    terminal.Send("\x1bOS");  // F4: lower case
    ASSERT_TRUE(terminal.WaitForText("4Klein"));
    terminal.Send("\x1bOQ");  // F2
    ASSERT_TRUE(terminal.WaitForText("Konfiguration sichern"));
    EXPECT_NE(terminal.ScreenText().find(program.Path("SPIEGEL.CFG")), std::string::npos);
    terminal.Send("\r");
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("Konfiguration") == std::string::npos; }));
    Quit(terminal);
  }
  std::ifstream saved(program.Path("SPIEGEL.CFG"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(bytes[0], 1);
  PtyTerminal again(program.Open(kSource));
  ASSERT_TRUE(again.WaitForText("4Klein"));
  EXPECT_EQ(again.RowText(15), "unit Graph;");
  Quit(again);
}

}  // namespace
}  // namespace spiegel::e2e
