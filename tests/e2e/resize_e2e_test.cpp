// The real program in a pseudo-terminal whose size changes while it runs.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

// Changes the size of the pseudo-terminal under the running program and checks that the view keeps
// its top line and fits its bars and text to the new height. Numbered source lines make the scroll
// position readable from the screen, and one layout check, given the height and the expected top
// line, serves nearly every step. Sizes are passed to the terminal as rows, then columns, but
// cells and mouse positions as column, then row.
constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kPgDn = "\x1b[6~";

// "program Lang;", then line k reads "  WriteLn('Zeile k');", 200 lines in
// all, in a directory of its own.
struct LongFile : TempDirectory {
  // The base class is built first, so the directory exists when the initializer of path writes the
  // file. The 198 numbered lines with the first line and the end make 200.
  LongFile() : TempDirectory("resize"), path(Write("lang.pas", NumberedSource("Lang", 198))) {}
  std::string path;
};

bool Shows(const PtyTerminal& terminal, int row, const std::string& text) {
  return terminal.RowText(row).find(text) != std::string::npos;
}

// What line `line` shows (the keyword in the case style of the start).
std::string Zeile(int line) { return line == 0 ? "PROGRAM Lang;" : "'Zeile " + std::to_string(line) + "'"; }

// Status bar on the first row, key bar on the last, and the text rows in
// between from `top`.
bool ShowsLayout(const PtyTerminal& terminal, int rows, int top) {
  return Shows(terminal, 0, "lang.pas") && terminal.RowText(rows - 1).rfind("1Hilfe", 0) == 0 &&
         Shows(terminal, rows - 1, "10Quit") && Shows(terminal, 1, Zeile(top)) &&
         Shows(terminal, rows - 2, Zeile(top + rows - 3));
}

TEST(Resize, FromHundredByFortyToEightyByTwentyFiveAndBackKeepsTheTopLineAndBothBars) {
  LongFile file;
  PtyTerminal terminal(SpawnOptions::Program({file.path}).Size(40, 100));
  ASSERT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, 40, 0); })) << terminal.ScreenText();
  for (int i = 0; i < 5; ++i) terminal.Send(kDown);
  ASSERT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, 40, 5); })) << terminal.ScreenText();
  // From the last blank of the status bar to its end: the percentage.
  const std::string percentAtForty = terminal.RowText(0).substr(terminal.RowText(0).rfind(' '));

  terminal.Resize(25, 80);
  EXPECT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, 25, 5); })) << terminal.ScreenText();
  EXPECT_NE(terminal.RowText(0).substr(terminal.RowText(0).rfind(' ')), percentAtForty)
      << "the figure is the new last text row's";
  // A page is now the new height's.
  terminal.Send(kPgDn);
  // A page is the text rows less one line of overlap: 25 rows hold 23 of text, so the top moves by
  // 22, from 5 to 27.
  EXPECT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, 25, 27); })) << terminal.ScreenText();

  terminal.Resize(40, 100);
  EXPECT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, 40, 27); })) << terminal.ScreenText();
  EXPECT_TRUE(Shows(terminal, 24, Zeile(50))) << "the old key bar's row is text again";
  terminal.Send(kPgDn);
  // 40 rows hold 38 of text, so this page moves the top by 37, from 27 to 64.
  EXPECT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, 40, 64); })) << terminal.ScreenText();
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
}

TEST(Resize, BelowEightyByTwentyFourANoticeShowsAndTheViewerGoesOnWhenLargeEnough) {
  // The pairs are columns and rows: one column too narrow, one row too low, and too small both
  // ways. Each round starts a program of its own.
  for (const auto& [columns, rows] : {std::pair{79, 30}, std::pair{100, 23}, std::pair{40, 10}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    LongFile file;
    PtyTerminal terminal(SpawnOptions::Program({file.path}));
    ASSERT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, 25, 0); })) << terminal.ScreenText();

    terminal.Resize(rows, columns);
    EXPECT_TRUE(terminal.WaitForText("Fenster zu klein")) << terminal.ScreenText();
    EXPECT_TRUE(terminal.WaitForText("80 x 24")) << terminal.ScreenText();
    EXPECT_EQ(terminal.ScreenText().find("lang.pas"), std::string::npos) << "no cut screen";
    // Keys still reach the viewer meanwhile.
    terminal.Send(kDown);
    terminal.Settle(100ms);
    EXPECT_TRUE(terminal.Running());

    terminal.Resize(25, 80);
    EXPECT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, 25, 1); })) << terminal.ScreenText();
    EXPECT_EQ(terminal.ScreenText().find("Fenster zu klein"), std::string::npos) << terminal.ScreenText();
    terminal.Send("\x1b");
    EXPECT_EQ(terminal.WaitExit(), 0);
  }
}

// Right of the 80 columns a wider terminal stays blank in its own default
// colours: the first cell that does not, or an empty string.
std::string RightOfTheScreen(const PtyTerminal& terminal, int rows, int columns) {
  for (int row = 0; row < rows; ++row)
    for (int column = 80; column < columns; ++column) {
      const ShownCell cell = terminal.CellAt(column, row);
      // A character of 0 is an empty cell, and a background of -1 the terminal's default. The
      // foreground is not compared, as a blank does not show it.
      if ((cell.character != U' ' && cell.character != 0) || cell.background != -1)
        return "row " + std::to_string(row) + " column " + std::to_string(column) + " on " +
               std::to_string(cell.background);
    }
  return "";
}

TEST(Resize, AWiderTerminalStaysBlankInItsDefaultColoursRightOfTheScreen) {
  LongFile file;
  // Not const, because the lambda below holds both by reference: the new values set before the
  // later resize also hold for the checks after it.
  int rows = 30;
  int columns = 120;
  PtyTerminal terminal(SpawnOptions::Program({file.path}).Size(rows, columns));
  const auto expectBlankRight = [&](const char* after) {
    terminal.Settle();
    EXPECT_EQ(RightOfTheScreen(terminal, rows, columns), "") << after << "\n" << terminal.ScreenText();
  };
  ASSERT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, rows, 0); })) << terminal.ScreenText();
  expectBlankRight("the start");
  for (int i = 0; i < 5; ++i) terminal.Send(kDown);
  ASSERT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, rows, 5); })) << terminal.ScreenText();
  expectBlankRight("scrolls up");
  terminal.Send("\x1b[A\x1b[A");
  ASSERT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, rows, 3); })) << terminal.ScreenText();
  expectBlankRight("scrolls down");
  terminal.Send(kPgDn);
  // 30 rows hold 28 of text, so the page moves the top by 27, from 3 to 30.
  ASSERT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, rows, 30); })) << terminal.ScreenText();
  expectBlankRight("a page");

  terminal.Send("\x1bOP");  // F1
  ASSERT_TRUE(terminal.WaitForText("Version 1.5")) << terminal.ScreenText();
  expectBlankRight("the help");
  terminal.Send("\x1b");
  ASSERT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, rows, 30); })) << terminal.ScreenText();
  expectBlankRight("the help closed");
  terminal.Send("\x1b[18~");  // F7: a box with a shadow
  ASSERT_TRUE(terminal.WaitForText("Suche nach der Zeichenkette")) << terminal.ScreenText();
  expectBlankRight("the search box");
  // Closes the search box. No wait is needed here: the layout awaited after the resize includes
  // that of the viewer.
  terminal.Send("\x1b");

  rows = 34;
  columns = 132;
  terminal.Resize(rows, columns);
  ASSERT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, rows, 30); })) << terminal.ScreenText();
  expectBlankRight("a resize");

  // Column 79 is the last of the 80-column screen, not of the terminal, which is 132 wide here.
  terminal.SendMouseMove(79, 0);  // the corner that starts the screen saver
  // Background 0 is a colour the program has set, unlike the -1 of a cell left in the default, so
  // an empty row alone does not pass for the screen saver.
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(0).empty() && terminal.CellAt(0, 0).background == 0; }))
      << terminal.ScreenText();
  expectBlankRight("the screen saver");
  // Moving the mouse off the corner brings the text back, with the top line still 30.
  terminal.SendMouseMove(40, 12);
  ASSERT_TRUE(terminal.WaitFor([&] { return ShowsLayout(terminal, rows, 30); })) << terminal.ScreenText();
  expectBlankRight("the text back");
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
}

}  // namespace
}  // namespace spiegel::e2e
