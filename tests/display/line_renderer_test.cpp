#include "display/line_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "display/lexer.h"
#include "platform/cp437.h"
#include "settings/setting_commands.h"
#include "tests/display/render_fixture.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;
using LineRendererTest = testing::RenderFixture;

TEST_F(LineRendererTest, TabsBlanksAndLineEnds) {
  const struct {
    std::uint8_t tabWidth;
    Controls showControls;
    std::string text;
    std::string chars;
    std::string classes;
  } cases[] = {
      {8, Controls::Hidden, "a\tb", "a       b", "I_______I"},
      {8, Controls::Hidden, "\tx", "        x", "________I"},
      {1, Controls::Hidden, "a\t\tb", "a  b", "I__I"},
      {4, Controls::Hidden, "ab\t\tc", "ab      c", "II______I"},
      {8, Controls::Shown, "a\tb", "a→      b¶"_cp437.str(), "I_______I_"},
      // Blanks show as "·" in their token's colour, inside a string too.
      {8, Controls::Shown, "x := 'a b'", "x·:=·'a·b'¶"_cp437.str(), "I_YY_SSSSS_"},
      {8, Controls::Shown, "'\t'", "'→      '¶"_cp437.str(), "SSSSSSSSS_"},
      {8, Controls::Shown, "", "¶"_cp437.str(), "_"},
      {8, Controls::Hidden, "", "", ""},
  };
  for (const auto& c : cases) {
    viewer.settings.tabWidth = c.tabWidth;
    viewer.settings.showControls = c.showControls;
    SetLines({c.text});
    const CellLine cells = Render(0);
    EXPECT_EQ(Chars(cells), c.chars) << "text: " << c.text << ", tabWidth " << int(c.tabWidth);
    EXPECT_EQ(Attributes(cells), c.classes) << "text: " << c.text << ", tabWidth " << int(c.tabWidth);
  }
}

TEST_F(LineRendererTest, LinesAreCutAt127Cells) {
  viewer.settings.showControls = Controls::Shown;
  const std::string full(127, 'a');
  const struct {
    std::string text;
    std::string chars;
  } cases[] = {
      {full, full},                                                             // no room for the end-of-line cell
      {std::string(126, 'a') + "\t", std::string(126, 'a') + "→"_cp437.str()},  // the tab makes one cell
      {std::string(255, 'a'), full},
      {std::string(126, 'a') + "bc", std::string(126, 'a') + "b"},
      {std::string(10, 'a'), std::string(10, 'a') + "¶"_cp437.str()},
  };
  for (const auto& c : cases) {
    SetLines({c.text});
    const CellLine cells = Render(0);
    EXPECT_EQ(Chars(cells), c.chars) << "length " << c.text.size();
    EXPECT_EQ(cells.length, 2 * c.chars.size());
  }
}

TEST_F(LineRendererTest, TextAfterTheCutIsNotLexed) {
  // Sixteen tabs make 128 cells: the "{" after them is never reached, and
  // neither is the "{" after 127 characters.
  SetLines({std::string(16, '\t') + "{", "x", std::string(127, 'a') + "{", "y"});
  EXPECT_EQ(Render(0).Cells(), 127);
  EXPECT_EQ(Attributes(Render(1)), "I");
  EXPECT_EQ(Attributes(Render(3)), "I");
  EXPECT_EQ(viewer.lines[1].lexState & kTokenStartMask, 0);
  EXPECT_EQ(viewer.lines[3].lexState & kTokenStartMask, 0);
}

TEST_F(LineRendererTest, AnsiTranslationBeforeLexing) {
  SetLines({"\xE4\xA0x", "\xC4"});
  EXPECT_EQ(Chars(Render(0)), "\xE4\xA0x");
  EXPECT_EQ(Attributes(Render(0)), "YYI");

  viewer.settings.charSet = CharSet::Ansi;  // the same line, drawn last, in the new set at once
  CellLine cells = Render(0);
  EXPECT_EQ(Chars(cells), "ä x"_cp437.str());
  EXPECT_EQ(Attributes(cells), "Y_I");  // A0h is a blank, so a blank run
  EXPECT_EQ(Chars(Render(1)), "Ä"_cp437.str());
  EXPECT_EQ(Chars(Render(0)), "ä x"_cp437.str());

  viewer.settings.charSet = CharSet::Ascii;
  EXPECT_EQ(Chars(Render(0)), "\xE4\xA0x");
  EXPECT_EQ(LineView(viewer.display, viewer.lines[1]), "\xC4");
}

TEST(LineViewCache, TheEmptyLastLineSharingItsEndDoesNotMixUpTheLinesBeforeIt) {
  // As loaded: line 1 ends at 6, and so does the empty line 2 after it.
  for (const CharSet charSet : {CharSet::Ansi, CharSet::Utf8}) {
    const bool ansi = charSet == CharSet::Ansi;
    testing::ViewerWithFile on(ansi ? "a\xE4\nb\xF6\n" : "a\xC3\xA4\nb\xC3\xB6\n");
    const LineStore& lines = on.viewer.lines;
    ASSERT_EQ(lines.Count(), 3);
    ASSERT_EQ(lines[2].endOffset, lines[1].endOffset);
    on.viewer.settings.charSet = charSet;
    const std::string first = "aä"_cp437.str();
    const std::string second = "bö"_cp437.str();
    EXPECT_EQ(LineView(on.viewer.display, lines[0]), first);
    EXPECT_EQ(LineView(on.viewer.display, lines[2]), "");
    EXPECT_EQ(LineView(on.viewer.display, lines[1]), second) << ansi;
    EXPECT_EQ(LineView(on.viewer.display, lines[2]), "");
    EXPECT_EQ(LineView(on.viewer.display, lines[0]), first) << ansi;
  }
}

TEST_F(LineRendererTest, Utf8DisplayTextIsWhatIsShownCellByCell) {
  viewer.settings.charSet = CharSet::Utf8;
  const struct {
    const char* what;
    std::string text;
    std::string view;
    std::string cells = "";  // when they differ from the view
  } cases[] = {
      {"letters", "Größe Äé", "Größe Äé"_cp437.str()},  // this file is UTF-8
      {"box drawing", "\xe2\x94\x8c\xe2\x94\x80\xe2\x95\x97", "┌─╗"_cp437.str()},
      {"Greek and signs", "\xce\xb1\xc2\xb1\xc2\xbd", "α±½"_cp437.str()},
      {"no glyph: one stand-in", "x\xe2\x82\xacy", "x■y"_cp437.str()},
      {"a truncated sequence", "\xc3x", "\xc3x"},  // each byte as its own glyph
      {"an overlong form", "\xc0\xaf", "\xc0\xaf"},
      {"a lone continuation byte", "\x84", "\x84"},
      {"bytes above F4h", "\xf5\xff", "\xf5\xff"},
      {"a tab after a letter counts its cell", "\xc3\xa4\tb", "ä\tb"_cp437.str(), "ä       b"_cp437.str()},
      // The loader keeps 127 bytes of a line; a sequence cut there shows
      // its lead byte.
      {"cut at the end", std::string(126, 'a') + "\xc3", std::string(126, 'a') + "\xc3"},
  };
  for (const auto& c : cases) {
    SetLines({c.text});
    EXPECT_EQ(LineView(viewer.display, viewer.lines[0]), c.view) << c.what;
    EXPECT_EQ(Chars(Render(0)), c.cells.empty() ? c.view : c.cells) << c.what;
  }
}

// The byte-order mark that starts a file: no cell in UTF-8, so line 1 is
// lexed, tabbed and marked from its first letter; three cells in ASCII and
// ANSI, as any three bytes are. A mark further down is a character.
TEST_F(LineRendererTest, AByteOrderMarkTakesNoCellInUtf8Only) {
  const std::string mark = "\xEF\xBB\xBF";
  SetLines({mark + "program p;", mark + "x", mark + "\tx"});
  viewer.settings.caseStyle = CaseStyle::Upper;
  viewer.search.highlight = 1;
  viewer.search.matchLine = 0;
  viewer.search.matchColumn = 1;
  viewer.search.searchText = "pro";
  viewer.search.matchLength = 3;
  const struct {
    CharSet charSet;
    std::string chars;
    std::string attributes;
  } cases[] = {
      {CharSet::Utf8, "PROGRAM p;", "###RRRR_IY"},
      {CharSet::Ascii, mark + "PROGRAM p;", "###RRRRRRR_IY"},
      {CharSet::Ansi, "\x8B\xAF\xA8PROGRAM p;", "###RRRRRRR_IY"},
  };
  for (const auto& c : cases) {
    viewer.settings.charSet = c.charSet;
    viewer.startStates.Invalidate(0);
    EXPECT_EQ(Chars(Render(0)), c.chars) << int(c.charSet);
    EXPECT_EQ(Attributes(Render(0)), c.attributes) << int(c.charSet);
  }
  viewer.settings.charSet = CharSet::Utf8;
  EXPECT_EQ(LineView(viewer.display, viewer.lines[0]), "program p;") << "what the search reads";
  EXPECT_EQ(Chars(Render(1)), "\xFEx");
  SetLines({mark + "\tx"});
  EXPECT_EQ(Chars(Render(0)), "        x");
}

TEST_F(LineRendererTest, Utf8LettersAreLexedAsTheirCellsAndF8ComputesStartStatesAnew) {
  // A string and a comment with umlauts take exactly their cells.
  viewer.settings.charSet = CharSet::Utf8;
  SetLines({"s:='\xc3\xa4\xc3\xb6';{\xc3\xbc}x"});
  EXPECT_EQ(Chars(Render(0)), "s:='äö';{ü}x"_cp437.str());
  EXPECT_EQ(Attributes(Render(0)), "IYYSSSSYBBBI");

  // Fifteen tabs fill 120 cells; four letters of two bytes then take 8
  // cells in ASCII, so the "{" lies past the last cell, and 4 in UTF-8,
  // where it opens a comment for the next line.
  std::string wide(15, '\t');
  for (int i = 0; i < 4; ++i) wide += "\xc3\xb6";
  SetLines({wide + "{", "x"});
  viewer.settings.charSet = CharSet::Ascii;
  EXPECT_EQ(Attributes(Render(1)), "I");
  ToggleCharSet(viewer.setup);  // ANSI: still two cells a letter
  EXPECT_EQ(Attributes(Render(1)), "I");
  ToggleCharSet(viewer.setup);  // UTF-8
  EXPECT_EQ(Attributes(Render(1)), "B");
  ToggleCharSet(viewer.setup);  // ASCII again
  EXPECT_EQ(Attributes(Render(1)), "I");
}

TEST_F(LineRendererTest, ANewTabWidthComputesStartStatesAnew) {
  // Sixteen tabs of 8 fill all 127 cells, so the "{" is past the last one;
  // at width 7 they take 112 and it opens a comment for the next line.
  SetLines({std::string(16, '\t') + "{", "x"});
  EXPECT_EQ(Attributes(Render(1)), "I");
  SetTabWidth(viewer.setup, 7);
  EXPECT_EQ(Attributes(Render(1)), "B");
  SetTabWidth(viewer.setup, 8);
  EXPECT_EQ(Attributes(Render(1)), "I");
}

TEST(AnsiTableTest, LowHalfIsIdentityAndHighHalfAsOnScreen) {
  for (std::size_t i = 0; i < 0x80; ++i) EXPECT_EQ(kAnsiTable[i], i);
  EXPECT_EQ(kAnsiTable[0x80], 0x7F);
  EXPECT_EQ(kAnsiTable[0xA0], 0x20);
  EXPECT_EQ(kAnsiTable[0xDF], 0xE1);  // ß
  EXPECT_EQ(kAnsiTable[0xE4], 0x84);  // ä
  EXPECT_EQ(kAnsiTable[0xFC], 0x81);  // ü
  EXPECT_EQ(kAnsiTable[0xFF], 0x98);  // ÿ
}

TEST_F(LineRendererTest, IndexBeyondTheStoreIsEmpty) {
  viewer.settings.showControls = Controls::Shown;
  SetLines({"a", "b"});
  CellLine cells = Render(0);
  RenderLine(viewer.display, 2, cells);
  EXPECT_EQ(cells.length, 0);
  RenderLine(viewer.display, 0xFFFF, cells);
  EXPECT_EQ(cells.length, 0);
  EXPECT_EQ(viewer.startStates.Lexed(), 1);
}

TEST_F(LineRendererTest, StartStatesAreLexedLazilyOnceInFileOrder) {
  // A comment from line 100 to line 300: its colour on line 500's
  // predecessors is right only if every line before was lexed in order.
  std::vector<std::string> texts(600, "x");
  texts[100] = "{";
  texts[200] = "";
  texts[300] = "}";
  SetLines(texts);
  std::uint32_t& rendered = viewer.viewCache.linesRendered;

  for (std::uint16_t n = 0; n <= 22; ++n) Render(n);
  EXPECT_EQ(viewer.startStates.Lexed(), 23);
  EXPECT_EQ(rendered, 2u * 23);  // each line lexed once, then drawn

  rendered = 0;
  EXPECT_EQ(Attributes(Render(500)), "I");
  EXPECT_EQ(viewer.startStates.Lexed(), 501);
  EXPECT_EQ(rendered, 478u + 1);  // lines 23 to 500 once each, then line 500
  // A stored state keeps the class bits of its line's last token; only the
  // bits that carry over matter.
  for (int k = 0; k <= 501; ++k) {
    const LexState expected = k > 100 && k <= 300 ? lexbit::BraceComment : 0;
    ASSERT_EQ(viewer.lines[static_cast<std::size_t>(k)].lexState & kTokenStartMask, expected) << "line " << k;
  }
  EXPECT_EQ(viewer.lines[502].lexState, 0);  // not reached yet: as loaded

  rendered = 0;
  EXPECT_EQ(Attributes(Render(250)), "B");
  Render(10);
  EXPECT_EQ(rendered, 2u);
  EXPECT_EQ(viewer.startStates.Lexed(), 501);

  // The last line: no state is stored past the end.
  Render(599);
  EXPECT_EQ(viewer.startStates.Lexed(), 600);
}

TEST_F(LineRendererTest, LineWithoutTextPassesOnItsOwnStartState) {
  SetLines({"{", "}", "", "y"});
  Render(0);
  Render(1);
  Render(0);  // leaves the open comment as the last state lexed
  EXPECT_EQ(Attributes(Render(3)), "I");
  EXPECT_EQ(viewer.lines[3].lexState & kTokenStartMask, 0);
}

TEST_F(LineRendererTest, SearchMatchIsMarkedByCellNumber) {
  SetLines({"a\tbcdefgh", "abcdefgh", "ab"});
  viewer.search.searchText = "xyz";
  viewer.search.matchLength = 3;
  viewer.search.highlight = 1;
  viewer.search.matchColumn = 5;
  viewer.search.matchLine = 0;
  // Cells 5 to 7 lie inside the tab's cells, not under the matched text.
  EXPECT_EQ(Attributes(Render(0)), "I___###_IIIIIII");
  EXPECT_EQ(Attributes(Render(1)), "IIIIIIII");  // another line

  viewer.search.matchLine = 2;
  viewer.search.matchColumn = 2;
  const CellLine cells = Render(2);
  EXPECT_EQ(Attributes(cells), "I#");  // cells past the line's end are not made
  EXPECT_EQ(cells.length, 4);

  viewer.search.highlight = 0;
  EXPECT_EQ(Attributes(Render(2)), "II");
}

// The catch-up skims lines instead of rendering them; it must leave exactly
// the state rendering leaves, class bits included, for any text, start state,
// character set and tab width.
TEST_F(LineRendererTest, LexingALineLeavesTheStateRenderingLeaves) {
  // Pieces that meet every rule of the lexer and its edges: delimiters at the
  // line's end, words that open and close blocks, ANSI bytes that become
  // letters or blanks, UTF-8 letters whole and cut, tabs that push the text
  // past the last cell.
  const std::vector<std::string> pieces = {
      "{",
      "}",
      "(*",
      "*)",
      "(",
      ")",
      "*",
      "'",
      "''",
      "#",
      "#$0D",
      "$",
      "$FFe",
      "1..9",
      "1.",
      "1.5E3",
      "1e",
      "x",
      "@",
      "@@a",
      "_a1",
      "asm",
      "END",
      "Asm",
      "endx",
      "begin",
      " ",
      "\t",
      "\t\t",
      ";",
      "\xc1SM",
      "\xc8ND",
      "\xa0",
      "\xe4",
      "\x00",
      "ABSOLUTE",
      "implementation",
      "destructors",
      "\xc3\xa4",
      "\xe2\x94",
      "\x80",
  };
  const std::vector<LexState> starts = {0,
                                        lexbit::BraceComment,
                                        lexbit::ParenComment,
                                        lexbit::AsmBlock,
                                        lexbit::AsmBlock | lexbit::BraceComment,
                                        lexbit::Identifier,
                                        0xFC00};
  LineStore store;
  store.Create(256, 256);
  std::mt19937 random(1234);
  for (int round = 0; round < 20000; ++round) {
    // Half the lines without a comment opener, which take the short way.
    const bool plain = round % 2 == 0;
    std::string text;
    const int count = static_cast<int>(random() % 24);
    while (static_cast<int>(text.size()) < count * 2) {
      const std::string& piece = pieces[random() % pieces.size()];
      if (!plain || (piece.find('{') == std::string::npos && piece != "(" && piece != "(*")) text += piece;
    }
    if (random() % 8 == 0) text += std::string(random() % 100, 'a');
    text.resize(std::min<std::size_t>(text.size(), 127));
    const LexState start = starts[random() % starts.size()];
    viewer.settings.charSet = static_cast<CharSet>(random() % 3);
    viewer.settings.tabWidth = static_cast<std::uint8_t>(1 + random() % 8);
    viewer.settings.caseStyle = static_cast<CaseStyle>(random() % 4);
    if (store.Count() == LineStore::kMaxEntries) store.Create(256, 256);
    store.Insert(start, 2 * round + 2, text);
    const SourceLine& line = store[static_cast<std::size_t>(store.Count() - 1)];

    viewer.currentState = 0x5555;
    CellLine cells;
    CellsOfLine(viewer.display, cells, line);
    const LexState rendered = viewer.currentState;
    viewer.currentState = 0x5555;
    LexLine(viewer.display, line);
    ASSERT_EQ(viewer.currentState, rendered)
        << "text \"" << text << "\" from state " << start << ", charSet " << static_cast<int>(viewer.settings.charSet)
        << ", tab width " << int{viewer.settings.tabWidth};
  }
}

}  // namespace
}  // namespace spiegel
