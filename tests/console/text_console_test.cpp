/*
 * Drives a TextConsole on a scripted PC and checks the screen cells, the cursor and the keys read.
 * A test prepares the machine, calls the console and reads the result back from the PC or the
 * console. The two count differently: the window and the PC's cells are screen positions from 0,
 * the console's cursor is relative to the window and starts at 1. Init takes over the state it
 * finds, so a starting cursor, attribute or video mode must be set before it.
 */
#include "console/text_console.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel {
namespace {

using platform::ScriptedPc;

struct ConsoleOnPc : ::testing::Test {
  // Both members exist by now; pc has to stay declared before console, which is built on it.
  ConsoleOnPc() { console.Init(); }
  ScriptedPc pc;
  TextConsole console{pc};
};

TEST_F(ConsoleOnPc, StartsFullScreenWithTheAttributeUnderTheCursorWithoutBlink) {
  ScriptedPc other(50);
  other.SetCursorAtStart(3, 4);
  other.SetCell(3, 4, 'x', 0x9E);
  TextConsole c(other);
  c.Init();
  EXPECT_EQ(c.window, (TextWindow{0, 0, 79, 49}));
  // 0x9E without the blink bit 0x80.
  EXPECT_EQ(c.attribute, 0x1E);
  EXPECT_EQ(c.CursorColumn(), 4);
  EXPECT_EQ(c.CursorRow(), 5);
}

TEST(ConsoleVideoMode, SwitchesGraphicsModesToColourTextOnly) {
  for (const auto& [mode, switched] : {std::pair{3, false}, {7, false}, {2, false}, {4, true}, {0x13, true}}) {
    ScriptedPc pc;
    pc.SetVideoModeAtStart(static_cast<std::uint8_t>(mode));
    TextConsole c(pc);
    c.Init();
    EXPECT_EQ(!pc.VideoModeSets().empty(), switched) << "mode " << mode;
  }
}

TEST_F(ConsoleOnPc, WritesInTheCurrentAttributeAndWrapsAtTheWindowEdge) {
  console.window = TextWindow{10, 5, 14, 7};
  console.attribute = 0x4F;
  // The window is five columns wide and (4, 1) is screen cell (13, 5): "ab" fills columns 13 and
  // 14, "cd" goes on at column 10 of the next row.
  console.SetCursor(4, 1);
  console.Write("abcd");
  EXPECT_EQ(pc.RowText(5).substr(10, 5), "   ab");
  EXPECT_EQ(pc.RowText(6).substr(10, 2), "cd");
  EXPECT_EQ(pc.Attr(13, 5), 0x4F);
  EXPECT_EQ(console.CursorColumn(), 3);
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(pc.Cursor(), (std::pair<std::uint8_t, std::uint8_t>{12, 6}));
}

TEST_F(ConsoleOnPc, AWriteEndingOnTheRightColumnMovesToTheNextRowWithoutScrolling) {
  console.window = TextWindow{0, 0, 79, 2};
  console.SetCursor(1, 2);
  // The wrap comes with the 80th character, not with an 81st. Row 3 is still inside the window, so
  // nothing scrolls.
  console.Write(std::string(80, '='));
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 3);
  EXPECT_EQ(pc.RowText(1), std::string(80, '='));
  EXPECT_EQ(pc.ScrollNotices(), 0);
}

TEST_F(ConsoleOnPc, WritingPastTheBottomRowScrollsTheWindowUp) {
  console.window = TextWindow{0, 0, 79, 1};
  console.Write("first");
  console.WriteLineEnd();
  console.Write("second");
  // The cursor is on the bottom row here, so this line end scrolls "first" out.
  console.WriteLineEnd();
  EXPECT_EQ(pc.RowText(0).substr(0, 6), "second");
  EXPECT_EQ(pc.RowText(1), std::string(80, ' '));
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(pc.ScrollNotices(), 1);
}

TEST_F(ConsoleOnPc, WritesDecimalsRightAligned) {
  console.Write("[");
  console.WriteInt(42, 5);
  console.WriteInt(123456, 3);
  console.WriteInt(-7);
  console.Write("]");
  EXPECT_EQ(pc.RowText(0).substr(0, 15), "[   42123456-7]");
}

TEST_F(ConsoleOnPc, SetCursorOutsideTheWindowIsIgnored) {
  console.window = TextWindow{10, 5, 19, 9};
  console.SetCursor(2, 3);
  // The window is 10 by 5. Taken as bytes, -1 is 255 and 267 is 11, both still too far right.
  for (const auto& [column, row] : {std::pair{0, 1}, {1, 0}, {11, 1}, {1, 6}, {-1, 1}, {267, 3}}) {
    console.SetCursor(column, row);
    EXPECT_EQ(console.CursorColumn(), 2) << column << "," << row;
    EXPECT_EQ(console.CursorRow(), 3) << column << "," << row;
  }
  console.SetCursor(256 + 4, 256 + 5);  // taken as bytes: (4, 5)
  EXPECT_EQ(console.CursorColumn(), 4);
  EXPECT_EQ(console.CursorRow(), 5);
}

TEST_F(ConsoleOnPc, ClearsToEndOfLineAndTheWholeWindow) {
  pc.FillScreen('#', 0x07);
  console.window = TextWindow{10, 5, 19, 9};
  console.attribute = 0x1F;
  console.SetCursor(4, 2);
  console.ClearToEndOfLine();
  // Read from screen column 8: cursor column 4 is screen column 13, so 13 to 19 are blanked.
  EXPECT_EQ(pc.RowText(6).substr(8, 14), "#####       ##");
  EXPECT_EQ(pc.Attr(19, 6), 0x1F);
  EXPECT_EQ(console.CursorColumn(), 4);
  console.ClearWindow();
  EXPECT_EQ(pc.RowText(5).substr(9, 12), "#          #");
  EXPECT_EQ(pc.RowText(9).substr(9, 12), "#          #");
  EXPECT_EQ(pc.RowText(10).substr(9, 12), "############");
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 1);
}

TEST_F(ConsoleOnPc, InsertAndDeleteLineMoveTheRowsFromTheCursorDown) {
  for (int row = 0; row < 25; ++row) pc.SetCell(0, row, static_cast<std::uint8_t>('A' + row), 0x07);
  console.window = TextWindow{0, 1, 79, 23};
  console.attribute = 0x1B;
  console.SetCursor(1, 1);
  // 'B' goes, rows 2 to 23 move up by one and a blank row enters at 23; rows 0 and 24 lie outside
  // the window.
  console.DeleteLine();
  EXPECT_EQ(pc.Char(0, 0), 'A');
  EXPECT_EQ(pc.Char(0, 1), 'C');
  EXPECT_EQ(pc.Char(0, 22), 'X');
  EXPECT_EQ(pc.Char(0, 23), ' ');
  EXPECT_EQ(pc.Attr(5, 23), 0x1B);
  EXPECT_EQ(pc.Char(0, 24), 'Y');
  console.InsertLine();
  EXPECT_EQ(pc.Char(0, 1), ' ');
  EXPECT_EQ(pc.Char(0, 2), 'C');
  EXPECT_EQ(pc.Char(0, 23), 'X');
  EXPECT_EQ(pc.Char(0, 24), 'Y');
  EXPECT_EQ(pc.ScrollNotices(), 2);
}

TEST_F(ConsoleOnPc, AnExtendedKeyReadsAsZeroThenItsScanCode) {
  pc.ExtendedKey(key::kDown);
  pc.Key('a');
  EXPECT_TRUE(console.KeyPressed());
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_TRUE(console.KeyPressed());
  EXPECT_EQ(console.ReadKey(), 0x50);
  EXPECT_EQ(console.ReadKey(), 'a');
}

TEST_F(ConsoleOnPc, CtrlBreakEndsTheProgramWithExitCode255) {
  pc.Break();
  try {
    // The exit is thrown out of KeyPressed; FAIL is reached only if that returns true.
    while (!console.KeyPressed()) {
    }
    FAIL() << "no break";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.exitCode, 255);
  }
}

}  // namespace
}  // namespace spiegel
