#include "tools/search.h"

#include <gtest/gtest.h>

#include "app/main_loop.h"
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
  void Find(const std::string& text) {
    viewer.search.searchText = text;
    SearchNext(viewer.display, viewer.search);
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
  Find("BEGIN");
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

TEST_F(Search, AMatchInTheLastScreenfulKeepsTheScreenFull) {
  Find("marker");
  EXPECT_EQ(viewer.search.matchLine, 60);
  EXPECT_EQ(viewer.viewport.topLine, 62 - 23);
  // The highlight is drawn on the match's row all the same.
  EXPECT_EQ(pc.Attr(4, 60 - 39 + 1), viewer.colours[ColourRole::StatusText]);
  EXPECT_EQ(pc.RowText(22).substr(0, 10), "the marker");
  // The next search starts below the corrected top line and finds it again.
  Find("marker");
  EXPECT_EQ(viewer.search.matchLine, 60);
}

TEST_F(Search, AMissShowsTheTextAsTypedAndLeavesTheView) {
  viewer.viewport.topLine = 3;
  RefreshText(viewer.display);
  bool shown = false;
  pc.Checkpoint([&] {
    shown = pc.RowText(10).find("Konnte Zeichenkette nicht finden:") != std::string::npos &&
            pc.RowText(11).find("\"Nirgends\"") != std::string::npos;
  });
  pc.Key(0x0D);
  Find("Nirgends");
  EXPECT_TRUE(shown);
  EXPECT_EQ(viewer.viewport.topLine, 3);
  EXPECT_EQ(viewer.search.matchColumn, 0);
  EXPECT_EQ(viewer.search.matchLine, viewer.lines.Count());
  EXPECT_EQ(pc.RowText(11).substr(0, 6), "line 8");  // the box is gone
}

TEST_F(Search, ShiftF7BeforeAnyTextDoesNothingAtAll) {
  pc.SetCell(40, 5, '*', 0x4F);
  pc.ExtendedKey(0x5A);
  pc.Key(0x1B);
  MainLoop(viewer);
  EXPECT_EQ(pc.Char(40, 5), '*');
  EXPECT_EQ(viewer.search.highlight, 0);
}

}  // namespace
}  // namespace spiegel
