#include "display/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/display/render_fixture.h"

namespace spiegel {
namespace {

using LexerTest = testing::RenderFixture;

// The lengths of the tokens of one line lexed from state 0, as the renderer
// steps through them.
std::vector<int> TokenLengths(std::string_view text) {
  LineCopy line;
  line.Assign(text);
  LexState state = 0;
  std::vector<int> lengths;
  for (std::size_t pos = 1; pos <= line.Length();) {
    state &= TokenStartMask;
    const TokenScan scan = ScanToken(state, 3, line, pos);
    const int length = std::min<int>(scan.skip + 1, static_cast<int>(line.Length() - pos + 1));
    lengths.push_back(length);
    pos += static_cast<std::size_t>(length);
  }
  return lengths;
}

TEST(ScanTokenTest, TokenBoundaries) {
  const struct {
    std::string text;
    std::vector<int> lengths;
  } cases[] = {
      {"1..9", {1, 1, 1, 1}},
      {"x:=1", {1, 1, 1, 1}},
      {"1.5E3", {5}},
      {"1e10;", {4, 1}},
      {"7.", {2}},  // a digit then "." at the line end
      {"#13#10", {3, 3}},
      {"#$0D", {4}},
      {"#x", {1, 1}},
      {"$", {1}},
      {"$1fG", {3, 1}},
      {"@Proc", {5}},
      {"@@x", {1, 2}},
      {"'it''s'", {4, 3}},
      {"'open", {5}},
      {"x'", {1, 1}},
      {"  \t x", {4, 1}},
      {"(x", {1, 1}},
      {"(*)", {2, 1}},  // opens and does not close
      {"a_1+_b", {3, 1, 2}},
      {"Gr\x81n", {2, 1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(TokenLengths(c.text), c.lengths) << "text: " << c.text;
}

TEST(ScanTokenTest, ClosingDelimitersHoldTheCommentColour) {
  LineCopy line;
  line.Assign("}*)");
  LexState state = lexbit::BraceComment | lexbit::AsmBlock;
  TokenScan scan = ScanToken(state, 0, line, 1);
  EXPECT_EQ(state, lexbit::AsmBlock);
  EXPECT_EQ(scan.skip, 0);
  EXPECT_EQ(scan.hold, 1);

  state = lexbit::ParenComment;
  scan = ScanToken(state, 0, line, 2);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(scan.skip, 1);
  EXPECT_EQ(scan.hold, 2);
}

// Every character's class, line after line, as the renderer colours them
// (letters of kClassLetters; "_" is a blank run).
TEST_F(LexerTest, ClassOfEveryCharacter) {
  const struct {
    std::vector<std::string> lines;
    std::vector<std::string> classes;
  } cases[] = {
      {{"1..9", "x:=1", "1.5E3 1e10", "x:=7."}, {"NYYN", "IYYN", "NNNNN_NNNN", "IYYNN"}},
      {{"#13#10", "#$0D;", "# x", "#"}, {"CCCCCC", "CCCCY", "C_I", "C"}},
      {{"$", "$FF+", "$G"}, {"N", "NNNY", "NI"}},
      {{"@Proc", "@@x", "@begin", "a_1"}, {"IIIII", "III", "IIIIII", "III"}},
      // Strings: no escapes, no continuation, and a "{" inside opens nothing.
      {{"'it''s'", "x:='", "a", "s:='{';y", "z"}, {"SSSSSSS", "IYYS", "I", "IYYSSSYI", "I"}},
      // A brace comment across lines, with an empty line, "(*" and a quote
      // inside; the "}" keeps the comment's colour.
      {{"x { (* '", "", "still } y"}, {"I_BBBBBB", "", "BBBBBBB_I"}},
      // A parenthesis comment: "}" inside has no effect, both characters of
      // "*)" keep the comment's colour, "(*)" does not close.
      {{"(* a } b", "*) c", "(*)", "x", "*)"}, {"PPPPPPPP", "PP_I", "PPP", "P", "PP"}},
      {{"(x)"}, {"YIY"}},
      // Assembler blocks: "asm" and "end" reserved, the rest in the block's
      // colour except blanks, strings, constants and comments.
      {{"asm mov ax, bx end x"}, {"RRR_AAA_AAA_AA_RRR_I"}},
      {{"asm", "  mov al, '!' {c}", "  db #13, $FF, 1", "begin asm end;"},
       {"RRR", "__AAA_AAA_SSS_BBB", "__AA_CCCA_AAAA_A", "AAAAA_AAA_RRRY"}},
      {{"END", "ASSEMBLER mov"}, {"RRR", "RRRRRRRRR_III"}},
      {{"implementation", "implementationx"}, {"RRRRRRRRRRRRRR", "IIIIIIIIIIIIIII"}},
      // Bytes from 80h up, control characters and the 0 byte are symbols.
      {{"Gr\x81n", "\xE4\xFF", std::string("\x01\x00x", 3)}, {"IIYI", "YY", "YYI"}},
  };
  viewer.settings.caseStyle = CaseStyle::AsWritten;
  for (const auto& c : cases) {
    SetLines(c.lines);
    std::vector<std::string> classes;
    for (std::size_t n = 0; n < c.lines.size(); ++n)
      classes.push_back(Attributes(Render(static_cast<std::uint16_t>(n))));
    EXPECT_EQ(classes, c.classes) << "first line: " << c.lines.front();
  }
}

TEST_F(LexerTest, CaseStylesReCaseReservedWordsOnly) {
  const std::string text = "begin BEGIN bEgIn Writeln beginX asm And eNd; ASSEMBLER nIl";
  const struct {
    CaseStyle caseStyle;
    std::string shown;
  } cases[] = {
      {CaseStyle::Upper, "BEGIN BEGIN BEGIN Writeln beginX ASM And END; ASSEMBLER NIL"},
      {CaseStyle::Lower, "begin begin begin Writeln beginX asm And end; assembler nil"},
      {CaseStyle::Capitalised, "Begin Begin Begin Writeln beginX Asm And End; Assembler Nil"},
      {CaseStyle::AsWritten, text},
  };
  SetLines({text, "end"});
  for (const auto& c : cases) {
    viewer.settings.caseStyle = c.caseStyle;
    EXPECT_EQ(Chars(Render(0)), c.shown) << "caseStyle " << int(c.caseStyle);
    // The stored text is never changed.
    EXPECT_EQ(viewer.lines[0].Text(), text);
  }
  viewer.settings.caseStyle = CaseStyle::Upper;
  EXPECT_EQ(Chars(Render(1)), "END");  // a lone END outside any block
}

TEST(KeywordTest, BisectionFindsEveryReservedWordAndNothingElse) {
  for (std::string_view word : KeywordTable) EXPECT_TRUE(IsReservedWord(word)) << word;
  for (std::string_view word : {"", "A", "AB", "ABSOLUTEX", "ASMX", "BEGIN_", "begin", "XOR1", "ZZZ", "@END", "AAA"})
    EXPECT_FALSE(IsReservedWord(word)) << word;
}

TEST(KeywordTest, CompareWordsOrdersBytesUnsignedAndPrefixesFirst) {
  EXPECT_LT(CompareWords("AND", "ARRAY"), 0);
  EXPECT_GT(CompareWords("ARRAY", "AND"), 0);
  EXPECT_EQ(CompareWords("END", "END"), 0);
  EXPECT_LT(CompareWords("EXPORT", "EXPORTS"), 0);
  EXPECT_GT(CompareWords("EXPORTS", "EXPORT"), 0);
  EXPECT_LT(CompareWords("Z", "\x81"), 0);  // bytes from 80h up sort after ASCII
  EXPECT_LT(CompareWords("", "A"), 0);
}

TEST(LexerHelpersTest, LowerAsciiAndColourClass) {
  std::string text = "ABZ@[`az\x8E\x80";
  LowerAscii({reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
  EXPECT_EQ(text, "abz@[`az\x8E\x80");

  EXPECT_EQ(ColourClass(0), IndexOf(ColourRole::Plain));
  EXPECT_EQ(ColourClass(lexbit::StringLit | lexbit::Symbol), IndexOf(ColourRole::StringLit));
  EXPECT_EQ(ColourClass(lexbit::AsmBlock | lexbit::Identifier), IndexOf(ColourRole::AsmBlock));
  EXPECT_EQ(ColourClass(0x8000), 15);
}

}  // namespace
}  // namespace spiegel
