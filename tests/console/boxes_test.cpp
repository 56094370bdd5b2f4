/*
 * Checks the dialog boxes cell by cell on the scripted screen: where OpenBox puts frame, margin
 * and shadow, how CentreLine places text in it, and how ShowError lays out its message and waits.
 * OpenBox leaves the console window set to the box, and cursor positions are relative to it until
 * RestoreWindow. Screen cells and window edges count from 0, cursor positions from 1. Keys and
 * mouse events have to be queued before a call that waits for them.
 */
#include "console/boxes.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;
using testing::ViewerOnPc;

// The cast matters because char may be signed, and a frame byte above 0x7F would then compare as
// negative. An empty text throws in at().
std::uint8_t Glyph(std::string_view text) { return static_cast<std::uint8_t>(text.at(0)); }

constexpr std::uint8_t kBoxColour = 0x70;
// Differs from the box colour and from the shadow's 0x08, so an attribute tells which of the three
// a cell belongs to.
constexpr std::uint8_t kUnder = 0x1E;

// The viewer base is built before the constructor body fills the screen, so the filler covers
// whatever that left.
struct Boxes : ::testing::Test, ViewerOnPc {
  Boxes() { pc.FillScreen('.', kUnder); }
  void Open(int a, int b) {
    viewer.console.attribute = kBoxColour;
    OpenBox(viewer.io, static_cast<std::int16_t>(a), static_cast<std::int16_t>(b));
  }
};

// The window spans a + 1 = 27 columns, starting at (79 - 26) / 2 = 26, and starts at row (24 - 7)
// / 2 = 8. The frame sits three columns and one row inside the painted area. The painted box ends
// at row 14; the window's last row, 15, is where the shadow falls.
TEST_F(Boxes, WorkedGeometryOnTwentyFiveRows) {
  Open(26, 7);
  EXPECT_EQ(viewer.console.window, (TextWindow{26, 8, 52, 15}));
  EXPECT_EQ(pc.RowText(8).substr(26, 27), std::string(27, ' '));
  EXPECT_EQ(pc.Char(29, 9), Glyph("╔"_cp437));
  EXPECT_EQ(pc.Char(49, 9), Glyph("╗"_cp437));
  EXPECT_EQ(pc.Char(30, 9), Glyph("═"_cp437));
  EXPECT_EQ(pc.Char(29, 10), Glyph("║"_cp437));
  EXPECT_EQ(pc.Char(30, 10), ' ');
  EXPECT_EQ(pc.Char(29, 13), Glyph("╚"_cp437));
  EXPECT_EQ(pc.Char(49, 13), Glyph("╝"_cp437));
  EXPECT_EQ(pc.RowText(14).substr(26, 27), std::string(27, ' '));
  EXPECT_EQ(pc.Attr(26, 8), kBoxColour);
  EXPECT_EQ(pc.Attr(52, 14), kBoxColour);
  // The cursor waits on the top frame row for the title.
  EXPECT_EQ(viewer.console.CursorColumn(), 1);
  EXPECT_EQ(viewer.console.CursorRow(), 2);
}

TEST_F(Boxes, ShadowFallsBelowAndRightKeepingTheCharacters) {
  Open(26, 7);
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      // The shadow is the box moved two columns right and one row down, as far as the box does not
      // cover it: columns 26-52 become 28-54, rows 8-14 become 9-15.
      const bool below = row == 15 && column >= 28 && column <= 54;
      const bool right = row >= 9 && row <= 15 && (column == 53 || column == 54);
      const bool inBox = row >= 8 && row <= 14 && column >= 26 && column <= 52;
      const std::uint8_t expected = below || right ? 0x08 : inBox ? kBoxColour : kUnder;
      ASSERT_EQ(pc.Attr(column, row), expected) << column << "," << row;
    }
  EXPECT_EQ(pc.Char(40, 15), '.');
  EXPECT_EQ(pc.Char(53, 10), '.');
}

// Eight columns are two margins of three with the two corners between them; four rows are a blank
// one, top, bottom and a blank one.
TEST_F(Boxes, SmallestBoxHasCornersSideBySideAndNoMiddleRows) {
  Open(7, 4);
  const TextWindow w = viewer.console.window;
  EXPECT_EQ(w, (TextWindow{36, 10, 43, 14}));
  EXPECT_EQ(pc.RowText(11).substr(36, 8), "   ╔╗   "_cp437.str());
  EXPECT_EQ(pc.RowText(12).substr(36, 8), "   ╚╝   "_cp437.str());
  EXPECT_EQ(pc.RowText(13).substr(36, 8), std::string(8, ' '));
}

TEST(BoxesOnFiftyRows, AreCentredOnTheTallerScreen) {
  ViewerOnPc on(50);
  OpenBox(on.viewer.io, 26, 7);
  EXPECT_EQ(on.viewer.console.window.top, 21);
  EXPECT_EQ(on.viewer.console.window.bottom, 28);
}

TEST_F(Boxes, OpenBoxHidesThePointerWhileDrawing) {
  Open(26, 7);
  ASSERT_GE(pc.MouseCalls().size(), 2u);
  // Mouse function 0x0002 hides the pointer and 0x0001 shows it, so the drawing lies between the
  // first and the last call.
  EXPECT_EQ(pc.MouseCalls().front().ax, 0x0002);
  EXPECT_EQ(pc.MouseCalls().back().ax, 0x0001);
}

TEST_F(Boxes, RestoreWindowGivesBackTheStartWindowWithoutMovingTheCursor) {
  Open(26, 7);
  viewer.console.SetCursor(3, 4);
  RestoreWindow(viewer.io);
  EXPECT_EQ(viewer.console.window, viewer.startWindow);
  // Cursor (3, 4) in the box is screen cell (28, 11) from 0, and the full-screen window counts the
  // same cell as (29, 12).
  EXPECT_EQ(viewer.console.CursorColumn(), 26 + 3);
  EXPECT_EQ(viewer.console.CursorRow(), 8 + 4);
}

TEST_F(Boxes, CentreLinePlacesTheTextAndMovesToTheNextRow) {
  Open(26, 7);  // window 27 columns wide: right - left = 26
  struct Case {
    std::string text;
    int column;
  };
  // The columns fit (26 - length) / 2 + 2, rounded down: 9 characters start at 8 + 2 = 10, 25
  // characters at 0 + 2 = 2.
  for (const Case& c : {Case{" Anzeige ", 10}, Case{"ab", 14}, Case{"abc", 13}, Case{std::string(25, 'x'), 2}}) {
    viewer.console.SetCursor(1, 3);
    CentreLine(viewer.io, c.text);
    EXPECT_EQ(pc.RowText(10).substr(static_cast<std::size_t>(26 + c.column - 1), c.text.size()), c.text) << c.text;
    EXPECT_EQ(viewer.console.CursorRow(), 4) << c.text;
    EXPECT_EQ(viewer.console.CursorColumn(), 1) << c.text;
  }
  // The longest allowed text ends one column before the right edge; no wrap.
  EXPECT_EQ(pc.Char(52, 10), ' ');
  viewer.console.SetCursor(1, 5);
  const std::string before = pc.RowText(12);
  // An empty text writes nothing but still moves to the next row.
  CentreLine(viewer.io, "");
  EXPECT_EQ(pc.RowText(12), before);
  EXPECT_EQ(viewer.console.CursorRow(), 6);
}

TEST_F(Boxes, ShowErrorLayoutAndWaitForAKey) {
  // The key has to be queued first, because ShowError returns only after a key or click.
  pc.Key(' ');
  const std::string first =
      "Kann Datei nicht \x94"
      "ffnen:";
  ShowError(viewer.io, first, "A.PAS");
  // m = 24, w = 38: the box's window is columns 20-58, rows 8-15.
  const int x0 = 20;
  EXPECT_EQ(pc.Char(x0 + 3, 9), Glyph("╔"_cp437));
  EXPECT_EQ(pc.Char(x0 + 35, 9), Glyph("╗"_cp437));
  EXPECT_EQ(pc.RowText(9).substr(x0 + 16, 8), " Fehler ");
  EXPECT_EQ(pc.RowText(10).substr(x0 + 8, 24), first);
  EXPECT_EQ(pc.RowText(11).substr(x0 + 17, 5), "A.PAS");
  // " OK " at window columns w div 2 - 1 .. w div 2 + 2 of window row 5.
  EXPECT_EQ(pc.RowText(12).substr(x0 + 17, 4), " OK ");
  EXPECT_EQ(pc.Attr(x0 + 17, 12), viewer.colours[ColourRole::BoxText]);
  EXPECT_EQ(pc.Attr(x0 + 8, 10), viewer.colours[ColourRole::ErrorText]);
  EXPECT_EQ(pc.Char(x0 + 3, 13), Glyph("╚"_cp437));
  EXPECT_EQ(pc.Attr(x0 + 40, 15), 0x08);  // shadow under the box, m + 15 columns wide
  EXPECT_EQ(viewer.console.window, viewer.startWindow);
  EXPECT_EQ(viewer.console.attribute, viewer.colours[ColourRole::BoxText]);
  EXPECT_TRUE(pc.ScriptDone());
}

TEST_F(Boxes, ShowErrorShortensTextsTooLongForTheScreenInTheBoxOnly) {
  pc.Key(' ');
  const std::string longName = "/very/long/path/" + std::string(100, 'd') + "/file.pas";
  ShowError(viewer.io,
            "Kann Datei nicht \x94"
            "ffnen:",
            longName);
  // The widest box that fits: window columns 1-77, shadow up to column 79.
  const std::string row = pc.RowText(11);
  // Both ends of the name survive; the dots replace part of the middle.
  EXPECT_NE(row.find("/very/long/path/"), std::string::npos);
  EXPECT_NE(row.find("d...d"), std::string::npos);
  EXPECT_NE(row.find("/file.pas"), std::string::npos);
  EXPECT_EQ(pc.Char(4, 9), Glyph("╔"_cp437));
  EXPECT_EQ(pc.Char(74, 9), Glyph("╗"_cp437));
  EXPECT_EQ(pc.Attr(0, 11), kUnder);
  EXPECT_EQ(pc.Attr(79, 11), 0x08);
}

TEST_F(Boxes, WaitKeyOrClickWithAKeyAndAClickSwallowsEveryKeyThenWaitsForTheRelease) {
  // The button goes down before the keys and comes up after them, so "ab" and F1 are swallowed
  // while it is held. The 'z' after the release must stay in the buffer.
  pc.Press(5, 5);
  pc.Keys("ab");
  pc.ExtendedKey(key::kF1);
  pc.Release(6, 6);
  pc.Key('z');
  WaitKeyOrClick(viewer.io);
  EXPECT_EQ(pc.Driver().ButtonBits(), 0);
  // Nothing of the click or the keys is left for the next loop.
  EXPECT_EQ(MouseReleases(viewer.io).count, 0);
  EXPECT_TRUE(viewer.console.KeyPressed());
  EXPECT_EQ(viewer.console.ReadKey(), 'z');
}

TEST_F(Boxes, WaitKeyOrClickReturnsOnlyAfterAHeldButtonIsReleased) {
  bool heldInTheWait = false;
  pc.Press(5, 5);
  // The checkpoint sits between press and release in the script, so it sees the button while the
  // wait is still running.
  pc.Checkpoint([&] { heldInTheWait = pc.Driver().ButtonBits() == 1; });
  pc.Release(5, 5);
  WaitKeyOrClick(viewer.io);
  EXPECT_TRUE(heldInTheWait);
  EXPECT_TRUE(pc.ScriptDone());
}

// One call shades two cells side by side; the outer two checks catch a shadow that is too wide or
// starts too early.
TEST_F(Boxes, ShadeCellsColoursTheCellAndItsRightNeighbour) {
  ShadeCells(viewer.io, 10, 3);
  EXPECT_EQ(pc.Attr(9, 3), kUnder);
  EXPECT_EQ(pc.Attr(10, 3), 0x08);
  EXPECT_EQ(pc.Attr(11, 3), 0x08);
  EXPECT_EQ(pc.Attr(12, 3), kUnder);
}

}  // namespace
}  // namespace spiegel
