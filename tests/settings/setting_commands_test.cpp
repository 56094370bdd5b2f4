/*
 * Drives a viewer over a small numbered file by queued keys, mouse clicks and direct calls, and
 * checks the settings, the colours and what was redrawn. A test plants marks on the screen, runs
 * the main loop until Esc, then sees which marks were painted over and which survive. Settings and
 * screen persist between runs within one test, so later expectations build on earlier steps.
 */
#include "settings/setting_commands.h"

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "platform/key_codes.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::BytesOf;
using testing::NumberedLines;
using testing::SettingBytes;
using testing::SettingsOf;
using testing::ViewerWithFile;

struct Settings : ::testing::Test, ViewerWithFile {
  Settings() : ViewerWithFile(NumberedLines(40)) {}
  // Marks the key bar and a text row, so that a redraw shows.
  void Mark() {
    // A mark lasts until its cell is painted again, so each run whose redraws are checked needs
    // fresh marks beforehand.
    pc.SetCell(3, 24, '*', 0x4F);
    pc.SetCell(70, 5, '*', 0x4F);
    pc.SetCell(70, 0, '*', 0x4F);
  }
  bool KeyBarRedrawn() const { return pc.Char(3, 24) != '*'; }
  bool TextRedrawn() const { return pc.Char(70, 5) != '*'; }
  bool StatusRedrawn() const { return pc.Char(70, 0) != '*'; }
  // Runs the main loop over the given keys, then Esc.
  void Keys(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> keys) {
    // Keys join whatever input is already queued, and the closing Esc makes the loop return.
    // Without it the call would not come back to the test.
    for (const auto& [character, scan] : keys) pc.Key(character, scan);
    pc.Key(key::kEsc);
    MainLoop(viewer);
  }
};

TEST_F(Settings, TabWidthWrapsBothWaysAndDigitsSetItDirectly) {
  struct Case {
    int before;
    std::uint8_t character, scan;
    int after;
  };
  // The width stays within 1 to 8: a step up from 8 gives 1 and a step down from 1 gives 8. The
  // digits 0 and 9 lie outside and leave 5 as it was.
  const Case cases[] = {{8, 0, 0x40, 1}, {1, 0, 0x59, 8}, {3, 0, 0x40, 4}, {3, 0, 0x59, 2},
                        {8, '8', 0, 8},  {8, '1', 0, 1},  {5, '0', 0, 5},  {5, '9', 0, 5}};
  for (const Case& c : cases) {
    viewer.settings.tabWidth = static_cast<std::uint8_t>(c.before);
    Mark();
    Keys({{c.character, c.scan}});
    EXPECT_EQ(viewer.settings.tabWidth, c.after) << c.before << " " << int(c.character) << " " << int(c.scan);
    // An ignored digit must redraw nothing, so both marks have to survive it.
    const bool command = c.character != '0' && c.character != '9';
    EXPECT_EQ(KeyBarRedrawn(), command);
    EXPECT_EQ(TextRedrawn(), command);
    if (command) {
      EXPECT_EQ(pc.RowText(24).substr(41, 6), "TabW " + std::to_string(c.after));
    }
  }
}

TEST_F(Settings, RequestsAreTakenByTheirLowByte) {
  // 0x0103 has the low byte 3 and sets 3. 0x0100 has the low byte 0, which wraps to 8, just as 9
  // wraps to 1.
  SetTabWidth(viewer.setup, 0x0103);
  EXPECT_EQ(viewer.settings.tabWidth, 3);
  SetTabWidth(viewer.setup, 0x0100);
  EXPECT_EQ(viewer.settings.tabWidth, 8);
  SetTabWidth(viewer.setup, 9);
  EXPECT_EQ(viewer.settings.tabWidth, 1);
}

TEST_F(Settings, CaseStyleCharSetAndControlsCycleAndRedrawKeyBarThenText) {
  Mark();
  Keys({{0, 0x3D}});  // F3 changes nothing the key bar shows, which is redrawn all the same
  EXPECT_EQ(BytesOf(viewer.settings).showControls, 1);
  EXPECT_TRUE(KeyBarRedrawn());
  EXPECT_TRUE(TextRedrawn());
  EXPECT_FALSE(StatusRedrawn());
  // Two unmarked steps take the case style from 0 to 2, so the marked one reaches 3 and the one
  // after it wraps to 0.
  Keys({{0, 0x3E}, {0, 0x3E}});
  Mark();
  Keys({{0, 0x3E}});
  EXPECT_EQ(BytesOf(viewer.settings).caseStyle, 3);
  EXPECT_EQ(pc.RowText(24).substr(25, 6), "Orig. ");
  EXPECT_TRUE(TextRedrawn());  // the reserved words in their new case
  EXPECT_FALSE(StatusRedrawn());
  Keys({{0, 0x3E}});
  EXPECT_EQ(BytesOf(viewer.settings).caseStyle, 0);
  for (const std::string_view label : {"ANSI  ", "UTF-8 ", "ASCII "}) {
    Mark();
    Keys({{0, 0x42}});
    EXPECT_EQ(pc.RowText(24).substr(57, 6), label);
    EXPECT_TRUE(TextRedrawn());
  }
  EXPECT_EQ(BytesOf(viewer.settings).charSet, 0);
  Keys({{0, 0x3D}});
  EXPECT_EQ(BytesOf(viewer.settings).showControls, 0);
}

TEST_F(Settings, CtrlNTogglesTheLineNumbersKeepingTheViewAsFarAsTheClampLetsIt) {
  // 41 lines: a gutter of three cells, 77 text columns.
  viewer.viewport.topLine = 10;
  viewer.viewport.columnOffset = 2;
  RefreshText(viewer.display);
  Mark();
  Keys({{key::kCtrlN, 0}});
  EXPECT_EQ(viewer.settings.lineNumbers, LineNumbers::Shown);
  EXPECT_EQ(viewer.viewport.topLine, 10);
  EXPECT_EQ(viewer.viewport.columnOffset, 2);
  EXPECT_TRUE(TextRedrawn());
  EXPECT_FALSE(StatusRedrawn());
  EXPECT_EQ(pc.RowText(1).substr(0, 10), "11 ine 10 ");
  EXPECT_EQ(pc.RowText(23).substr(0, 10), "33 ine 32 ");
  // At the furthest offset the numbers' columns let the text go further;
  // without them the clamp takes the offset back.
  viewer.viewport.columnOffset = 200;
  RefreshText(viewer.display);
  // 200 is clamped to 2 * (128 - 77) = 102. With the numbers hidden all 80 columns hold text, and
  // the limit falls to 2 * (128 - 80) = 96.
  EXPECT_EQ(viewer.viewport.columnOffset, 2 * (128 - 77));
  Keys({{key::kCtrlN, 0}});
  EXPECT_EQ(viewer.settings.lineNumbers, LineNumbers::Hidden);
  EXPECT_EQ(viewer.viewport.topLine, 10);
  EXPECT_EQ(viewer.viewport.columnOffset, 96);
  // 96 lies below the limit of 102, so showing the numbers again leaves it alone.
  Keys({{key::kCtrlN, 0}});
  EXPECT_EQ(viewer.viewport.columnOffset, 96);
  EXPECT_EQ(pc.RowText(1).substr(0, 3), "11 ");
}

TEST_F(Settings, EightBackgroundStepsComeBackWithTheBlinkBitsCleared) {
  ColourTable start = viewer.colours;
  start[ColourRole::Reserved] = 0x9E;  // a blink bit from a configuration file
  start[ColourRole::Plain] = 0x87;
  viewer.colours = start;
  StepBackground(viewer.setup);
  EXPECT_EQ(viewer.colours[ColourRole::Identifier], 0x2B);
  EXPECT_EQ(viewer.colours[ColourRole::Blank], 0x2F);
  EXPECT_EQ(viewer.colours[ColourRole::Plain], 0x87);  // interface roles keep their values
  // With the step above this makes eight, a full round of the three background bits. A syntax
  // colour of 0x9E therefore returns as 0x1E, while Plain keeps 0x87 with its high bit.
  for (int i = 0; i < 7; ++i) StepBackground(viewer.setup);
  for (std::size_t i = 0; i < kColourCount; ++i) {
    const std::uint8_t expected = i <= IndexOf(ColourRole::Symbol) ? start[i] & 0x7F : start[i];
    EXPECT_EQ(viewer.colours[i], expected) << i;
  }
}

TEST_F(Settings, StepBackgroundRedrawsTheTextOnly) {
  Mark();
  Keys({{0, 0x58}});
  EXPECT_TRUE(TextRedrawn());
  EXPECT_FALSE(KeyBarRedrawn());
  EXPECT_EQ(pc.Attr(79, 5), viewer.colours[ColourRole::Blank]);
}

TEST_F(Settings, SwitchSchemeTellsTheSchemesApartByTheIdentifierEntry) {
  Mark();
  Keys({{0, 0x6C}});
  EXPECT_EQ(viewer.colours, kSchemeB);
  EXPECT_TRUE(KeyBarRedrawn());
  EXPECT_TRUE(TextRedrawn());
  EXPECT_TRUE(StatusRedrawn());
  Keys({{0, 0x6C}});
  EXPECT_EQ(viewer.colours, kSchemeA);
  // After a background step the table is neither scheme: kSchemeA first.
  Keys({{0, 0x58}, {0, 0x6C}});
  EXPECT_EQ(viewer.colours, kSchemeA);
  Keys({{0, 0x6C}});
  EXPECT_EQ(viewer.colours, kSchemeB);
}

TEST_F(Settings, KeyBarFieldsCallTheSameCommands) {
  struct Case {
    int column;
    SettingBytes after;
  };
  // Fields 3, 4, 6 and 8 lie at columns 16-23, 24-31, 40-47 and 56-63.
  for (const Case& c : {Case{17, {0, 0, 1, 8}}, {25, {1, 0, 1, 8}}, {41, {1, 0, 1, 1}}, {57, {1, 1, 1, 1}}}) {
    pc.Press(c.column, 24);
    pc.Release(c.column, 24);
    Keys({});
    EXPECT_EQ(BytesOf(viewer.settings), c.after) << c.column;
    EXPECT_EQ(viewer.settings.tabWidth, c.after.tabWidth) << c.column;
  }
}

}  // namespace
}  // namespace spiegel
