/*
 * Tests how a refresh turns the viewer's top line and column offset into screen cells. Each test
 * sets a position, calls `RefreshText`, then reads the characters and attributes back from the
 * emulated PC, where the text takes rows 1 to 23 between the fixed rows 0 and 24. A marked cell
 * and the count of scroll notices tell a scroll from a full redraw. Since that choice depends on
 * the position drawn last, the order of the `Show` calls within a test matters. The later tests
 * repeat the checks with a gutter of line numbers, which narrows the text.
 */
#include "display/viewport.h"

#include <gtest/gtest.h>

#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::NumberedLines;
using testing::ViewerWithFile;

// For a row of blanks alone the search returns `npos`; adding 1 wraps it to 0, so the whole text
// is erased and the result is empty.
std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct Viewport100 : ::testing::Test, ViewerWithFile {
  Viewport100() : ViewerWithFile(NumberedLines(99) + "line 99") {}
  void Show(int topLine, int columnOffset = 0) {
    viewer.viewport.topLine = static_cast<std::int16_t>(topLine);
    viewer.viewport.columnOffset = static_cast<std::int16_t>(columnOffset);
    RefreshText(viewer.display);
  }
  std::string Row(int row) const { return Trimmed(pc.RowText(row)); }
};

// The column offset counts bytes, two to a cell, so its limit is 2 * (128 - 80) = 96. An odd
// offset within the limits, such as 3, is kept and not rounded to a whole cell.
TEST_F(Viewport100, ClampsTopLineAndColumnOffset) {
  struct Case {
    int topLine, columnOffset, clampedTop, clampedOffset;
  };
  for (const Case& c : {Case{-5, -2, 0, 0}, {77, 96, 77, 96}, {78, 98, 77, 96}, {16380, 200, 77, 96}, {5, 3, 5, 3}}) {
    Show(c.topLine, c.columnOffset);
    EXPECT_EQ(viewer.viewport.topLine, c.clampedTop) << c.topLine;
    EXPECT_EQ(viewer.viewport.columnOffset, c.clampedOffset) << c.columnOffset;
    // The drawn position has to record the clamped values, not the requested ones, because the
    // next refresh compares against it to decide between a scroll and a redraw.
    EXPECT_EQ(viewer.viewport.drawnTopLine, c.clampedTop);
    EXPECT_EQ(viewer.viewport.drawnColumnOffset, c.clampedOffset);
  }
  Show(16380);
  EXPECT_EQ(Row(1), "line 77");
  EXPECT_EQ(Row(23), "line 99");
}

TEST_F(Viewport100, OneLineDownScrollsTheTextRowsAndDrawsOnlyTheNewLine) {
  Show(5);
  const std::string status = pc.RowText(0);
  const std::string keys = pc.RowText(24);
  // Mark a row: a scroll moves the mark, a redraw would remove it.
  pc.SetCell(40, 10, '*', 0x4F);
  const int scrolls = pc.ScrollNotices();
  Show(6);
  EXPECT_EQ(pc.ScrollNotices(), scrolls + 1);
  EXPECT_EQ(pc.Char(40, 9), '*');
  EXPECT_EQ(Row(23), "line 28");
  EXPECT_EQ(Row(1), "line 6");
  EXPECT_EQ(pc.RowText(0), status);
  EXPECT_EQ(pc.RowText(24), keys);

  // The first mark now stands in row 9, so row 10 is marked again; scrolling down takes this one
  // to row 11.
  pc.SetCell(40, 10, '*', 0x4F);
  Show(5);
  EXPECT_EQ(pc.ScrollNotices(), scrolls + 2);
  EXPECT_EQ(pc.Char(40, 11), '*');
  EXPECT_EQ(Row(1), "line 5");
  EXPECT_EQ(Row(23), "line 27");
  EXPECT_EQ(pc.RowText(24), keys);
}

// The request for 78 looks like a move by one line, but the clamp brings it back to 77, the line
// already drawn. Scrolling here would shift rows that are in the right place, so the mark must
// vanish by a redraw without a scroll notice.
TEST_F(Viewport100, AMoveTheClampUndoesRedrawsEveryRow) {
  Show(77);
  pc.SetCell(40, 10, '*', 0x4F);
  const int scrolls = pc.ScrollNotices();
  Show(78);
  EXPECT_EQ(pc.ScrollNotices(), scrolls);
  EXPECT_EQ(pc.Char(40, 10), ' ');
}

TEST_F(Viewport100, AForcedRedrawDrawsEveryRowEvenForAOneLineMove) {
  Show(5);
  pc.SetCell(40, 10, '*', 0x4F);
  // The top line still differs by one, so this value alone must rule out the scroll. Both row 9
  // and row 10 are checked, as a scroll would have left the mark in row 9.
  viewer.viewport.drawnColumnOffset = kForceRedraw;
  Show(6);
  EXPECT_EQ(pc.Char(40, 9), ' ');
  EXPECT_EQ(pc.Char(40, 10), ' ');
}

TEST_F(Viewport100, ScrollsWaitForTheRetraceOnlyOnAVga) {
  Show(5);
  int reads = pc.StatusPortReads();
  Show(6);
  EXPECT_GT(pc.StatusPortReads(), reads);
  viewer.vgaPresent = VgaPresence::Absent;
  // Taken again because the scroll before has raised the count; from here on it must stand still.
  reads = pc.StatusPortReads();
  Show(7);
  EXPECT_EQ(pc.StatusPortReads(), reads);
  EXPECT_EQ(Row(23), "line 29");
}

TEST_F(Viewport100, LeavesTheBlankColourAndTheWindowAsItFoundThem) {
  const TextWindow window = viewer.console.window;
  Show(6);
  EXPECT_EQ(viewer.console.attribute, viewer.colours[ColourRole::Blank]);
  EXPECT_EQ(viewer.console.window, window);
  // The pointer is hidden for the whole refresh.
  EXPECT_EQ(pc.MouseCalls().back().ax, 0x0001);
}

// Ten lines fit on one page, so the top line is clamped to 0 and not to the negative 10 - 23. The
// lines fill rows 1 to 10, and the blanks start at row 11.
TEST(Viewport, AShortFileStartsOnTheFirstRowAndBlanksTheRest) {
  ViewerWithFile on(NumberedLines(9) + "line 9");
  on.viewer.viewport.topLine = 3;
  RefreshText(on.viewer.display);
  EXPECT_EQ(on.viewer.viewport.topLine, 0);
  for (int row = 11; row <= 23; ++row) {
    EXPECT_EQ(on.pc.RowText(row), std::string(80, ' '));
    EXPECT_EQ(on.pc.Attr(0, row), on.viewer.colours[ColourRole::Blank]);
    EXPECT_EQ(on.pc.Attr(79, row), on.viewer.colours[ColourRole::Blank]);
  }
}

TEST(Viewport, PutRowCellsCopiesWholeCellsAndBlanksTheRest) {
  ViewerWithFile on("x");
  const std::uint8_t cells[] = {'a', 0x1B, 'b', 0x1C, 'c'};  // the odd byte is no cell
  // The target is a byte offset into the screen: a row is 80 cells of two bytes, so row 3 starts
  // at 3 * 160.
  PutRowCells(on.viewer.display, 3 * 160, cells);
  EXPECT_EQ(Trimmed(on.pc.RowText(3)), "ab");
  EXPECT_EQ(on.pc.Attr(1, 3), 0x1C);
  EXPECT_EQ(on.pc.Attr(2, 3), on.viewer.colours[ColourRole::Blank]);
  EXPECT_EQ(on.pc.Attr(79, 3), on.viewer.colours[ColourRole::Blank]);
  // A ten-cell line scrolled by 20 bytes or more leaves the row blank.
  ViewerWithFile ten("abcdefghij");
  ten.viewer.viewport.columnOffset = 20;
  RefreshText(ten.viewer.display);
  EXPECT_EQ(ten.pc.RowText(1), std::string(80, ' '));
  ten.viewer.viewport.columnOffset = 0;
  RefreshText(ten.viewer.display);
  EXPECT_EQ(ten.pc.RowText(1).substr(0, 11), "abcdefghij ");
}

// --- The gutter of line numbers ---

// A file of exactly `count` lines, "line 0" and on after the first line
// given, shown with line numbers from the start, as the option shows them;
// without limits past the line limit.
struct WithNumbers : testing::ViewerOnPc {
  explicit WithNumbers(int count, const std::string& firstLine = "") {
    const int numbered = firstLine.empty() ? count : count - 1;
    const std::string bytes = (firstLine.empty() ? "" : firstLine + "\r\n") + NumberedLines(numbered - 1) + "line " +
                              std::to_string(numbered - 1);
    viewer.settings.lineNumbers = LineNumbers::Shown;
    viewer.document.noLimits = count > 16379;
    pc.AddFile(testing::kTestFile, bytes);
    StartWithFile(viewer);
  }
  void Show(std::int64_t topLine, std::int64_t columnOffset = 0) {
    viewer.viewport.topLine = topLine;
    viewer.viewport.columnOffset = columnOffset;
    RefreshText(viewer.display);
  }
  std::string Row(int row) const { return Trimmed(pc.RowText(row)); }
};

TEST(Gutter, NumbersEachRowRightAlignedInTheDigitsOfTheLineCountAndABlank) {
  struct Case {
    int count;
    int gutter;
    const char* first;  // row 1
    const char* last;   // the file's last line, at the end
  };
  for (const Case& c : {Case{9, 2, "1 line 0", "9 line 8"},
                        {10, 3, " 1 line 0", "10 line 9"},
                        {200, 4, "  1 line 0", "200 line 199"},
                        {10000, 6, "    1 line 0", "10000 line 9999"},
                        {100000, 7, "     1 line 0", "100000 line 99999"}}) {
    WithNumbers on(c.count);
    EXPECT_EQ(GutterWidth(on.viewer.display), c.gutter) << c.count;
    EXPECT_EQ(TextColumns(on.viewer.display), 80 - c.gutter) << c.count;
    EXPECT_EQ(on.Row(1), c.first) << c.count;
    const std::uint8_t number = on.viewer.colours[ColourRole::KeyNumber];
    for (int column = 0; column < c.gutter; ++column) EXPECT_EQ(on.pc.Attr(column, 1), number) << c.count;
    EXPECT_EQ(on.pc.Attr(c.gutter, 1), on.viewer.colours[ColourRole::Identifier]) << c.count;  // "line"
    EXPECT_EQ(on.pc.Attr(79, 1), on.viewer.colours[ColourRole::Blank]) << c.count;
    // Asking for a top line past the end leaves the last page after the clamp: 200 lines end in
    // row 23, whereas 9 lines all fit and end in row 9.
    on.Show(c.count);
    const int lastRow = std::min(c.count, 23);
    EXPECT_EQ(on.Row(lastRow), c.last) << c.count;
    if (lastRow < 23) {
      // Below the file the gutter stays a strip of its colour, blank.
      EXPECT_EQ(on.pc.RowText(lastRow + 1), std::string(80, ' ')) << c.count;
      EXPECT_EQ(on.pc.Attr(c.gutter - 1, lastRow + 1), number) << c.count;
      EXPECT_EQ(on.pc.Attr(c.gutter, lastRow + 1), on.viewer.colours[ColourRole::Blank]) << c.count;
    }
  }
}

TEST(Gutter, AOneLineMoveScrollsTheNumbersWithTheRowsAndNumbersTheNewRow) {
  WithNumbers on(200);
  on.Show(5);
  on.pc.SetCell(40, 10, '*', 0x4F);
  const int scrolls = on.pc.ScrollNotices();
  on.Show(6);
  EXPECT_EQ(on.pc.ScrollNotices(), scrolls + 1);
  EXPECT_EQ(on.pc.Char(40, 9), '*');
  EXPECT_EQ(on.Row(1), "  7 line 6");
  EXPECT_EQ(on.Row(23), " 29 line 28");
  EXPECT_EQ(on.pc.Attr(1, 23), on.viewer.colours[ColourRole::KeyNumber]);
  on.Show(5);
  EXPECT_EQ(on.pc.ScrollNotices(), scrolls + 2);
  EXPECT_EQ(on.Row(1), "  6 line 5");
  EXPECT_EQ(on.Row(23), " 28 line 27");
  // A gutter of another width than the one drawn leaves no row to keep:
  // the move redraws every row.
  on.viewer.settings.lineNumbers = LineNumbers::Hidden;
  on.pc.SetCell(40, 10, '*', 0x4F);
  on.Show(6);
  EXPECT_EQ(on.pc.ScrollNotices(), scrolls + 2);
  EXPECT_EQ(on.pc.Char(40, 9), ' ');
  EXPECT_EQ(on.Row(1), "line 6");
  EXPECT_EQ(on.Row(22), "line 27");
}

// A gutter of 4 leaves 76 text columns, so the limit grows to 2 * (128 - 76) = 104 bytes. That
// skips 52 cells: column 4 shows cell 53 and column 79 shows cell 128.
TEST(Gutter, TheColumnClampStillBringsCell128ToTheRightEdge) {
  // Line 0 holds 127 cells ending in "Z": at the furthest offset it ends
  // one cell left of the edge, where the blank cell 128 stands.
  const std::string longest = std::string(126, 'a') + "Z";
  struct Case {
    LineNumbers numbers;
    int gutter;
    std::int64_t most;
  };
  for (const Case& c : {Case{LineNumbers::Hidden, 0, 96}, {LineNumbers::Shown, 4, 104}}) {
    WithNumbers on(200, longest);
    on.viewer.settings.lineNumbers = c.numbers;
    on.Show(0, 10'000);
    EXPECT_EQ(on.viewer.viewport.columnOffset, c.most);
    EXPECT_EQ(on.viewer.viewport.columnOffset, 2 * (128 - (80 - c.gutter)));
    EXPECT_EQ(on.pc.Char(78, 1), 'Z');
    EXPECT_EQ(on.pc.Char(79, 1), ' ');
    EXPECT_EQ(on.pc.Char(c.gutter, 1), 'a');  // cell most / 2 + 1
    // Still within the limits: the offset below the clamp stays.
    on.Show(0, c.most - 2);
    // Two bytes less is one cell less, so the text moves right by one column and the "Z" of cell
    // 127 reaches column 79.
    EXPECT_EQ(on.viewer.viewport.columnOffset, c.most - 2);
    EXPECT_EQ(on.pc.Char(79, 1), 'Z');
  }
}

}  // namespace
}  // namespace spiegel
