/*
 * Checks the mouse, coordinate and video services against a scripted PC, which records the driver
 * and BIOS calls they make. Detection decides whether the viewer has a mouse, and without one the
 * operations leave the driver alone. The click tests queue a press and a release, let MouseRefresh
 * bring the mouse state up to date, and then call TrackButtonRow, which follows the button to its
 * release and returns a button number, 0 for none or 255 for a release elsewhere.
 */
#include "console/mouse_services.h"

#include <gtest/gtest.h>

#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::MouseCall;
using platform::ScriptedPc;
using testing::ViewerOnPc;

struct Detect : ::testing::Test {
  ScriptedPc pc{50};
  Viewer viewer{pc};
  // Kept apart from construction so that a test can first take away the vector, the driver or the
  // buttons.
  void Run() {
    viewer.console.Init();
    MouseDetect(viewer.io);
  }
};

TEST_F(Detect, ResetsSetsTheVerticalRangeAndClearsBothCounters) {
  Run();
  EXPECT_EQ(viewer.mouse.present, 2);
  // The calls must come in this order: the reset, the vertical range, then the press and release
  // counters of button 0. With 50 rows of 8 pixels, the range ends at 49 * 8 = 392, the start of
  // the last row.
  const std::vector<MouseCall> expected{{0x0000}, {0x0008, 0, 0, 49 * 8}, {0x0005, 0}, {0x0006, 0}};
  EXPECT_EQ(pc.MouseCalls(), expected);
}

// An interrupt through an empty vector would jump to no handler, so even the reset call must not
// be made.
TEST_F(Detect, NoVectorMeansNoMouseAndNoDriverCall) {
  pc.RemoveMouseVector();
  Run();
  EXPECT_EQ(viewer.mouse.present, 0);
  EXPECT_TRUE(pc.MouseCalls().empty());
}

// Here the vector exists, so the reset is tried once; without an answer, the range and counter
// calls must not follow.
TEST_F(Detect, ADriverThatDoesNotAnswerTheResetMeansNoMouse) {
  pc.RemoveMouseDriver();
  Run();
  EXPECT_EQ(viewer.mouse.present, 0);
  EXPECT_EQ(pc.MouseCalls(), (std::vector<MouseCall>{{0x0000}}));
}

TEST_F(Detect, ADriverWithNoButtonsMeansNoMouse) {
  pc.SetMouseButtons(0);
  Run();
  EXPECT_EQ(viewer.mouse.present, 0);
}

TEST(MouseWithout, EveryOperationIsSkipped) {
  ViewerOnPc on(25, false);
  Viewer& viewer = on.viewer;
  // A nonzero mark: MouseRefresh must leave the old position as it is, not clear it.
  viewer.mouse.column = 7;
  MouseShow(viewer.io);
  MouseHide(viewer.io);
  MouseRefresh(viewer.io);
  SetMousePointer(viewer.io, kPressedPointer);
  const ButtonEvents presses = MousePresses(viewer.io);
  const ButtonEvents releases = MouseReleases(viewer.io);
  EXPECT_EQ(presses.count + presses.column + presses.row, 0);
  EXPECT_EQ(releases.count + releases.column + releases.row, 0);
  EXPECT_EQ(viewer.mouse.column, 7);
  EXPECT_EQ(TrackButtonRow(viewer.io, 0, 25, 8, 10), 0);
  EXPECT_TRUE(on.pc.MouseCalls().empty());
}

TEST(MouseRefreshing, TakesCellsFromPixelsAndOnlyTheTwoButtonBits) {
  ViewerOnPc on;
  on.pc.RightPress(12, 7);
  MouseRefresh(on.viewer.io);
  EXPECT_EQ(on.viewer.mouse.column, 12);
  EXPECT_EQ(on.viewer.mouse.row, 7);
  EXPECT_EQ(on.viewer.mouse.buttons, 2);
}

// The result is column - left + 1 in 16 unsigned bits. Column 26 gives 1, while column 3 gives 3 -
// 26 + 1 = -22, stored as 65514. The bound 65456 is 65536 - 80, so on an 80-column screen a
// wrapped column can't be taken for a real one.
TEST(Coordinates, ToWindowCoordsWrapsLeftOfAndAboveTheWindow) {
  const TextWindow box{26, 8, 52, 15};
  std::uint16_t column = 26;
  std::uint16_t row = 9;
  ToWindowCoords(box, column, row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 2);
  column = 3;
  row = 0;
  ToWindowCoords(box, column, row);
  EXPECT_EQ(column, 65536 - 22);
  EXPECT_EQ(row, 65536 - 7);
  EXPECT_GE(column, 65456);
}

// The right edge, column 52, still belongs to the window, but the bottom row doesn't: it holds the
// box's shadow, so row 14 is the last one inside.
TEST(Coordinates, InWindowTreatsTheBottomRowAsOutside) {
  const TextWindow box{26, 8, 52, 15};
  EXPECT_TRUE(InWindow(box, 26, 8));
  EXPECT_TRUE(InWindow(box, 52, 14));
  for (std::uint16_t column = 26; column <= 52; ++column) EXPECT_FALSE(InWindow(box, column, 15));
  EXPECT_FALSE(InWindow(box, 25, 10));
  EXPECT_FALSE(InWindow(box, 53, 10));
  EXPECT_FALSE(InWindow(box, 30, 7));
}

TEST(VideoServices, CursorShapesPageAndVgaUseTheirBiosValues) {
  ViewerOnPc on;
  CursorOff(on.viewer.io);
  CursorOn(on.viewer.io);
  EXPECT_EQ(on.pc.CursorShapeCalls(), (std::vector<std::uint16_t>{0x2020, 0x0607}));
  EXPECT_EQ(on.pc.AlternateSelectCalls(), (std::vector<std::uint8_t>{0x34}));
  SelectPage(on.viewer.io, 1);
  EXPECT_EQ(on.pc.ActivePage(), 1);
  DetectVga(on.viewer.io);
  EXPECT_EQ(on.viewer.vgaPresent, VgaPresence::Present);
  // The second detection must overwrite the Present left by the first.
  on.pc.SetVgaPresent(false);
  DetectVga(on.viewer.io);
  EXPECT_EQ(on.viewer.vgaPresent, VgaPresence::Absent);
}

TEST(VideoServices, CountryFormatReadsTheFourFieldsOrKeepsZeros) {
  ViewerOnPc on;
  ReadCountryFormat(on.viewer.io);
  EXPECT_EQ(on.viewer.country.dateOrder(), 0);
  EXPECT_EQ(on.viewer.country.dateSep(), 0);
  // All other bytes stay zero, so a field read from a wrong offset shows up as 0.
  std::array<std::uint8_t, 34> info{};
  info[0x00] = 1;
  info[0x0B] = '.';
  info[0x0D] = ':';
  info[0x11] = 1;
  on.pc.SetCountryInfo(info);
  ReadCountryFormat(on.viewer.io);
  EXPECT_EQ(on.viewer.country.dateOrder(), 1);
  EXPECT_EQ(on.viewer.country.dateSep(), '.');
  EXPECT_EQ(on.viewer.country.timeSep(), ':');
  EXPECT_EQ(on.viewer.country.timeFormat(), 1);
}

// The key bar: first column 0, bottom row + 1, width 8, ten buttons.
struct KeyBarClicks : ::testing::Test, ViewerOnPc {
  std::uint8_t Track() { return TrackButtonRow(viewer.io, 0, 25, 8, 10); }
  std::uint8_t Click(int column) {
    pc.Press(column, 24);
    pc.Release(column, 24);
    MouseRefresh(viewer.io);
    return Track();
  }
};

// The results follow (column + 1) / 8 + 1 in whole numbers, as window columns count from 1. Column
// 6 gives 7 / 8 + 1 = 1 and column 7 gives 8 / 8 + 1 = 2, so the first button has only seven
// cells. Column 79 would give 11, past the ten buttons, and so 0.
TEST_F(KeyBarClicks, ColumnsMapToTheirButtonsAndTheLastCellToNone) {
  struct Case {
    int column;  // 0-based screen column
    std::uint8_t result;
  };
  for (const Case& c : {Case{0, 1}, {6, 1}, {7, 2}, {14, 2}, {15, 3}, {70, 9}, {71, 10}, {78, 10}, {79, 0}}) {
    EXPECT_EQ(Click(c.column), c.result) << "column " << c.column;
    pc.ClearMouseCalls();
  }
}

// Column 16 is button 3 and column 24 is button 4. The 255 tells a press that was dragged off its
// button from one that met no button.
TEST_F(KeyBarClicks, ReleasedOnAnotherButtonGives255) {
  pc.Press(16, 24);
  pc.Release(24, 24);
  MouseRefresh(viewer.io);
  EXPECT_EQ(Track(), 255);
}

TEST_F(KeyBarClicks, MovingAwayAndBackBeforeTheReleaseGivesTheButton) {
  std::vector<std::uint16_t> masks;
  pc.Press(16, 24);
  // Staying on the button must not set the pointer again; otherwise the list of masks below would
  // grow.
  pc.MouseMove(16, 24);  // held still for a moment
  pc.MouseMove(40, 10);
  pc.MouseMove(17, 24);
  pc.Release(17, 24);
  MouseRefresh(viewer.io);
  EXPECT_EQ(Track(), 3);
  for (const MouseCall& call : pc.MouseCalls())
    if (call.ax == 0x000A) masks.push_back(call.dx);
  // Pressed on the button, normal away from it, pressed again, normal at the end.
  EXPECT_EQ(masks, (std::vector<std::uint16_t>{0x77FB, 0x7700, 0x77FB, 0x7700}));
}

TEST_F(KeyBarClicks, APressOnAnotherRowGivesNothingAndIsConsumed) {
  pc.Press(16, 23);
  pc.Release(16, 23);
  MouseRefresh(viewer.io);
  EXPECT_EQ(Track(), 0);
  // The press has been taken from the driver's counter, so a later query can't act on it a second
  // time.
  EXPECT_EQ(MousePresses(viewer.io).count, 0);
}

TEST_F(KeyBarClicks, AReleaseFromBeforeTheCallIsForgotten) {
  pc.Press(16, 24);
  MouseRefresh(viewer.io);
  // The driver holds an old release; the call must follow the new press.
  pc.Driver().Release(0);
  // Both calls go straight to the driver, so they have happened before Track starts. Taking the
  // old release at column 16 would give button 3; the real one at column 30 falls on button 4,
  // hence 255.
  pc.Driver().Press(0);
  pc.Release(30, 24);
  EXPECT_EQ(Track(), 255);
}

TEST(ButtonRows, APressLeftOfTheFirstColumnFallsOnNoButton) {
  ViewerOnPc on;
  // An OK field of one button starting at column 19 of a window at 18.
  on.viewer.console.window = TextWindow{18, 8, 62, 16};
  // Screen column 30 is window column 13, six left of the first button. Dividing -6 by 8 truncates
  // to 0, which would pass for button 1 without a check of its own.
  on.pc.Press(30, 14);
  on.pc.Release(30, 14);
  MouseRefresh(on.viewer.io);
  EXPECT_EQ(TrackButtonRow(on.viewer.io, 19, 7, 8, 1), 0);
  // Columns 36 and 43 are window columns 19 and 26, the first and last of the button's eight
  // cells.
  on.pc.Press(36, 14);
  on.pc.Release(43, 14);
  MouseRefresh(on.viewer.io);
  EXPECT_EQ(TrackButtonRow(on.viewer.io, 19, 7, 8, 1), 1);
}

}  // namespace
}  // namespace spiegel
