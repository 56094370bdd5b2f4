#include "app/main_loop.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::NumberedLines;
using testing::ViewerWithFile;

using key::kEsc;

struct Loop : ::testing::Test, ViewerWithFile {
  explicit Loop(int rows = 25) : ViewerWithFile(NumberedLines(199) + "line 199", rows) {}
  // Runs the loop over the queued script, then quits with Esc.
  void Run() {
    pc.Key(kEsc);
    MainLoop(viewer);
    EXPECT_TRUE(pc.ScriptDone());
  }
  void ExpectView(int topLine, int columnOffset) {
    pc.Checkpoint([this, topLine, columnOffset] {
      EXPECT_EQ(viewer.viewport.drawnTopLine, topLine);
      EXPECT_EQ(viewer.viewport.drawnColumnOffset, columnOffset);
    });
  }
};

TEST_F(Loop, MovementKeysOfBothTables) {
  struct Step {
    std::uint8_t character, scan;
    int topLine, columnOffset;
  };
  const Step steps[] = {
      {0x18, 0, 1, 0},                     // Ctrl-X
      {0, 0x50, 2, 0},                     // Down
      {0x05, 0, 1, 0},                     // Ctrl-E
      {0, 0x48, 0, 0},                     // Up
      {0, 0x48, 0, 0},                     // Up at the top stays
      {0x03, 0, 22, 0},                    // Ctrl-C: a page of 22
      {0, 0x51, 44, 0},                    // PgDn
      {0x12, 0, 22, 0},                    // Ctrl-R
      {0, 0x49, 0, 0},                     // PgUp
      {0x04, 0, 0, 2},                     // Ctrl-D
      {0, 0x4D, 0, 4},                     // Right
      {0x13, 0, 0, 2},                     // Ctrl-S
      {0, 0x4B, 0, 0},                     // Left
      {0, 0x74, 0, 16},                    // Ctrl-Right
      {0, 0x74, 0, 32},                    // Ctrl-Right
      {0, 0x73, 0, 16},                    // Ctrl-Left
      {0, 0x4F, 177, 0},                   // End: the last page, first column
      {0, 0x47, 0, 0},                     // Home
      {0, 0x76, 177, 0},                   // Ctrl-PgDn
      {0x04, 0, 177, 2},                   // Ctrl-D
      {0, 0x84, 0, 0},                     // Ctrl-PgUp also brings the first column back
      {'0', 0, 0, 0},                      // not a command
      {'9', 0, 0, 0},    {0, 0x43, 0, 0},  // F9
  };
  for (const Step& step : steps) {
    pc.Key(step.character, step.scan);
    ExpectView(step.topLine, step.columnOffset);
  }
  Run();
}

TEST_F(Loop, F10AndTheTenthFieldQuitToo) {
  pc.ExtendedKey(key::kF10);
  MainLoop(viewer);
  EXPECT_TRUE(viewer.quitRequested);
  viewer.quitRequested = false;
  pc.Press(75, 24);
  pc.Release(75, 24);
  MainLoop(viewer);
  EXPECT_TRUE(viewer.quitRequested);
  EXPECT_TRUE(pc.ScriptDone());
}

TEST_F(Loop, AKeyAndAKeyBarClickInOnePassBothActKeyFirst) {
  // Down, then a click on Quit in the same pass: the move is made but the
  // loop ends before a next pass could draw it.
  pc.ExtendedKey(key::kDown);
  pc.Press(75, 24);
  pc.Release(75, 24);
  MainLoop(viewer);
  EXPECT_TRUE(pc.ScriptDone());
  EXPECT_EQ(viewer.viewport.topLine, 1);
  EXPECT_EQ(viewer.viewport.drawnTopLine, 0);
}

TEST_F(Loop, AHeldButtonScrollsByTheOuterThirds) {
  struct Case {
    int column, row;
    int lines, columns;  // direction of the steps
  };
  const Case cases[] = {
      {40, 0, -1, 0},  // status bar: up
      {40, 7, -1, 0},  // above the first third
      {40, 17, 1, 0},  // below the second third
      {79, 24, 1, 0},  // the key bar's last cell belongs to no field
      {2, 12, 0, -1},  // left third
      {78, 12, 0, 1},  // right third
      {40, 12, 0, 0},  // the middle does nothing
      {2, 2, -1, 0},   // a corner scrolls by lines only
  };
  for (const Case& c : cases) {
    ViewerWithFile on(NumberedLines(199));
    on.viewer.viewport.topLine = 50;
    on.viewer.viewport.columnOffset = 20;
    RefreshText(on.viewer.display);
    on.pc.Press(c.column, c.row);
    for (int pass = 0; pass < 4; ++pass) on.pc.MouseMove(c.column, c.row);
    on.pc.Release(c.column, c.row);
    on.pc.Key(kEsc);
    MainLoop(on.viewer);
    const std::int64_t lines = on.viewer.viewport.topLine - 50;
    const std::int64_t columns = on.viewer.viewport.columnOffset - 20;
    EXPECT_EQ(lines > 0, c.lines > 0) << c.column << "," << c.row;
    EXPECT_EQ(lines < 0, c.lines < 0) << c.column << "," << c.row;
    EXPECT_EQ(columns > 0, c.columns > 0) << c.column << "," << c.row;
    EXPECT_EQ(columns < 0, c.columns < 0) << c.column << "," << c.row;
  }
}

TEST_F(Loop, APressOnAKeyBarFieldNeverScrollsEvenWhenHeldAndMoved) {
  pc.Press(20, 24);
  for (int pass = 0; pass < 4; ++pass) pc.MouseMove(20, 2);
  pc.Release(20, 2);
  ExpectView(0, 0);
  Run();
}

TEST_F(Loop, WithoutAMouseTheKeyBarGivesNothing) {
  ViewerWithFile on(NumberedLines(50), 25, false);
  on.pc.ExtendedKey(key::kDown);
  on.pc.Key(kEsc);
  MainLoop(on.viewer);
  EXPECT_EQ(on.viewer.viewport.topLine, 1);
  EXPECT_TRUE(on.pc.MouseCalls().empty());
}

TEST_F(Loop, AHighlightedMatchIsClearedWithAFullRedrawOnTheNextMove) {
  viewer.search.highlight = 1;
  viewer.search.matchLine = 3;
  viewer.search.matchColumn = 1;
  viewer.search.searchText = "line";
  viewer.search.matchLength = 4;
  viewer.viewport.drawnColumnOffset = kForceRedraw;
  RefreshText(viewer.display);
  pc.Checkpoint([&] { EXPECT_EQ(pc.Attr(0, 4), viewer.colours[ColourRole::StatusText]); });
  pc.ExtendedKey(key::kDown);
  pc.Checkpoint([&] {
    EXPECT_EQ(viewer.search.highlight, 0);
    EXPECT_NE(pc.Attr(0, 3), viewer.colours[ColourRole::StatusText]);
  });
  const int scrolls = pc.ScrollNotices();
  Run();
  EXPECT_EQ(pc.ScrollNotices(), scrolls);  // redrawn, not scrolled
}

TEST_F(Loop, KeysResetTheIdleCount) {
  viewer.idle.idleTicks = 1000;
  pc.Key('x');
  pc.Checkpoint([&] { EXPECT_EQ(viewer.idle.idleTicks, 0); });
  Run();
}

TEST_F(Loop, F2AndTheSecondFieldOpenTheSaveBox) {
  int boxes = 0;
  const auto expectBox = [&] {
    for (int row = 0; row < 25; ++row)
      if (pc.RowText(row).find(" Konfiguration sichern ") != std::string::npos) ++boxes;
  };
  pc.ExtendedKey(key::kF2);
  pc.Checkpoint(expectBox);
  pc.Key(kEsc);  // cancels the box, not the viewer
  pc.Press(10, 24);
  pc.Release(10, 24);
  pc.Checkpoint(expectBox);
  pc.Key(kEsc);
  Run();
  EXPECT_EQ(boxes, 2);
}

// A key and a key-bar click can both act in one pass; the command's redraw
// then finds a one-line move not yet drawn. Every row must still be drawn
// afresh: a scroll by one would keep the other rows as they were, drawn
// with the old settings or under the box that just closed.
TEST(LoopKeyAndCommand, TheCommandAfterAKeyMoveInTheSamePassRedrawsEveryRow) {
  struct Case {
    int column;  // on the key bar
    std::string name;
  };
  const Case cases[] = {{3, "help"},     {10, "save box"},  {20, "controls"},   {27, "case"},
                        {35, "colours"}, {42, "tab width"}, {51, "search box"}, {58, "character set"}};
  std::string bytes;
  for (int i = 0; i < 60; ++i) bytes += "\t{ Zeile }\t" + std::to_string(i) + "\tbegin\r\n";
  for (const Case& c : cases) {
    for (const std::uint8_t move : {std::uint8_t{0x50}, std::uint8_t{0x48}}) {  // Down, Up
      ViewerWithFile on(bytes);
      on.viewer.viewport.topLine = 20;
      RefreshText(on.viewer.display);
      on.pc.ExtendedKey(move);
      on.pc.Press(c.column, 24);
      on.pc.Release(c.column, 24);
      on.pc.Key(kEsc);                 // closes the box, if one opened
      on.pc.SettledCheckpoint([] {});  // and is not emptied with it
      on.pc.Key(kEsc);
      MainLoop(on.viewer);
      std::vector<std::string> shown;
      for (int row = 1; row < 24; ++row) shown.push_back(on.pc.RowText(row));
      on.viewer.viewport.drawnColumnOffset = kForceRedraw;
      RefreshText(on.viewer.display);
      for (int row = 1; row < 24; ++row)
        EXPECT_EQ(shown[static_cast<std::size_t>(row - 1)], on.pc.RowText(row)) << c.name << ", row " << row;
    }
  }
}

// The start drew the first page's start states only. A key that waits is
// handled first: its page is drawn with the states it needs and no more;
// the pass after it, with no key waiting, brings them to the last line.
TEST_F(Loop, AnIdlePassBringsTheStartStatesToTheEndAfterAKeyThatWaits) {
  ASSERT_LT(viewer.startStates.Lexed(), viewer.lines.Count());
  pc.ExtendedKey(key::kPgDn);
  pc.Checkpoint([&] {
    EXPECT_EQ(viewer.viewport.drawnTopLine, 22);
    EXPECT_EQ(viewer.startStates.Lexed(), 22 + 23);
  });
  pc.SettledCheckpoint([&] { EXPECT_EQ(viewer.startStates.Lexed(), viewer.lines.Count()); });
  Run();
}

// Without limits the start states come a slice a pass. Each pass that
// leaves lines tells the PC not to sleep, so the terminal's loop goes on
// to the end without input; the pass that finishes, and every pass after
// it, says nothing, and the PC sleeps as before.
TEST(LoopWithoutLimits, IdleSlicesKeepThePcAwakeUntilTheLastLine) {
  std::string bytes;
  for (std::int64_t k = 0; k < 3 * StartStates::kIdleLines + 100; ++k) bytes += k % 500 == 3 ? "{ x\n" : "} y\n";
  testing::ViewerOnPc on;
  on.viewer.document.noLimits = true;
  on.pc.AddFile(testing::kTestFile, bytes);
  StartWithFile(on.viewer);
  const std::int64_t count = on.viewer.lines.Count();
  ASSERT_GT(count, 3 * StartStates::kIdleLines + on.viewer.startStates.Lexed());
  EXPECT_EQ(on.pc.BusyCalls(), 0) << "the start itself has no idle work to tell";
  on.pc.Ticks(12);
  on.pc.SettledCheckpoint([&] {
    EXPECT_EQ(on.viewer.startStates.Lexed(), count);
    EXPECT_EQ(on.pc.BusyCalls(), 3) << "three slices that left lines, a fourth that ended them";
  });
  on.pc.Ticks(3);
  on.pc.SettledCheckpoint([&] { EXPECT_EQ(on.pc.BusyCalls(), 3) << "no work: nothing more to tell"; });
  on.pc.Key(kEsc);
  MainLoop(on.viewer);
  EXPECT_TRUE(on.pc.ScriptDone());
}

struct Loop50 : Loop {
  Loop50() : Loop(50) {}
};

TEST_F(Loop50, ThePageStepFollowsTheScreen) {
  pc.ExtendedKey(key::kPgDn);
  ExpectView(47, 0);
  Run();
}

}  // namespace
}  // namespace spiegel
