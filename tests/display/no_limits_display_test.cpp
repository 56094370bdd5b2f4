// Lines of any length on the screen: rendering from a cell far to the
// right, sideways scrolling to the end of the longest line, the search's
// match far right, the status bar's large counts and the percentage past
// 4 GiB.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "display/bars.h"
#include "display/viewport.h"
#include "tests/display/render_fixture.h"
#include "tools/search.h"

namespace spiegel {
namespace {

struct NoLimitsDisplay : testing::RenderFixture {
  // The file loaded as the start-up loads it, without limits.
  void Show(const std::string& bytes) {
    viewer.document.noLimits = true;
    on.pc.AddFile(testing::kTestFile, bytes);
    StartWithFile(viewer);
  }
  // Cells k (1-based, of the whole line) from..to of line n: characters
  // and attributes.
  std::pair<std::string, std::string> Cells(std::int64_t n, std::int64_t from, std::int64_t to) {
    std::string chars;
    std::string attributes;
    for (std::int64_t first = from - 1; first < to;) {
      CellLine cells;
      RenderLine(viewer.display, n, cells, first);
      if (cells.Cells() == 0) break;
      for (int k = 1; k <= cells.Cells() && first + k <= to; ++k) {
        chars += static_cast<char>(cells.Char(k));
        attributes += static_cast<char>(cells.Attribute(k));
      }
      first += cells.Cells();
    }
    return {chars, attributes};
  }
  std::string Row(int row) const { return on.pc.RowText(row); }
};

// A long line of Pascal: words, blanks, tabs, strings, numbers and both
// comments, some left open at the line's end.
std::string PascalLine(std::mt19937& random, std::size_t length) {
  static const std::vector<std::string> pieces = {"begin ",
                                                  "end; ",
                                                  "x := 1.5E3; ",
                                                  "'text' ",
                                                  "{ note } ",
                                                  "(* more *) ",
                                                  "\t",
                                                  "asm mov ax,1 end ",
                                                  "#13#10 ",
                                                  "$FF ",
                                                  "Identifier_With_A_Long_Name ",
                                                  "if a then ",
                                                  "  ",
                                                  "{ open",
                                                  "(* open",
                                                  "'open",
                                                  "\xE4\xC3\xA4 ",
                                                  "}",
                                                  "*)",
                                                  "// line comment { ",
                                                  "try x; except end; ",
                                                  "%1010 &17 "};
  std::string text;
  while (text.size() < length) text += pieces[random() % pieces.size()];
  text.resize(length);
  return text;
}

TEST_F(NoLimitsDisplay, ALongLineRendersTheSameFromAnyCellAndAShortOneAsWithLimits) {
  std::mt19937 random(2121);
  std::string bytes;
  std::vector<std::string> texts;
  for (int i = 0; i < 12; ++i) {
    texts.push_back(PascalLine(random, i % 3 == 0 ? 100 : 9000 + random() % 4000));
    bytes += texts.back() + "\n";
  }
  for (const CharSet charSet : {CharSet::Ascii, CharSet::Ansi, CharSet::Utf8}) {
    for (const std::uint8_t tabWidth : {std::uint8_t{8}, std::uint8_t{3}}) {
      for (const Controls controls : {Controls::Hidden, Controls::Shown}) {
        // Both dialects, the second with its line comments.
        const DialectChoice dialect = controls == Controls::Shown ? DialectChoice::Modern : DialectChoice::Turbo;
        testing::ViewerOnPc fresh;
        Viewer& v = fresh.viewer;
        for (std::size_t k = 0; k < testing::kClassLetters.size(); ++k)
          v.colours[k] = static_cast<std::uint8_t>(testing::kClassLetters[k]);
        v.settings.charSet = charSet;
        v.settings.tabWidth = tabWidth;
        v.settings.showControls = controls;
        v.settings.caseStyle = CaseStyle::Lower;
        v.document.noLimits = true;
        v.document.dialectChoice = dialect;
        fresh.pc.AddFile(testing::kTestFile, bytes);
        StartWithFile(v);
        v.settings.charSet = charSet;  // as chosen, whatever the file looked like
        v.startStates.Invalidate(0);
        const std::string what = std::to_string(static_cast<int>(charSet)) + "/" + std::to_string(tabWidth) + "/" +
                                 std::to_string(static_cast<int>(controls));
        for (std::int64_t n = 0; n < v.lines.Count(); ++n) {
          // The whole line, window after window from the left.
          std::vector<std::uint8_t> whole;
          for (std::int64_t first = 0;; first += CellLine::kMaxCells) {
            CellLine cells;
            RenderLine(v.display, n, cells, first);
            whole.insert(whole.end(), cells.bytes.begin(), cells.bytes.begin() + cells.length);
            if (cells.Cells() < CellLine::kMaxCells) break;
          }
          const std::int64_t total = static_cast<std::int64_t>(whole.size() / 2);
          ASSERT_EQ(total, LineCells(v.display, v.lines.Line(n))) << what << " line " << n;
          if (total <= CellLine::kMaxCells) {
            // As a limited file renders it.
            v.document.noLimits = false;
            CellLine limited;
            RenderLine(v.display, n, limited);
            v.document.noLimits = true;
            ASSERT_EQ(std::vector<std::uint8_t>(limited.bytes.begin(), limited.bytes.begin() + limited.length), whole)
                << what << " line " << n;
          }
          // Any window, in any order, from the marks set so far or anew.
          for (int probe = 0; probe < 12; ++probe) {
            if (probe == 6) v.viewCache.Forget();
            const std::int64_t first = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(total + 5));
            CellLine cells;
            RenderLine(v.display, n, cells, first);
            const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(2 * first), whole.size());
            const std::size_t size = std::min<std::size_t>(2 * CellLine::kMaxCells, whole.size() - from);
            ASSERT_EQ(std::vector<std::uint8_t>(cells.bytes.begin(), cells.bytes.begin() + cells.length),
                      std::vector<std::uint8_t>(whole.begin() + static_cast<std::ptrdiff_t>(from),
                                                whole.begin() + static_cast<std::ptrdiff_t>(from + size)))
                << what << " line " << n << " from cell " << first;
          }
        }
      }
    }
  }
}

// The state at the end of a long line, from the skims over its padded copy,
// is what the full lexer leaves there, token by token.
TEST(NoLimitsLexer, TheStateAfterALongLineIsTheFullLexersInBothDialects) {
  std::mt19937 random(256);
  for (const std::size_t length : {256u, 300u, 1000u, 5000u, 20000u}) {
    for (int round = 0; round < 4; ++round) {
      const std::string text = PascalLine(random, length);
      LineCopy copy;
      copy.Assign(text);
      for (const Dialect dialect : {Dialect::Turbo, Dialect::Modern}) {
        for (const LexState start : {LexState{0}, lexbit::BraceComment, lexbit::ParenComment, lexbit::AsmBlock}) {
          LexState state = start;
          std::size_t skip = 0;
          for (std::size_t pos = 1; pos <= copy.Length(); ++pos) {
            if (skip == 0) {
              state &= kTokenStartMask;
              skip = ScanToken(state, CaseStyle::AsWritten, copy, pos, dialect).skip;
            } else {
              --skip;
            }
          }
          ASSERT_EQ(StateAfterText(start, text, text.size(), dialect), AtLineEnd(state))
              << length << " " << static_cast<int>(dialect) << " from " << start;
        }
      }
    }
  }
}

TEST_F(NoLimitsDisplay, ColoursCaseTabsAndMarksFarRightAndAcrossLines) {
  viewer.settings.tabWidth = 8;
  viewer.settings.caseStyle = CaseStyle::Upper;
  Show(std::string(300, 'x') + " begin {open\n} end\t\xE4\n" + std::string(1000, ' ') + "\tb");
  // "BEGIN" re-cased at cells 302-306, the brace comment from 308 on, and
  // still open at the start of the next line.
  EXPECT_EQ(Cells(0, 301, 312), std::make_pair(std::string(" BEGIN {open"), std::string("_RRRRR_BBBBB")));
  EXPECT_EQ(Cells(1, 1, 9).second.substr(0, 6), "B_RRR_");
  // A tab after 1000 blanks ends on the stop at 1008; "b" is cell 1009.
  EXPECT_EQ(Cells(2, 1001, 1009).first, std::string(8, ' ') + "b");
  viewer.settings.showControls = Controls::Shown;
  EXPECT_EQ(Cells(2, 1000, 1010).first, "\xFA\x1A       b\x14");
  EXPECT_EQ(Cells(2, 1011, 1020).first, "");
  // In ANSI E4h is the screen's "ä".
  viewer.settings.charSet = CharSet::Ansi;
  EXPECT_EQ(Cells(1, 6, 10).first, "\x1A  \x84\x14");
  viewer.settings.caseStyle = CaseStyle::Lower;
  EXPECT_EQ(Cells(0, 302, 306).first, "begin");
}

TEST_F(NoLimitsDisplay, SidewaysScrollingReachesTheEndOfTheLongestLine) {
  Show("short\n" + std::string(300, 'a') + "Z\nshort\n");
  Viewport& view = viewer.viewport;
  // Further right than the end of the longest line is one blank column past it.
  view.columnOffset = 10'000;
  RefreshText(viewer.display);
  EXPECT_EQ(view.columnOffset, 2 * (301 - 79));
  EXPECT_EQ(Row(2).substr(0, 79), std::string(78, 'a') + "Z");
  EXPECT_EQ(LineEndsOffset(viewer.display), 2 * (301 - 79));
  // A gutter of two cells (four lines) narrows the text: the end comes to
  // the same place, and goes back when the numbers go.
  viewer.settings.lineNumbers = LineNumbers::Shown;
  view.columnOffset = 10'000;
  RefreshText(viewer.display);
  EXPECT_EQ(view.columnOffset, 2 * (301 - 77));
  EXPECT_EQ(Row(2), "2 " + std::string(76, 'a') + "Z ");
  EXPECT_EQ(LineEndsOffset(viewer.display), 2 * (301 - 77));
  viewer.settings.lineNumbers = LineNumbers::Hidden;
  RefreshText(viewer.display);
  EXPECT_EQ(view.columnOffset, 2 * (301 - 79));
  // A file of short lines scrolls as far as a limited one does.
  testing::ViewerOnPc other;
  other.viewer.document.noLimits = true;
  other.pc.AddFile(testing::kTestFile, "kurz\n");
  StartWithFile(other.viewer);
  other.viewer.viewport.columnOffset = 10'000;
  RefreshText(other.viewer.display);
  EXPECT_EQ(other.viewer.viewport.columnOffset, 96);
  EXPECT_EQ(LineEndsOffset(other.viewer.display), 0);
}

TEST_F(NoLimitsDisplay, ASearchMatchFarRightScrollsTheViewThereAndIsMarked) {
  Show("anfang\n" + std::string(3999, '.') + "ZIEL" + std::string(5000, '.') + "\n");
  viewer.search.searchText = "ziel";
  SearchNext(viewer.display, viewer.search, SearchCommand::Search);
  ASSERT_EQ(viewer.search.matchLine, 1);
  ASSERT_EQ(viewer.search.matchColumn, 4000);
  // e = 4 + 4000: the match ends at the right edge.
  EXPECT_EQ(viewer.viewport.columnOffset, 2 * (4004 - 80));
  // The file fits the screen: the line stays on the second text row, and
  // the match's last cell is in column 79.
  EXPECT_EQ(Row(2).substr(75, 5), "ZIEL.");
  const auto video = on.pc.VideoMemory();
  const auto attribute = [&](int column) { return video[static_cast<std::size_t>(2 * (2 * 80 + column) + 1)]; };
  for (int column = 75; column < 79; ++column)
    EXPECT_EQ(attribute(column), viewer.colours[ColourRole::StatusText]) << column;
  EXPECT_NE(attribute(74), viewer.colours[ColourRole::StatusText]);
  EXPECT_NE(attribute(79), viewer.colours[ColourRole::StatusText]);
}

TEST_F(NoLimitsDisplay, TheStatusBarCountsManyLinesAndEndsAtTheRowsEnd) {
  std::string bytes;
  for (int i = 0; i < 40'000; ++i) bytes += "zeile " + std::to_string(i) + "\n";
  Show(bytes);
  EXPECT_NE(Row(0).find(" Bytes \xB3 40001 Zeilen \xB3"), std::string::npos) << Row(0);
  // A size and a count too long for the row: the text stops at its end and
  // the first text row is the file's.
  viewer.document.displayName = std::string(20, 'n');
  viewer.document.fileSize = 123'456'789'012'345;
  DrawScreen(viewer.display);
  EXPECT_EQ(Row(0).substr(0, 8), "PASCAL: ");
  EXPECT_EQ(Row(1), "zeile 0" + std::string(73, ' '));
}

TEST(NoLimitsPercent, OffsetsBeyondFourGibibytesAreMeasuredIn64Bits) {
  testing::ViewerOnPc on;
  Viewer& viewer = on.viewer;
  viewer.document.noLimits = true;
  viewer.lines.Create(256, 256, false);
  // Lines ending at 1 GiB steps, the way a file of 7 GiB would end them.
  constexpr std::int64_t kGiB = std::int64_t{1} << 30;
  for (int i = 1; i <= 7 * 8; ++i) viewer.lines.Insert(0, i * kGiB / 8, "x");
  viewer.document.fileSize = 7 * kGiB;
  viewer.viewport.topLine = 40 - 22;  // the last line shown is line 40, ending at 5 GiB and 1/8
  DrawScreen(viewer.display);
  EXPECT_EQ(on.pc.RowText(0).substr(75, 4), " 73%");
  EXPECT_NE(on.pc.RowText(0).find(" 7516192768 Bytes "), std::string::npos) << on.pc.RowText(0);
}

}  // namespace
}  // namespace spiegel
