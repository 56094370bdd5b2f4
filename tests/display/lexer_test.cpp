#include "display/lexer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
    state &= kTokenStartMask;
    const TokenScan scan = ScanToken(state, CaseStyle::AsWritten, line, pos);
    const int length = static_cast<int>(std::min<std::size_t>(scan.skip + 1, line.Length() - pos + 1));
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
  TokenScan scan = ScanToken(state, CaseStyle::Upper, line, 1);
  EXPECT_EQ(state, lexbit::AsmBlock);
  EXPECT_EQ(scan.skip, 0);
  EXPECT_EQ(scan.hold, 1);

  state = lexbit::ParenComment;
  scan = ScanToken(state, CaseStyle::Upper, line, 2);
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

// The state the full lexer leaves after the first `processed` characters,
// stepped as the renderer steps it: masked at each token start, the token's
// further characters skipped.
LexState StateByScanToken(LexState state, std::string_view text, std::size_t processed) {
  LineCopy line;
  line.Assign(text);
  std::size_t skip = 0;
  for (std::size_t pos = 1; pos <= std::min<std::size_t>(processed, line.Length()); ++pos) {
    if (skip == 0) {
      state &= kTokenStartMask;
      skip = ScanToken(state, CaseStyle::Upper, line, pos).skip;
    } else {
      --skip;
    }
  }
  return state;
}

// Start states as a line may get them: each combination of the carried bits,
// alone and with the class bit the previous line's last token left.
std::vector<LexState> StartStates() {
  std::vector<LexState> states;
  for (LexState comment : {LexState{0}, lexbit::BraceComment, lexbit::ParenComment,
                           static_cast<LexState>(lexbit::BraceComment | lexbit::ParenComment)}) {
    for (LexState asmBlock : {LexState{0}, lexbit::AsmBlock}) {
      for (LexState last : {LexState{0}, lexbit::Identifier, lexbit::Reserved})
        states.push_back(static_cast<LexState>(comment | asmBlock | last));
    }
  }
  return states;
}

// Every prefix of the line under every start state, one failure per start
// state at most so that a broken fast path does not flood the log.
void ExpectFastPathAgrees(std::string_view text, const std::vector<LexState>& starts) {
  for (LexState start : starts) {
    for (std::size_t processed = 0; processed <= text.size() + 1; ++processed) {
      const LexState want = StateByScanToken(start, text, processed);
      const LexState got = StateAfterText(start, text, processed);
      if (got != want) {
        ADD_FAILURE() << "text \"" << text << "\" from state 0x" << std::hex << start << " after " << std::dec
                      << processed << ": 0x" << std::hex << got << ", full lexer 0x" << want;
        break;
      }
    }
  }
}

// Filler of n bytes before a tail, so that the tail meets the edges of the
// sixteen-byte blocks.
std::string After(std::size_t n, char filler, std::string_view tail) {
  return std::string(n, filler) + std::string(tail);
}

TEST(StateAfterTextTest, AgreesWithTheFullLexerOnTrickyLines) {
  std::vector<std::string> lines = {
      "",
      "x",
      "{",
      "}",
      "(",
      "(*",
      "*)",
      "*",
      "(*)",
      "x := 1; {",
      "x := 1; (*",
      "x := 1; (",
      "{ closed } y",
      "{ closed } (* open",
      "(* closed *) { open",
      "a } b *) c",
      "a *) b } c",
      "{ (* } *) x",
      "(* { *) } x",
      "'{' x",
      "'(*' x",
      "s := 'it''s'",
      "s := 'it''s",
      "s := 'open",
      "''",
      "'''",
      "''''",
      "x'y'z'",
      "'a' + 'b' + 'c",
      "'asm' end",
      "#13#10",
      "#$0D#$0A'x'",
      "#13'a'#10",
      "#",
      "$FF",
      "$1fG+$",
      "x := $ABCDEFabcdef0123;",
      "1..9",
      "1.5E3 7. 2e",
      "x := 7.",
      "asm",
      "ASM mov ax, bx",
      "aSm mov ax, bx END",
      "asm mov ax, bx end;",
      "asm end.",
      "end.",
      "end",
      "End;",
      "eNd asm",
      "asmx endx xasm xend",
      "asm_ end1 _asm @end @asm",
      "assembler; asm",
      "asm {",
      "asm (* end *)",
      "asm 'end' end",
      "asm #13 end",
      "begin asm end; asm",
      "\tbegin\t\tend;\t",
      "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tx",
      "Gr\x81n := '\xE4\xFF'; { \x80 }",
      "\xC1sm \xE1sm a\xD3m",
      "x\x80y\xFFz",
      std::string("a\0b{", 4),
      std::string("asm\0end", 7),
      "implementation implementationx IMPLEMENTATION",
      "procedure TWriter.WriteAsmBlock(const Lines: array of string); assembler;",
      "  mov eax, [ebp+8]   { a comment inside the block }",
      std::string(300, 'a'),
      std::string(254, ' ') + "{",
      std::string(255, ' ') + "{",
  };
  // Every byte once, in order and in reverse.
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  lines.push_back(bytes);
  lines.emplace_back(bytes.rbegin(), bytes.rend());
  // Lines of exactly 15, 16, 17, 31, 32 and 33 characters, and openers and
  // the two words at and across those edges.
  for (const std::size_t n : {15u, 16u, 17u, 31u, 32u, 33u}) {
    lines.push_back(std::string(n, 'a'));
    lines.push_back(std::string(n, ' '));
    lines.push_back(After(n - 1, 'a', ";"));
    for (std::string_view tail : {"{", "(*", "(", "asm", "end", "asm x", "end x", "'", "''", "$F", "#1", "1.5"}) {
      for (std::size_t k : {n - 3, n - 2, n - 1, n}) {
        lines.push_back(After(k, ' ', tail));
        lines.push_back(After(k, 'x', tail));
        lines.push_back(After(k, '.', tail));
      }
    }
  }
  const std::vector<LexState> starts = StartStates();
  for (const std::string& line : lines) ExpectFastPathAgrees(line, starts);
}

TEST(StateAfterTextTest, AgreesWithTheFullLexerOnRealSources) {
  const std::filesystem::path root = "/usr/share/fpcsrc/3.2.2";
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "Free Pascal sources not installed (package fpc-source)";
  const std::vector<LexState> starts = StartStates();
  for (const char* name : {"rtl/inc/system.inc", "rtl/i386/i386.inc", "packages/graph/src/go32v2/graph.pp"}) {
    std::ifstream file(root / name, std::ios::binary);
    ASSERT_TRUE(file) << name;
    std::string line;
    while (std::getline(file, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ExpectFastPathAgrees(line, starts);
    }
  }
}

TEST(KeywordTest, BisectionFindsEveryReservedWordAndNothingElse) {
  for (std::string_view word : kKeywordTable) EXPECT_TRUE(IsReservedWord(word)) << word;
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
