#include "tools/search.h"

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "platform/key_codes.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::NumberedLines;
using testing::ViewerWithFile;

TEST(UpperCase, MapsExactlyTheLettersWithACapitalInTheCodePage) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::string upper = UpperCase437(all);
  for (int c = 0; c < 256; ++c) {
    int expected = c;
    if (c >= 'a' && c <= 'z') expected = c - 'a' + 'A';
    for (const auto& [from, to] : {std::pair{0x81, 0x9A},
                                   {0x82, 0x90},
                                   {0x84, 0x8E},
                                   {0x86, 0x8F},
                                   {0x87, 0x80},
                                   {0x91, 0x92},
                                   {0x94, 0x99},
                                   {0xA4, 0xA5}})
      if (c == from) expected = to;
    EXPECT_EQ(static_cast<unsigned char>(upper[static_cast<std::size_t>(c)]), expected) << c;
  }
}

TEST(Find, IgnoresCaseForLettersWithCapitalsOnly) {
  struct Case {
    std::string text, pattern;
    int position;
  };
  const Case cases[] = {
      {"Gr\x81\xE1 dich", "GR\x9A\xE1", 1},  // grüß finds GRÜß: ß has no capital
      {"Gr\x9A\xE1 dich", "GR\x9A\xE1", 1},
      {"Gru\xE1", "GR\x9A\xE1", 0},  // ü is not u
      {"caf\x83", "CAF\x83", 1},     // â finds only â
      {"caf\x85", "CAF\x83", 0},
      {"the end", "END", 5},
      {"", "X", 0},
      {"ab", "ABC", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindUpperCase437(c.text, c.pattern), c.position) << c.text;
}

struct Search : ::testing::Test, ViewerWithFile {
  Search()
      : ViewerWithFile(
            "begin\r\n"                  // 0
            "  writeln('Begin');\r\n"    // 1
            "  x := begin + BEGIN;\r\n"  // 2
            "\r\n"                       // 3
            "  gr\x81\xE1"
            "e\r\n" +
            NumberedLines(50) +                                // 4, then 5..54
            std::string(69, ' ') + "fifteen_letters" + "\r\n"  // 55
            + "tail 0\r\ntail 1\r\ntail 2\r\ntail 3\r\n"       // 56..59
            + "the marker\r\n") {}                             // 60, then an empty 61
  void Find(const std::string& text, SearchCommand command = SearchCommand::Search) {
    viewer.search.searchText = text;
    SearchNext(viewer.display, viewer.search, command);
  }
};

TEST_F(Search, StartsBelowTheTopLineAndTakesOneMatchPerLine) {
  Find("BEGIN");
  EXPECT_EQ(viewer.viewport.topLine, 1);
  EXPECT_EQ(viewer.search.matchLine, 1);
  EXPECT_EQ(viewer.search.matchColumn, 12);
  EXPECT_EQ(viewer.search.highlight, 1);
  EXPECT_EQ(pc.Attr(11, 1), viewer.colours[ColourRole::StatusText]);
  EXPECT_EQ(pc.Attr(15, 1), viewer.colours[ColourRole::StatusText]);
  EXPECT_NE(pc.Attr(16, 1), viewer.colours[ColourRole::StatusText]);
  EXPECT_EQ(viewer.viewport.drawnTopLine, viewer.viewport.topLine);
  // Searching again from a match on the top line starts below it, as F7 does.
  Find("BEGIN", SearchCommand::SearchAgain);
  EXPECT_EQ(viewer.search.matchLine, 2);
  EXPECT_EQ(viewer.search.matchColumn, 8);  // the second match in the line is skipped
}

TEST_F(Search, LowerCaseUmlautsFindCapitals) {
  Find("gr\x81\xE1");
  EXPECT_EQ(viewer.search.matchLine, 4);
  EXPECT_EQ(viewer.search.matchColumn, 3);
}

TEST_F(Search, AMatchEndingBeyondColumnEightyScrollsSideways) {
  viewer.viewport.columnOffset = 40;
  Find("FIFTEEN_LETTERS");
  EXPECT_EQ(viewer.search.matchColumn, 70);
  EXPECT_EQ(viewer.viewport.columnOffset, 10);  // e = 85: five cells
  viewer.viewport.topLine = 0;
  viewer.viewport.columnOffset = 40;
  Find("line 1");
  EXPECT_EQ(viewer.viewport.columnOffset, 0);
}

TEST(SearchWithLineNumbers, TheSidewaysRuleCountsOnlyTheTextColumnsRightOfTheGutter) {
  // 150 lines, a gutter of four cells: a match ending at column 78 (its
  // last character at 77) lies beyond the 76 text columns.
  const std::string bytes = NumberedLines(120) + std::string(73, ' ') + "ZIEL\r\n" + NumberedLines(28) + "end";
  for (const LineNumbers numbers : {LineNumbers::Hidden, LineNumbers::Shown}) {
    ViewerWithFile on(bytes);
    on.viewer.settings.lineNumbers = numbers;
    on.viewer.search.searchText = "ziel";
    SearchNext(on.viewer.display, on.viewer.search, SearchCommand::Search);
    EXPECT_EQ(on.viewer.viewport.topLine, 120);
    const bool shown = numbers == LineNumbers::Shown;
    EXPECT_EQ(on.viewer.viewport.columnOffset, shown ? 4 : 0);
    EXPECT_EQ(on.pc.RowText(1),
              shown ? "121 " + std::string(71, ' ') + "ZIEL " : std::string(73, ' ') + "ZIEL" + std::string(3, ' '));
    const int first = shown ? 75 : 73;
    EXPECT_NE(on.pc.Attr(first - 1, 1), on.viewer.colours[ColourRole::StatusText]);
    for (int column = first; column < first + 4; ++column)
      EXPECT_EQ(on.pc.Attr(column, 1), on.viewer.colours[ColourRole::StatusText]) << column;
    EXPECT_NE(on.pc.Attr(first + 4, 1), on.viewer.colours[ColourRole::StatusText]);
  }
}

TEST_F(Search, AMatchInTheLastScreenfulKeepsTheScreenFull) {
  Find("marker");
  EXPECT_EQ(viewer.search.matchLine, 60);
  EXPECT_EQ(viewer.viewport.topLine, 62 - 23);
  // The highlight is drawn on the match's row all the same.
  EXPECT_EQ(pc.Attr(4, 60 - 39 + 1), viewer.colours[ColourRole::StatusText]);
  EXPECT_EQ(pc.RowText(22).substr(0, 10), "the marker");
  // A new search starts below the corrected top line and finds it again.
  Find("marker");
  EXPECT_EQ(viewer.search.matchLine, 60);
  EXPECT_EQ(viewer.search.highlight, 1);
}

TEST_F(Search, AMissShowsTheTextAsTypedAndLeavesTheView) {
  viewer.viewport.topLine = 3;
  RefreshText(viewer.display);
  bool shown = false;
  pc.Checkpoint([&] {
    shown = pc.RowText(10).find("Konnte Zeichenkette nicht finden:") != std::string::npos &&
            pc.RowText(11).find("\"Nirgends\"") != std::string::npos;
  });
  pc.Key(key::kEnter);
  Find("Nirgends");
  EXPECT_TRUE(shown);
  EXPECT_EQ(viewer.viewport.topLine, 3);
  EXPECT_EQ(viewer.search.matchColumn, 0);
  EXPECT_EQ(viewer.search.matchLine, viewer.lines.Count());
  EXPECT_EQ(pc.RowText(11).substr(0, 6), "line 8");  // the box is gone
}

// Two matches in the last screenful, one above it; the screen keeps lines
// 23 to 45 once the view reaches the end.
struct SearchAtTheEnd : ::testing::Test, ViewerWithFile {
  static constexpr int kLastTop = 46 - 23;
  SearchAtTheEnd()
      : ViewerWithFile("ziel null\r\n" + NumberedLines(40) +                 // 0, then 1..40
                       "ziel eins\r\nmitte\r\nziel zwei\r\nschluss\r\n") {}  // 41..44, then an empty 45
  bool MissShown() const {
    return pc.RowText(10).find("Konnte Zeichenkette nicht finden:") != std::string::npos &&
           pc.RowText(11).find("\"ziel\"") != std::string::npos;
  }
  // The row of a line on the screen, counted from 0 with the status bar.
  int RowOf(int line) const { return 1 + line - static_cast<int>(viewer.viewport.topLine); }
  void ExpectMatch(int line) {
    EXPECT_EQ(viewer.viewport.drawnTopLine, kLastTop);
    EXPECT_EQ(viewer.search.matchLine, line);
    EXPECT_EQ(viewer.search.highlight, 1);
    EXPECT_EQ(pc.Attr(0, RowOf(line)), viewer.colours[ColourRole::StatusText]) << line;
  }
  void SearchFor(const std::string& text) {
    pc.ExtendedKey(key::kF7);  // the first letter typed replaces the text shown
    pc.Keys(text);
    pc.Key(key::kEnter);
  }
};

TEST_F(SearchAtTheEnd, ShiftF7GoesOnThroughTheLastScreenfulAndThenReportsTheEnd) {
  SearchFor("ziel");
  pc.Checkpoint([&] { ExpectMatch(41); });
  pc.ExtendedKey(key::kShiftF7);  // the second match on the same screen
  pc.Checkpoint([&] {
    ExpectMatch(43);
    EXPECT_NE(pc.Attr(0, RowOf(41)), viewer.colours[ColourRole::StatusText]);
  });
  // Past the last match: the end, and again on every further Shift-F7.
  int misses = 0;
  for (int k = 0; k < 3; ++k) {
    pc.ExtendedKey(key::kShiftF7);
    pc.Checkpoint([&] { misses += MissShown() ? 1 : 0; });
    pc.Key(key::kEnter);
    pc.SettledCheckpoint([&] {
      EXPECT_EQ(viewer.viewport.drawnTopLine, kLastTop);
      EXPECT_FALSE(MissShown());
      // No row keeps the highlight once nothing more was found.
      for (int line = kLastTop; line < 46; ++line)
        EXPECT_NE(pc.Attr(0, RowOf(line)), viewer.colours[ColourRole::StatusText]) << line;
    });
  }
  // Once the view moves, Shift-F7 searches below the top line again.
  pc.ExtendedKey(key::kUp);
  pc.ExtendedKey(key::kShiftF7);
  pc.Checkpoint([&] { ExpectMatch(41); });
  pc.Key(key::kEsc);
  MainLoop(viewer);
  EXPECT_EQ(misses, 3);
  EXPECT_TRUE(pc.ScriptDone());
}

TEST_F(SearchAtTheEnd, F7StillStartsBelowTheTopLineAndFindsWhatTheScreenShowsAfterAMiss) {
  SearchFor("ziel");
  pc.Checkpoint([&] { ExpectMatch(41); });
  // F7 with the same text while the match is shown: the same line again.
  SearchFor("ziel");
  pc.Checkpoint([&] { ExpectMatch(41); });
  pc.ExtendedKey(key::kShiftF7);
  pc.ExtendedKey(key::kShiftF7);
  bool missed = false;
  pc.Checkpoint([&] { missed = MissShown(); });
  pc.Key(key::kEnter);
  // The box drops keys typed ahead while it closes.
  pc.SettledCheckpoint([] {});
  // After the miss a new text is looked for from the view, on this screen.
  SearchFor("mitte");
  pc.Checkpoint([&] { ExpectMatch(42); });
  pc.Key(key::kEsc);
  MainLoop(viewer);
  EXPECT_TRUE(missed);
  EXPECT_TRUE(pc.ScriptDone());
}

TEST_F(Search, ShiftF7BeforeAnyTextDoesNothingAtAll) {
  pc.SetCell(40, 5, '*', 0x4F);
  pc.ExtendedKey(key::kShiftF7);
  pc.Key(key::kEsc);
  MainLoop(viewer);
  EXPECT_EQ(pc.Char(40, 5), '*');
  EXPECT_EQ(viewer.search.highlight, 0);
}

}  // namespace
}  // namespace spiegel
