/*
 * Drives the viewport's refresh against a scripted PC and reads the outcome from video memory,
 * scroll notices, status port reads and mouse calls. A test sets the wanted position in the
 * viewport and refreshes; the refresh clamps it, then scrolls or redraws depending on the position
 * drawn last. That last position persists between refreshes, so the order of the calls within a
 * test decides which path runs. File lines go to rows 1 to 23, between the status row 0 and the
 * key row 24.
 */
#include "display/viewport.h"

#include <gtest/gtest.h>

#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::NumberedLines;
using testing::ViewerWithFile;

// On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct Viewport100 : ::testing::Test, ViewerWithFile {
  // The last line has no line end, so the file has exactly 100 lines, 0 to 99, with no empty one
  // after them.
  Viewport100() : ViewerWithFile(NumberedLines(99) + "line 99") {}
  // Leaving out columnOffset sets it back to 0 rather than keeping the previous one.
  void Show(int topLine, int columnOffset = 0) {
    viewer.viewport.topLine = static_cast<std::int16_t>(topLine);
    viewer.viewport.columnOffset = static_cast<std::int16_t>(columnOffset);
    RefreshText(viewer.display);
  }
  std::string Row(int row) const { return Trimmed(pc.RowText(row)); }
};

// The last page starts at 100 lines - 23 rows = 77.
TEST_F(Viewport100, ClampsTopLineAndColumnOffset) {
  struct Case {
    int topLine, columnOffset, clampedTop, clampedOffset;
  };
  for (const Case& c : {Case{-5, -2, 0, 0}, {77, 96, 77, 96}, {78, 98, 77, 96}, {16380, 200, 77, 96}, {5, 3, 5, 3}}) {
    Show(c.topLine, c.columnOffset);
    EXPECT_EQ(viewer.viewport.topLine, c.clampedTop) << c.topLine;
    EXPECT_EQ(viewer.viewport.columnOffset, c.clampedOffset) << c.columnOffset;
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

  // The first mark has moved to row 9, so row 10 needs a new one to show the scroll down to row
  // 11.
  pc.SetCell(40, 10, '*', 0x4F);
  Show(5);
  EXPECT_EQ(pc.ScrollNotices(), scrolls + 2);
  EXPECT_EQ(pc.Char(40, 11), '*');
  EXPECT_EQ(Row(1), "line 5");
  EXPECT_EQ(Row(23), "line 27");
  EXPECT_EQ(pc.RowText(24), keys);
}

// The request differs from the drawn top by one line, but clamping 78 gives 77 again, so there is
// nothing to scroll.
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
  // Without this the step from 5 to 6 would scroll and carry the mark to row 9, hence the check of
  // both rows.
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
  reads = pc.StatusPortReads();
  Show(7);
  EXPECT_EQ(pc.StatusPortReads(), reads);
  // The text still moves without the wait: 7 + 22 = 29.
  EXPECT_EQ(Row(23), "line 29");
}

TEST_F(Viewport100, LeavesTheBlankColourAndTheWindowAsItFoundThem) {
  const TextWindow window = viewer.console.window;
  Show(6);
  EXPECT_EQ(viewer.console.attribute, viewer.colours[ColourRole::Blank]);
  // Mouse function 1 shows the pointer, so it must be the last call.
  EXPECT_EQ(viewer.console.window, window);
  // The pointer is hidden for the whole refresh.
  EXPECT_EQ(pc.MouseCalls().back().ax, 0x0001);
}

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
  // A row is 80 cells of 2 bytes, so row 3 starts at byte 480.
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

}  // namespace
}  // namespace spiegel
