#include "settings/colour_dialog.h"

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "settings/setting_commands.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;
using testing::ViewerWithFile;

using key::kDown;
using key::kEnter;
using key::kEsc;

// Category list rows start at screen (28, 7); colour list rows at (30, 4).
constexpr int kCategoryColumn = 28;
constexpr int kCategoryRow = 7;
constexpr int kColourColumn = 30;
constexpr int kColourRow = 4;

struct Colours : ::testing::Test, ViewerWithFile {
  Colours() : ViewerWithFile("begin\r\n  x := 1; { note }\r\nend.\r\n") {}
  // The row of a list that carries the selection bar, or -1.
  int BarRow(int column, int firstRow, int count) const {
    for (int i = 0; i < count; ++i)
      if (pc.Attr(column, firstRow + i) == viewer.colours[ColourRole::ListSelect]) return i;
    return -1;
  }
  void Run() {
    pc.Key(kEsc);  // the category list's cancel ends the dialog
    ColourDialog(viewer.setup);
    EXPECT_TRUE(pc.ScriptDone());
  }
};

TEST_F(Colours, BothBoxesShowTheirNamesAndTheCurrentColourIsPreselected) {
  std::vector<std::string> categoryBox;
  std::vector<std::string> colourBox;
  int colourBar = -1;
  pc.Checkpoint([&] {
    for (int row = 5; row <= 18; ++row) categoryBox.push_back(pc.RowText(row).substr(22, 36));
  });
  pc.Key(kEnter);  // "Reservierte Wörter"
  pc.Checkpoint([&] {
    for (int row = 2; row <= 22; ++row) colourBox.push_back(pc.RowText(row).substr(24, 31));
    colourBar = BarRow(kColourColumn, kColourRow, 16);
  });
  pc.Key(kEsc);
  Run();
  ASSERT_EQ(categoryBox.size(), 14u);
  EXPECT_NE(categoryBox[1].find(" Farben ändern "_cp437.str()), std::string::npos);
  EXPECT_NE(categoryBox[2].find("Reservierte Wörter"_cp437.str()), std::string::npos);
  EXPECT_NE(categoryBox[10].find("Assembler"), std::string::npos);
  EXPECT_NE(colourBox[1].find(" Reservierte Wörter "_cp437.str()), std::string::npos);
  EXPECT_NE(colourBox[2].find("Rot"), std::string::npos);
  EXPECT_NE(colourBox[17].find("Schwarz"), std::string::npos);
  EXPECT_EQ(colourBar, 5);  // 1Eh: "Gelb"
}

TEST_F(Colours, AChosenColourGetsTheTextBackgroundAndShowsAtOnce) {
  StepBackground(viewer.setup);                 // background 2 everywhere
  viewer.colours[ColourRole::Reserved] = 0x9E;  // a blink bit from a configuration file
  pc.Key(kEnter);
  for (int i = 0; i < 5; ++i) pc.ExtendedKey(key::kUp);  // from "Gelb" to "Rot"
  pc.Key(kEnter);
  bool redrawn = false;
  pc.Checkpoint([&] { redrawn = pc.Attr(0, 1) == 0x2C && pc.Attr(0, 3) == 0x2C; });
  Run();
  EXPECT_EQ(viewer.colours[ColourRole::Reserved], 0x2C);
  EXPECT_TRUE(redrawn);
}

TEST_F(Colours, CancellingTheColourListChangesNothingAndTheCategoryRowIsRemembered) {
  const ColourTable before = viewer.colours;
  pc.ExtendedKey(kDown);
  pc.ExtendedKey(kDown);  // "Zahlen"
  pc.Key(kEnter);
  int colourBar = -1;
  pc.Checkpoint([&] { colourBar = BarRow(kColourColumn, kColourRow, 16); });
  pc.Key(kEsc);
  int categoryBar = -1;
  pc.Checkpoint([&] { categoryBar = BarRow(kCategoryColumn, kCategoryRow, 9); });
  Run();
  EXPECT_EQ(viewer.colours, before);
  EXPECT_EQ(colourBar, 0);  // 1Ch: "Rot"
  EXPECT_EQ(categoryBar, 2);
  EXPECT_EQ(viewer.colourCategoryRow, 2);
  // Opened again, the dialog starts on the row it was left on.
  pc.Checkpoint([&] { categoryBar = BarRow(kCategoryColumn, kCategoryRow, 9); });
  Run();
  EXPECT_EQ(categoryBar, 2);
}

TEST_F(Colours, TheMouseChoosesToo) {
  // "Bezeichner", then "Weiß" (row 6), each by a click on its row.
  pc.Press(kCategoryColumn + 3, kCategoryRow + 1);
  pc.Release(kCategoryColumn + 3, kCategoryRow + 1);
  pc.Press(kColourColumn + 2, kColourRow + 6);
  pc.Release(kColourColumn + 2, kColourRow + 6);
  pc.MouseMove(0, 0);  // the Esc that ends the dialog comes in a later pass
  Run();
  EXPECT_EQ(viewer.colours[ColourRole::Identifier], 0x1F);
  EXPECT_EQ(viewer.colourCategoryRow, 1);
}

TEST_F(Colours, F5AndTheFifthFieldOpenIt) {
  int opened = 0;
  const auto look = [&] { opened += pc.RowText(6).find(" Farben ändern "_cp437.str()) != std::string::npos; };
  pc.ExtendedKey(key::kF5);
  pc.Checkpoint(look);
  pc.Key(kEsc);
  pc.Press(36, 24);
  pc.Release(36, 24);
  pc.Checkpoint(look);
  pc.Key(kEsc);
  pc.Key(kEsc);
  MainLoop(viewer);
  EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace spiegel
