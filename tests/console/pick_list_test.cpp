/*
 * Checks PickFromList, which moves a highlight bar over the rows of a list by keys and mouse, and
 * SetRowAttr, which recolours a run of cells. For the list, ListDialog draws the box and its rows,
 * a test queues the events with checkpoints between them, and Pick then runs through the script.
 * The bar is read back from the screen's attributes as a string with one mark per row, both during
 * and after the call. The index passed to Pick is the starting row and also receives the last row
 * the bar was on, even after a cancel. The SetRowAttr tests look at video memory directly.
 */
#include "console/pick_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/boxes.h"
#include "platform/key_codes.h"
#include "tests/viewer_fixture.h"

namespace spiegel {
namespace {

using platform::ScriptedPc;

// A 40 x 14 box on the 25-row screen covers window columns 19-59 and rows
// 5-19 (19 is the shadow row). The list has six rows of twelve cells from
// window column 6, row 4: absolute columns 24-35, rows 8-13.
constexpr int kListColumn = 6;
constexpr int kListRow = 4;
constexpr int kX0 = 19 + kListColumn - 1;
constexpr int kY0 = 5 + kListRow - 1;
constexpr std::int16_t kWidth = 12;
constexpr std::int16_t kCount = 6;
constexpr int kShadowRow = 19;

using key::kDown;
using key::kEnd;
using key::kEnter;
using key::kEsc;
using key::kHome;
using key::kUp;

struct ListDialog {
  explicit ListDialog(bool withMouse = true) : on(25, withMouse) {
    TextConsole& console = viewer.console;
    // The box is drawn in BoxText and the rows in ListText, so the attribute has to change between
    // OpenBox and the writing. Bar relies on this difference to notice recolouring beside the
    // list.
    console.attribute = viewer.colours[ColourRole::BoxText];
    OpenBox(viewer.io, 40, 14);
    console.attribute = viewer.colours[ColourRole::ListText];
    for (int i = 0; i < kCount; ++i) {
      console.SetCursor(kListColumn, kListRow + i);
      // Makes exactly the twelve cells of kWidth, as long as the row number has a single digit.
      console.Write(" colour " + std::to_string(i) + "   ");
    }
    // Pick passes a width and a count but no position; the list starts at this cursor, so it must
    // go back to the first row after the writing.
    console.SetCursor(kListColumn, kListRow);
  }
  bool Pick(std::int16_t& index) { return PickFromList(viewer.io, index, kWidth, kCount); }
  // One mark per list row: 'S' all in ListSelect, '.' all in ListText, '?'
  // mixed; '!' when a cell beside the row was recoloured.
  std::string Bar() const {
    std::string marks;
    for (int i = 0; i < kCount; ++i) {
      const int row = kY0 + i;
      // Both start true and are cleared by the first cell of another colour; a row with both
      // cleared is mixed and gets '?'.
      bool select = true;
      bool text = true;
      for (int column = kX0; column < kX0 + kWidth; ++column) {
        select = select && pc.Attr(column, row) == viewer.colours[ColourRole::ListSelect];
        text = text && pc.Attr(column, row) == viewer.colours[ColourRole::ListText];
      }
      // Looks at columns 23 and 36, just outside the row's 24-35, to catch a bar drawn too wide or
      // one cell off.
      const bool besideKept = pc.Attr(kX0 - 1, row) == viewer.colours[ColourRole::BoxText] &&
                              pc.Attr(kX0 + kWidth, row) == viewer.colours[ColourRole::BoxText];
      marks += !besideKept ? '!' : select ? 'S' : text ? '.' : '?';
    }
    return marks;
  }
  // The lambda keeps a reference to bars and a pointer to this dialog, so both must live until
  // Pick has run the script.
  void LookAtBar(std::vector<std::string>& bars) {
    pc.Checkpoint([this, &bars] { bars.push_back(Bar()); });
  }

  // Declared before pc and viewer, which refer to its members.
  testing::ViewerOnPc on;
  ScriptedPc& pc = on.pc;
  Viewer& viewer = on.viewer;
};

std::string BarOn(int index) {
  std::string marks(kCount, '.');
  marks[static_cast<std::size_t>(index)] = 'S';
  return marks;
}

const std::string kNoBar(kCount, '.');

// Cell of a list row, at its fifth cell.
int RowColumn() { return kX0 + 4; }
// An index past the list is fine too: RowOf(7) is row 15, inside the box but below the last list
// row, 13.
int RowOf(int index) { return kY0 + index; }

// Up and Down stop at the ends instead of wrapping. Esc returns false but leaves the moved index:
// from 3, Down and Esc give 4. 'H', 'P', 'G' and 'O' have the same values as the scan codes of the
// cursor keys, and must be ignored because their code isn't 0.
TEST(PickListKeys, MoveTheBarByTheKeyTable) {
  struct Key {
    std::uint8_t code;
    std::uint8_t scan = 0;
  };
  const struct {
    const char* what;
    std::int16_t start;
    std::vector<Key> keys;
    bool chosen;
    std::int16_t index;
  } cases[] = {
      {"Up on the first row", 0, {{0, kUp}, {kEnter}}, true, 0},
      {"Down on the last row", 5, {{0, kDown}, {kEnter}}, true, 5},
      {"Up and Down move one row", 2, {{0, kUp}, {0, kDown}, {0, kDown}, {kEnter}}, true, 3},
      {"Home", 4, {{0, kHome}, {kEnter}}, true, 0},
      {"End", 1, {{0, kEnd}, {kEnter}}, true, 5},
      {"Esc keeps the index", 3, {{0, kDown}, {kEsc}}, false, 4},
      {"letters with the arrows' codes do nothing", 2, {{'H'}, {'P'}, {'G'}, {'O'}, {kEnter}}, true, 2},
      {"other keys do nothing", 2, {{0, 0x4B}, {0, 0x4D}, {0, 0x1C}, {' '}, {kEnter}}, true, 2},
  };
  for (const bool withMouse : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (withMouse ? "" : " (no mouse)"));
      ListDialog dialog(withMouse);
      std::vector<std::string> bars;
      // Queued before the keys, so it proves that the bar is already on the starting row when Pick
      // begins to wait.
      dialog.LookAtBar(bars);
      for (const Key& key : c.keys) dialog.pc.Key(key.code, key.scan);
      std::int16_t index = c.start;
      EXPECT_EQ(dialog.Pick(index), c.chosen);
      EXPECT_EQ(index, c.index);
      EXPECT_EQ(bars, std::vector<std::string>{BarOn(c.start)});
      EXPECT_EQ(dialog.Bar(), BarOn(c.index));
      EXPECT_TRUE(dialog.pc.ScriptDone());
    }
  }
}

TEST(PickListMouse, TheBarFollowsADragOverEveryRowAndTheReleaseChooses) {
  ListDialog dialog;
  std::vector<std::string> bars;
  dialog.pc.Press(RowColumn(), RowOf(2));
  dialog.LookAtBar(bars);
  for (int i = 3; i <= 5; ++i) {
    dialog.pc.MouseMove(RowColumn(), RowOf(i));
    dialog.LookAtBar(bars);
  }
  dialog.pc.Release(RowColumn(), RowOf(5));
  std::int16_t index = 0;
  EXPECT_TRUE(dialog.Pick(index));
  EXPECT_EQ(index, 5);
  EXPECT_EQ(bars, (std::vector<std::string>{BarOn(2), BarOn(3), BarOn(4), BarOn(5)}));
  EXPECT_EQ(dialog.Bar(), BarOn(5));
}

// The last move leaves the bar on row 4, and then the release alone decides. On a row it chooses
// that row; inside the box but off the rows it chooses nothing and Pick goes on; outside the box
// Pick ends with false and the bar is taken away. In the last two situations the index stays at 4.
TEST(PickListMouse, WhereTheButtonIsReleasedDecides) {
  const struct {
    const char* what;
    int column;
    int row;
    bool waitsOn;  // else the call ends with `chosen`
    bool chosen;
    std::int16_t index;
    std::string bar;
  } cases[] = {
      {"on the row", RowColumn(), RowOf(4), false, true, 4, BarOn(4)},
      {"on the next row", RowColumn(), RowOf(5), false, true, 5, BarOn(5)},
      {"in the box below the list", RowColumn(), RowOf(7), true, false, 4, BarOn(4)},
      {"in the box right of the list", kX0 + kWidth, RowOf(4), true, false, 4, BarOn(4)},
      {"beside the box", 2, 2, false, false, 4, kNoBar},
      {"on the shadow row", RowColumn(), kShadowRow, false, false, 4, kNoBar},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListDialog dialog;
    std::vector<std::string> bars;
    dialog.pc.Press(RowColumn(), RowOf(2));
    dialog.pc.MouseMove(RowColumn(), RowOf(4));
    dialog.pc.Release(c.column, c.row);  // taken in before a poll sees the pointer there
    // Only a call that goes on waiting needs Esc to end it. In the other cases the key would stay
    // unread and ScriptDone would fail.
    if (c.waitsOn) {
      dialog.LookAtBar(bars);
      dialog.pc.Key(kEsc);
    }
    std::int16_t index = 0;
    EXPECT_EQ(dialog.Pick(index), c.chosen);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(bars, c.waitsOn ? std::vector<std::string>{c.bar} : std::vector<std::string>{});
    EXPECT_EQ(dialog.Bar(), c.bar);
    EXPECT_TRUE(dialog.pc.ScriptDone());
  }
}

// Leaving the box removes the bar but not the index: after the drag out at row 3, the cancelled
// call still gives 3. Column 70 is on a list row's height but right of the box, which ends at 59.
TEST(PickListMouse, TheBarIsOffWhileADragIsOutsideTheBox) {
  ListDialog dialog;
  std::vector<std::string> bars;
  dialog.pc.Press(RowColumn(), RowOf(2));
  dialog.LookAtBar(bars);
  dialog.pc.MouseMove(2, 2);
  dialog.LookAtBar(bars);
  dialog.pc.MouseMove(RowColumn(), RowOf(3));
  dialog.LookAtBar(bars);
  dialog.pc.MouseMove(70, RowOf(3));
  dialog.LookAtBar(bars);
  dialog.pc.Release(70, RowOf(3));
  std::int16_t index = 0;
  EXPECT_FALSE(dialog.Pick(index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(bars, (std::vector<std::string>{BarOn(2), kNoBar, BarOn(3), kNoBar}));
  EXPECT_EQ(dialog.Bar(), kNoBar);
}

// Where the press happened doesn't matter: a drag that begins outside picks up the bar when it
// reaches row 4, and the release there chooses it in place of the starting index 1.
TEST(PickListMouse, APressOutsideClearsTheBarAtOnceAndAReleaseOnARowChoosesIt) {
  ListDialog dialog;
  std::vector<std::string> bars;
  dialog.pc.Press(2, 2);
  dialog.LookAtBar(bars);
  dialog.pc.MouseMove(RowColumn(), RowOf(4));
  dialog.LookAtBar(bars);
  dialog.pc.Release(RowColumn(), RowOf(4));
  std::int16_t index = 1;
  EXPECT_TRUE(dialog.Pick(index));
  EXPECT_EQ(index, 4);
  EXPECT_EQ(bars, (std::vector<std::string>{kNoBar, BarOn(4)}));
  EXPECT_EQ(dialog.Bar(), BarOn(4));
}

// The click outside would return false by itself. The Enter read with it takes precedence, and the
// starting index 3 is chosen.
TEST(PickListMouse, AKeyReadInTheSamePassAsACancellingClickStillChooses) {
  ListDialog dialog;
  dialog.pc.Press(2, 2);
  dialog.pc.Release(2, 2);
  dialog.pc.Key(kEnter);
  std::int16_t index = 3;
  EXPECT_TRUE(dialog.Pick(index));
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(dialog.pc.ScriptDone());
}

struct RowAttr : ::testing::Test {
  // Returns a copy, so a snapshot taken before a call doesn't change with the screen.
  std::vector<std::uint8_t> Video() {
    const auto video = on.pc.VideoMemory();
    return {video.begin(), video.end()};
  }
  testing::ViewerOnPc on;
};

TEST_F(RowAttr, ACountOfZeroOrLessChangesNothingButStillHidesAndShowsThePointer) {
  const std::vector<std::uint8_t> before = Video();
  for (const std::int16_t count : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{-32768}}) {
    // Drops the calls of the round before, so that exactly one hide and one show are expected for
    // this count.
    on.pc.ClearMouseCalls();
    SetRowAttr(on.viewer.io, 1, 1, count, 0x5A);
    EXPECT_EQ(Video(), before) << count;
    EXPECT_EQ(on.pc.MouseCalls(), (std::vector<platform::MouseCall>{{0x0002}, {0x0001}})) << count;
  }
}

// Window column 9 is screen column 70 + 9 - 1 = 78. Four cells from there cover 78 and 79 of row 5
// and go on at 0 and 1 of row 6, since rows of 80 cells follow one another in memory. Columns 77
// and 2 are looked at to show that the run has no extra cell, and the 'q' that characters are
// kept.
TEST_F(RowAttr, ARunGoesOnPastTheWindowAndTheRowByTheEightyColumnRule) {
  on.pc.SetCell(78, 5, 'q', 0x07);
  on.viewer.console.window = TextWindow{70, 5, 79, 9};
  SetRowAttr(on.viewer.io, 9, 1, 4, 0x5A);
  std::vector<std::uint8_t> attributes;
  for (const auto& [column, row] : {std::pair{77, 5}, {78, 5}, {79, 5}, {0, 6}, {1, 6}, {2, 6}})
    attributes.push_back(on.pc.Attr(column, row));
  EXPECT_EQ(attributes, (std::vector<std::uint8_t>{0x07, 0x5A, 0x5A, 0x5A, 0x5A, 0x07}));
  EXPECT_EQ(on.pc.Char(78, 5), 'q');
}

TEST_F(RowAttr, NothingIsWrittenOutsideVideoMemory) {
  on.viewer.console.window = TextWindow{0, 0, 79, 24};
  // Column 0 works out as 0 + 0 - 1 = -1, so the first cell must be skipped, as must those past
  // the end of video memory.
  SetRowAttr(on.viewer.io, 0, 1, 32767, 0x5A);  // starts one cell before the screen
  const std::vector<std::uint8_t> video = Video();
  EXPECT_EQ(video.back(), 0x5A);
  EXPECT_EQ(video[0], ' ');
  // A cell is a character byte and an attribute byte, so half of all bytes carry the new value: no
  // attribute was missed and no character overwritten.
  EXPECT_EQ(std::count(video.begin(), video.end(), 0x5A), static_cast<long>(video.size() / 2));
}

}  // namespace
}  // namespace spiegel
