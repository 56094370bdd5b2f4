#include <gtest/gtest.h>

#include <string>

#include "app/main_loop.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "tools/go_to_line.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;
using testing::ViewerWithFile;

using key::kEnter;
using key::kEsc;

constexpr int kLines = 100;
constexpr int kLastTop = kLines - 23;
const std::string kLongLine = std::string(100, 'a') + "END";  // 103 characters

// "line k" for every k but three: blanks before a text, an empty line and
// a line wider than the screen.
std::string Source() {
  std::string bytes;
  for (int k = 0; k < kLines; ++k) {
    if (k == 40)
      bytes += "    indented text";
    else if (k == 41)
      bytes += "";
    else if (k == 42)
      bytes += kLongLine;
    else
      bytes += "line " + std::to_string(k);
    if (k + 1 < kLines) bytes += "\r\n";
  }
  return bytes;
}

// The first row of the screen that holds the text; -1 for none.
int RowHolding(const platform::ScriptedPc& pc, std::string_view text) {
  for (int row = 0; row < 25; ++row)
    if (pc.RowText(row).find(text) != std::string::npos) return row;
  return -1;
}

struct GoToLineBox : ::testing::Test, ViewerWithFile {
  GoToLineBox() : ViewerWithFile(Source()) {}
  void Enter(const std::string& entry) {
    pc.Key(key::kCtrlG);
    pc.Keys(entry);
    pc.Key(kEnter);
  }
  void Quit() {
    pc.Key(kEsc);
    MainLoop(viewer);
    EXPECT_TRUE(pc.ScriptDone());
  }
};

TEST_F(GoToLineBox, AsksInItsBoxOfferingTheTopLine) {
  viewer.viewport.topLine = 5;
  RefreshText(viewer.display);
  std::string title, prompt, field;
  pc.Key(key::kCtrlG);
  pc.SettledCheckpoint([&] {
    title = pc.RowText(10).substr(33, 15);
    prompt = pc.RowText(11).substr(10, 24);
    field = pc.RowText(12).substr(10, 21);
    EXPECT_EQ(pc.Attr(10, 12), viewer.colours[ColourRole::InputText]);
    EXPECT_EQ(pc.Attr(29, 12), viewer.colours[ColourRole::InputText]);
    EXPECT_EQ(pc.Attr(30, 12), viewer.colours[ColourRole::BoxText]);
    EXPECT_EQ(pc.Attr(11, 11), viewer.colours[ColourRole::BoxText]);
  });
  pc.Keys("30");  // the first key replaces the number offered
  pc.Key(kEnter);
  pc.Checkpoint([&] { EXPECT_EQ(viewer.viewport.drawnTopLine, 29); });
  Quit();
  EXPECT_EQ(title, " Gehe zu Zeile ");
  EXPECT_EQ(prompt, "Zeile oder Zeile,Spalte:");
  EXPECT_EQ(field, "6" + std::string(20, ' '));
}

// Each form puts its line on top, marked from its column or the first
// character that is no blank to the end of the text; the top line stops
// at the last screenful, the mark stays on its line's row.
TEST(GoToLineForms, EachFormLandsAndMarks) {
  const struct {
    std::string entry;
    int topLine;
    int markLine;      // -1: no mark
    int firstMarked;   // 0-based column of the line
    int markedCount;   // characters
    int columnOffset;  // bytes
  } cases[] = {
      {"12", 11, 11, 0, 7, 0},
      {"  12  ", 11, 11, 0, 7, 0},
      {"12,3", 11, 11, 2, 5, 0},
      {"12:3", 11, 11, 2, 5, 0},
      {"(12,3)", 11, 11, 2, 5, 0},
      {" ( 12 , 3 ) ", 11, 11, 2, 5, 0},
      {"(12)", 11, 11, 0, 7, 0},
      {"12,99", 11, 11, 6, 1, 0},  // past the end: the end
      {"41", 40, 40, 4, 13, 0},    // from the first character that is no blank
      {"41,2", 40, 40, 1, 16, 0},  // a column asked for may be a blank
      {"42", 41, -1, 0, 0, 0},     // an empty line: no mark
      {"42,5", 41, -1, 0, 0, 0},
      {"43,50", 42, 42, 49, 54, 0},                     // the column in view: no sideways scroll
      {"43,90", 42, 42, 89, 14, 20},                    // column 90 on the right edge
      {"43,500", 42, 42, 102, 1, 46},                   // its end on the right edge
      {"96", kLastTop, 95, 0, 7, 0},                    // the last screenful stays full
      {"100", kLastTop, 99, 0, 7, 0},                   // the last line
      {"99999999999999999999", kLastTop, 99, 0, 7, 0},  // past the last: the last
  };
  for (const auto& c : cases) {
    ViewerWithFile on(Source());
    on.pc.Key(key::kCtrlG);
    on.pc.Keys(c.entry);
    on.pc.Key(kEnter);
    on.pc.Checkpoint([&] {
      const Viewport& view = on.viewer.viewport;
      EXPECT_EQ(view.drawnTopLine, c.topLine) << c.entry;
      EXPECT_EQ(view.drawnColumnOffset, c.columnOffset) << c.entry;
      EXPECT_EQ(on.viewer.search.highlight, c.markLine >= 0 ? 1 : 0) << c.entry;
      EXPECT_FALSE(on.viewer.search.markedBySearch) << c.entry;
      if (c.markLine < 0) return;
      const int row = c.markLine - c.topLine + 1;
      const int first = c.firstMarked - c.columnOffset / 2;
      const auto marked = [&](int column) {
        return on.pc.Attr(column, row) == on.viewer.colours[ColourRole::StatusText];
      };
      if (first > 0) {
        EXPECT_FALSE(marked(first - 1)) << c.entry;
      }
      for (int k = 0; k < c.markedCount && first + k < 80; ++k) EXPECT_TRUE(marked(first + k)) << c.entry << " " << k;
      if (first + c.markedCount < 80) {
        EXPECT_FALSE(marked(first + c.markedCount)) << c.entry;
      }
    });
    on.pc.Key(kEsc);
    MainLoop(on.viewer);
    EXPECT_TRUE(on.pc.ScriptDone()) << c.entry;
  }
}

TEST(GoToLineForms, AMalformedEntryGetsItsMessageAndTheViewStays) {
  const std::string entries[] = {"0", "-3", "+5", "zwölf"_cp437.str(), "12,0", "12,", "1 2", "(12", "12;3"};
  for (const std::string& entry : entries) {
    ViewerWithFile on(Source());
    on.viewer.viewport.topLine = 20;
    on.viewer.viewport.columnOffset = 6;
    RefreshText(on.viewer.display);
    int title = -1, first = -1, second = -1;
    on.pc.Key(key::kCtrlG);
    on.pc.Keys(entry);
    on.pc.Key(kEnter);
    on.pc.SettledCheckpoint([&] {
      title = RowHolding(on.pc, " Fehler ");
      first = RowHolding(on.pc, "Ungültige Zeilenangabe:"_cp437);
      second = RowHolding(on.pc, "\"" + entry + "\"");
    });
    on.pc.Key(kEnter);  // closes the message
    on.pc.SettledCheckpoint([&] {
      EXPECT_EQ(RowHolding(on.pc, " Fehler "), -1) << entry;
      EXPECT_EQ(on.viewer.viewport.drawnTopLine, 20) << entry;
      EXPECT_EQ(on.viewer.viewport.drawnColumnOffset, 6) << entry;
      EXPECT_EQ(on.viewer.search.highlight, 0) << entry;
    });
    on.pc.Key(kEsc);
    MainLoop(on.viewer);
    EXPECT_TRUE(on.pc.ScriptDone()) << entry;
    EXPECT_GT(title, 0) << entry;
    EXPECT_EQ(first, title + 1) << entry;
    EXPECT_EQ(second, title + 2) << entry;
  }
}

TEST(GoToLineForms, EscOrAnEmptyEntryChangesNothing) {
  const struct {
    std::string name;
    std::vector<std::uint16_t> keys;  // a character, or 0x100 + an extended key
  } cases[] = {
      {"Esc", {'5', '0', kEsc}},
      {"F10", {'5', '0', 0x100 + key::kF10}},
      {"the number taken away", {0x100 + key::kDel, 0x100 + key::kDel, kEnter}},
      {"blanks only", {' ', ' ', kEnter}},
  };
  for (const auto& c : cases) {
    ViewerWithFile on(Source());
    on.viewer.viewport.topLine = 20;
    on.viewer.viewport.columnOffset = 6;
    RefreshText(on.viewer.display);
    const std::string before = on.pc.RowText(1);
    on.pc.Key(key::kCtrlG);
    for (const std::uint16_t k : c.keys) {
      if (k >= 0x100)
        on.pc.ExtendedKey(static_cast<std::uint8_t>(k - 0x100));
      else
        on.pc.Key(static_cast<std::uint8_t>(k));
    }
    on.pc.Checkpoint([&] {
      EXPECT_EQ(on.viewer.viewport.drawnTopLine, 20) << c.name;
      EXPECT_EQ(on.viewer.viewport.drawnColumnOffset, 6) << c.name;
      EXPECT_EQ(on.viewer.search.highlight, 0) << c.name;
      EXPECT_EQ(RowHolding(on.pc, "Gehe zu Zeile"), -1) << c.name;
      EXPECT_EQ(RowHolding(on.pc, " Fehler "), -1) << c.name;
      EXPECT_EQ(on.pc.RowText(1), before) << c.name;
    });
    on.pc.Key(kEsc);
    MainLoop(on.viewer);
    EXPECT_TRUE(on.pc.ScriptDone()) << c.name;
  }
}

// The mark of a line gone to is no match: a repeated search starts below
// the top line, not below the marked line the last screenful shows lower.
TEST_F(GoToLineBox, ShiftF7AfterItStartsBelowTheTopLine) {
  viewer.search.searchText = "line";
  Enter("96");
  pc.Checkpoint([&] { ASSERT_EQ(viewer.viewport.drawnTopLine, kLastTop); });
  pc.ExtendedKey(key::kShiftF7);
  pc.Checkpoint([&] {
    EXPECT_EQ(viewer.search.matchLine, kLastTop + 1);
    EXPECT_TRUE(viewer.search.markedBySearch);
  });
  Quit();
}

}  // namespace
}  // namespace spiegel
