/*
 * Plays the search dialog through the main loop with scripted input. Keys, clicks and checkpoints
 * are queued first and taken in order once MainLoop runs, so a checkpoint sees the screen between
 * two inputs. Checks placed after the loop see only the final state.
 */
#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "platform/key_codes.h"
#include "tools/search.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::NumberedLines;
using testing::ViewerWithFile;

using key::kEnter;
using key::kEsc;

struct SearchBox : ::testing::Test, ViewerWithFile {
  SearchBox() : ViewerWithFile(NumberedLines(30) + "  Caf\xE9 und M\xE4rz\r\n" + NumberedLines(5)) {}
  // Queues the Esc that ends the loop, so it must come after the rest of the script.
  void Quit() {
    pc.Key(kEsc);
    MainLoop(viewer);
    EXPECT_TRUE(pc.ScriptDone());
  }
};

TEST_F(SearchBox, AsksForTheTextAndShowsTheMatchOnTop) {
  // Copied while the box is open and compared after the loop, when it is long gone.
  std::string title, prompt, field;
  pc.ExtendedKey(key::kF7);
  pc.Checkpoint([&] {
    title = pc.RowText(10).substr(36, 8);
    prompt = pc.RowText(11).substr(10, 28);
    field = pc.RowText(12).substr(10, 60);
    EXPECT_EQ(pc.Attr(10, 12), viewer.colours[ColourRole::InputText]);
    EXPECT_EQ(pc.Attr(69, 12), viewer.colours[ColourRole::InputText]);
    EXPECT_EQ(pc.Attr(70, 12), viewer.colours[ColourRole::BoxText]);
  });
  pc.Keys("LINE 12");
  pc.Key(kEnter);
  pc.Checkpoint([&] {
    EXPECT_EQ(viewer.viewport.drawnTopLine, 12);
    EXPECT_EQ(pc.RowText(1).substr(0, 7), "line 12");
    for (int column = 0; column < 7; ++column) EXPECT_EQ(pc.Attr(column, 1), viewer.colours[ColourRole::StatusText]);
    EXPECT_NE(pc.Attr(7, 1), viewer.colours[ColourRole::StatusText]);
  });
  Quit();
  EXPECT_EQ(title, " Suchen ");
  EXPECT_EQ(prompt, "Suche nach der Zeichenkette:");
  EXPECT_EQ(field, std::string(60, ' '));
}

TEST_F(SearchBox, EscSearchesNothingButKeepsTheTextForShiftF7) {
  pc.ExtendedKey(key::kF7);
  pc.Keys("line 3");
  pc.Key(kEsc);
  pc.Checkpoint([&] { EXPECT_EQ(viewer.viewport.topLine, 0); });
  pc.ExtendedKey(key::kShiftF7);
  pc.Checkpoint([&] { EXPECT_EQ(viewer.viewport.drawnTopLine, 3); });
  pc.ExtendedKey(key::kShiftF7);
  // "line 3" of the second block, in the last screenful: the view stops at
  // the last page.
  pc.Checkpoint([&] { EXPECT_EQ(viewer.viewport.drawnTopLine, 37 - 23); });
  Quit();
  EXPECT_EQ(viewer.search.searchText, "line 3");
}

TEST_F(SearchBox, TheSeventhFieldOpensItAndAnEmptyTextSearchesNothing) {
  pc.Press(50, 24);
  pc.Release(50, 24);
  // Accepts the field while it is still empty.
  pc.Key(kEnter);
  pc.Checkpoint([&] { EXPECT_EQ(viewer.search.highlight, 0); });
  Quit();
}

TEST_F(SearchBox, AnsiModeSearchesTheTranslatedText) {
  viewer.settings.charSet = CharSet::Ansi;
  pc.ExtendedKey(key::kF7);
  pc.Key(0x84);  // ä as typed on the screen's code page
  pc.Keys("RZ");
  pc.Key(kEnter);
  Quit();
  EXPECT_EQ(viewer.search.matchLine, 30);
  // Counted from 1: two blanks, "Caf\xE9 und " and the M fill columns 1 to 12.
  EXPECT_EQ(viewer.search.matchColumn, 13);
  // In ASCII mode the same text is not there.
  viewer.settings.charSet = CharSet::Ascii;
  viewer.viewport.topLine = 0;
  // Queued ahead of the direct call below, so that the box reporting the miss finds a key to close
  // it.
  pc.Key(' ');
  SearchNext(viewer.display, viewer.search, SearchCommand::Search);
  EXPECT_EQ(viewer.search.matchColumn, 0);
}

TEST(SearchPercent, TheStatusBarShowsThePositionOfTheMatch) {
  const std::string bytes = NumberedLines(1000);
  ViewerWithFile with(bytes);
  EXPECT_EQ(with.pc.RowText(0).substr(75, 4), "  1%");
  with.pc.ExtendedKey(key::kF7);
  with.pc.Keys("line 900");
  with.pc.Key(kEnter);
  with.pc.Key(kEsc);
  MainLoop(with.viewer);
  // The view starts at line 900, so its last row shows line 922.
  ASSERT_EQ(with.viewer.viewport.topLine, 900);
  const auto percent = static_cast<int>(bytes.find("line 923\r\n") * 100 / bytes.size());
  EXPECT_EQ(percent, 92);
  EXPECT_EQ(with.pc.RowText(0).substr(75, 4), " 92%");
}

}  // namespace
}  // namespace spiegel
