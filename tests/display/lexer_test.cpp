#include "display/lexer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "tests/display/render_fixture.h"
#include "tests/support/fpc_sources.h"

namespace spiegel {
namespace {

using LexerTest = testing::RenderFixture;

constexpr Dialect kDialects[] = {Dialect::Turbo, Dialect::Modern};
const char* Name(Dialect dialect) { return dialect == Dialect::Turbo ? "Turbo" : "modern"; }

// The lengths of the tokens of one line lexed from state 0, as the renderer
// steps through them.
std::vector<int> TokenLengths(std::string_view text, Dialect dialect = Dialect::Turbo) {
  LineCopy line;
  line.Assign(text);
  LexState state = 0;
  std::vector<int> lengths;
  for (std::size_t pos = 1; pos <= line.Length();) {
    state &= kTokenStartMask;
    const TokenScan scan = ScanToken(state, CaseStyle::AsWritten, line, pos, dialect);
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
  // None of these holds what the modern dialects add: both read them alike.
  for (const Dialect dialect : kDialects)
    for (const auto& c : cases)
      EXPECT_EQ(TokenLengths(c.text, dialect), c.lengths) << Name(dialect) << " text: " << c.text;
}

TEST(ScanTokenTest, TokenBoundariesOfTheModernForms) {
  const struct {
    std::string text;
    std::vector<int> turbo;
    std::vector<int> modern;
  } cases[] = {
      {"// {x}", {1, 1, 1, 1, 1, 1}, {6}},  // Turbo: the comment's characters one by one
      {"a//", {1, 1, 1}, {1, 2}},
      {"%1010;", {1, 4, 1}, {5, 1}},
      {"%102", {1, 3}, {3, 1}},
      {"%", {1}, {1}},
      {"&17+", {1, 2, 1}, {3, 1}},
      {"&18", {1, 2}, {2, 1}},
      {"&type_1 ", {1, 6, 1}, {7, 1}},
      {"&_", {1, 1}, {2}},
      {"&&x", {1, 1, 1}, {1, 2}},
      {"5 % 2", {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TokenLengths(c.text, Dialect::Turbo), c.turbo) << "Turbo text: " << c.text;
    EXPECT_EQ(TokenLengths(c.text, Dialect::Modern), c.modern) << "modern text: " << c.text;
  }
}

TEST(ScanTokenTest, ClosingDelimitersHoldTheCommentColour) {
  LineCopy line;
  line.Assign("}*)");
  LexState state = lexbit::BraceComment | lexbit::AsmBlock;
  TokenScan scan = ScanToken(state, CaseStyle::Upper, line, 1, Dialect::Turbo);
  EXPECT_EQ(state, lexbit::AsmBlock);
  EXPECT_EQ(scan.skip, 0);
  EXPECT_EQ(scan.hold, 1);

  state = lexbit::ParenComment;
  scan = ScanToken(state, CaseStyle::Upper, line, 2, Dialect::Turbo);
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
  // Nothing here is what the modern dialects add, so both colour it alike.
  for (const Dialect dialect : kDialects) {
    viewer.document.dialect = dialect;
    for (const auto& c : cases)
      EXPECT_EQ(ClassesOf(c.lines), c.classes) << Name(dialect) << ", first line: " << c.lines.front();
  }
}

// Line comments, the new words and the new numbers: read by the Turbo rules
// in a Turbo file, as the modern dialects read them in a modern one.
TEST_F(LexerTest, ClassOfEveryCharacterInBothDialects) {
  const struct {
    std::vector<std::string> lines;
    std::vector<std::string> turbo;
    std::vector<std::string> modern;
  } cases[] = {
      // At the start, followed by "{": the comment ends with its line.
      {{"// c {", "x"}, {"YY_I_B", "B"}, {"BBBBBB", "I"}},
      {{"x := 1; // note", "y"}, {"I_YY_NY_YY_IIII", "I"}, {"I_YY_NY_BBBBBBB", "I"}},
      {{"x //", "y"}, {"I_YY", "I"}, {"I_BB", "I"}},
      // "(*", "}" and a quote inside open and close nothing.
      {{"// (* x", "y"}, {"YY_PPPP", "P"}, {"BBBBBBB", "I"}},
      {{"{", "// }", "x"}, {"B", "BBBB", "I"}, {"B", "BBBB", "I"}},
      {{"// it's", "'a'"}, {"YY_IISS", "SSS"}, {"BBBBBBB", "SSS"}},
      // Inside a string, a brace comment and a parenthesis comment "//" is
      // theirs, as ever.
      {{"s := '//'; x"}, {"I_YY_SSSSY_I"}, {"I_YY_SSSSY_I"}},
      {{"{ // } x"}, {"BBBBBB_I"}, {"BBBBBB_I"}},
      {{"(* // *) x"}, {"PPPPPPPP_I"}, {"PPPPPPPP_I"}},
      // Inside an assembler block the comment ends with its line, the block
      // goes on.
      {{"asm // mov {", "  mov ax, bx", "end"},
       {"RRR_AA_AAA_B", "BBBBBBBBBBBB", "BBB"},
       {"RRR_BBBBBBBB", "__AAA_AAA_AA", "RRR"}},
      // An escaped "end" closes no block.
      {{"asm &end", "nop"}, {"RRR_ARRR", "III"}, {"RRR_AAAA", "AAA"}},
      {{"x := %1010;", "x := &17;", "&type := 1"},
       {"I_YY_YNNNNY", "I_YY_YNNY", "YRRRR_YY_N"},
       {"I_YY_NNNNNY", "I_YY_NNNY", "IIIII_YY_N"}},
      {{"x := 5 % 2", "%2 &8 &"}, {"I_YY_N_Y_N", "YN_YN_Y"}, {"I_YY_N_Y_N", "YN_YN_Y"}},
      {{"try raise E; except on E do; finally end"},
       {"III_IIIII_IY_IIIIII_II_I_RRY_IIIIIII_RRR"},
       {"RRR_RRRRR_IY_RRRRRR_RR_I_RRY_RRRRRRR_RRR"}},
  };
  viewer.settings.caseStyle = CaseStyle::AsWritten;
  for (const auto& c : cases) {
    viewer.document.dialect = Dialect::Turbo;
    EXPECT_EQ(ClassesOf(c.lines), c.turbo) << "Turbo, first line: " << c.lines.front();
    viewer.document.dialect = Dialect::Modern;
    EXPECT_EQ(ClassesOf(c.lines), c.modern) << "modern, first line: " << c.lines.front();
  }
}

TEST_F(LexerTest, EachModernWordIsReservedInAModernFileOnly) {
  for (const std::string_view upper : kModernKeywordTable) {
    std::string word(upper);
    LowerAscii({reinterpret_cast<std::uint8_t*>(word.data()), word.size()});
    SetLines({word + " x"});
    viewer.settings.caseStyle = CaseStyle::Upper;
    viewer.document.dialect = Dialect::Turbo;
    EXPECT_EQ(Chars(Render(0)), word + " x") << word;
    EXPECT_EQ(Attributes(Render(0)), std::string(word.size(), 'I') + "_I") << word;
    viewer.document.dialect = Dialect::Modern;
    EXPECT_EQ(Chars(Render(0)), std::string(upper) + " x") << word;
    EXPECT_EQ(Attributes(Render(0)), std::string(word.size(), 'R') + "_I") << word;
  }
}

TEST_F(LexerTest, ALineCommentAndAnEscapedWordAreNeverReCased) {
  SetLines({"begin // begin end", "&begin := &Type; end"});
  viewer.settings.caseStyle = CaseStyle::Upper;
  viewer.document.dialect = Dialect::Modern;
  EXPECT_EQ(Chars(Render(0)), "BEGIN // begin end");
  EXPECT_EQ(Chars(Render(1)), "&begin := &Type; END");
  viewer.document.dialect = Dialect::Turbo;
  EXPECT_EQ(Chars(Render(0)), "BEGIN // BEGIN END");
  EXPECT_EQ(Chars(Render(1)), "&BEGIN := &TYPE; END");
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

// The next line's start state by the full lexer after the first `processed`
// characters, stepped as the renderer steps it: masked at each token start,
// the token's further characters skipped; a line comment closed at the end.
LexState StateByScanToken(LexState state, std::string_view text, std::size_t processed, Dialect dialect) {
  LineCopy line;
  line.Assign(text);
  std::size_t skip = 0;
  for (std::size_t pos = 1; pos <= std::min<std::size_t>(processed, line.Length()); ++pos) {
    if (skip == 0) {
      state &= kTokenStartMask;
      skip = ScanToken(state, CaseStyle::Upper, line, pos, dialect).skip;
    } else {
      --skip;
    }
  }
  const bool inLineComment = (state & lexbit::BraceComment) && (state & lexbit::Symbol);
  return inLineComment ? Without(state, lexbit::BraceComment) : state;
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

// Every prefix of the line under every start state in both dialects, one
// failure per start state at most so that a broken fast path does not flood
// the log.
void ExpectFastPathAgrees(std::string_view text, const std::vector<LexState>& starts) {
  for (const Dialect dialect : kDialects) {
    for (LexState start : starts) {
      for (std::size_t processed = 0; processed <= text.size() + 1; ++processed) {
        const LexState want = StateByScanToken(start, text, processed, dialect);
        const LexState got = StateAfterText(start, text, processed, dialect);
        if (got != want) {
          ADD_FAILURE() << Name(dialect) << " text \"" << text << "\" from state 0x" << std::hex << start << " after "
                        << std::dec << processed << ": 0x" << std::hex << got << ", full lexer 0x" << want;
          break;
        }
      }
    }
  }
}

std::vector<std::string> NumberedLinesOf(int count, const std::string& text) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(text + " " + std::to_string(i));
  return lines;
}

// Filler of n bytes before a tail, so that the tail meets the edges of the
// sixteen-byte blocks.
std::string After(std::size_t n, char filler, std::string_view tail) {
  return std::string(n, filler) + std::string(tail);
}

// Lines that test the skim's every rule, alone and at the edges of the
// blocks it reads at a time.
std::vector<std::string> TrickyLines() {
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
      // What the modern dialects add.
      "//",
      "/",
      "x / y",
      "x // y",
      "x // 'open",
      "x // {",
      "x // (*",
      "x // asm",
      "'//' {",
      "'//' x",
      "'a' // 'b",
      "{ // } x",
      "(* // *) y //",
      "// }",
      "// *)",
      "asm // x",
      "asm // end",
      "asm &end x",
      "&asm x",
      "x := %1010;",
      "%102",
      "%",
      "x %",
      "5 % 2",
      "x := &17",
      "&18",
      "&type",
      "a&b",
      "x &",
      "&&x",
      "&_1 := try",
      "try except finally class property raise",
      "x.try",
      std::string(253, ' ') + "//",
      std::string(254, ' ') + "//",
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
    for (std::string_view tail :
         {"{", "(*", "(", "asm", "end", "asm x", "end x", "'", "''", "$F", "#1", "1.5", "//", "%1", "&7", "&x"}) {
      for (std::size_t k : {n - 3, n - 2, n - 1, n}) {
        lines.push_back(After(k, ' ', tail));
        lines.push_back(After(k, 'x', tail));
        lines.push_back(After(k, '.', tail));
      }
    }
  }
  return lines;
}

TEST(StateAfterTextTest, AgreesWithTheFullLexerOnTrickyLines) {
  const std::vector<LexState> starts = StartStates();
  for (const std::string& line : TrickyLines()) ExpectFastPathAgrees(line, starts);
}

// Lines one after another as the loader keeps them: each text, its line
// end, and slack after the last one.
struct HeldLines {
  std::string bytes;
  std::vector<std::string_view> texts;
  explicit HeldLines(const std::vector<std::string>& lines, std::size_t seed) {
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      starts.push_back(bytes.size());
      bytes += lines[k] + ((seed + k) % 3 == 0 ? "\r\n" : "\n");
    }
    bytes.append(LineStore::kTextSlack, '\0');
    for (std::size_t k = 0; k < lines.size(); ++k) texts.emplace_back(bytes.data() + starts[k], lines[k].size());
  }
  std::span<const std::uint8_t> Span() const {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() - LineStore::kTextSlack};
  }
};

// What lines carry, read all at once, is what they carry read one by one:
// from every carried state, in both dialects, over runs of tricky lines
// (a string or a line comment ended by its line, comments and assembler
// blocks across lines) and over real sources.
void ExpectCarriedAsLineByLine(const std::vector<std::string>& lines, std::size_t seed, std::string_view what) {
  const HeldLines held(lines, seed);
  for (const Dialect dialect : kDialects) {
    for (const LexState start : StartStates()) {
      LexState state = start;
      for (const std::string_view text : held.texts)
        if (!text.empty()) state = StateAfterStoredText(state, text, text.size(), dialect);
      const LexState got = CarriedAfterStoredLines(start, held.Span(), dialect);
      if (got != (state & kTokenStartMask)) {
        ADD_FAILURE() << Name(dialect) << " " << what << " from state 0x" << std::hex << start << ": 0x" << got
                      << ", line by line 0x" << (state & kTokenStartMask);
        return;
      }
    }
  }
}

TEST(CarriedAfterStoredLinesTest, CarriesWhatTheLinesCarryOneByOne) {
  const std::vector<std::vector<std::string>> runs = {
      {"s := 'open", "{ x"},
      {"s := 'open {", "x"},
      {"x // {", "y"},
      {"x // (*", "asm"},
      {"{", "'}'", "x"},
      {"(*", ")", "*)", "{"},
      {"(*)", "x *)"},
      {"asm", "mov ax, bx", "end;"},
      {"asm", "'end'", "{ end }", "x"},
      {"x := 1", "asm", "", "end", "asm"},
      {"", "", ""},
      {"a", "sm"},
      {"en", "d"},
      {"1asm", "%1asm", "&asm", "@end"},
  };
  for (std::size_t k = 0; k < runs.size(); ++k) ExpectCarriedAsLineByLine(runs[k], k, runs[k][0]);
  // Every tricky line, in runs of one to seven.
  const std::vector<std::string> lines = TrickyLines();
  for (std::size_t at = 0, length = 1; at < lines.size(); at += length, length = length % 7 + 1) {
    const std::vector<std::string> run(
        lines.begin() + static_cast<std::ptrdiff_t>(at),
        lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), at + length)));
    ExpectCarriedAsLineByLine(run, at, run[0]);
  }
}

TEST(CarriedAfterStoredLinesTest, CarriesWhatRealSourcesCarry) {
  const std::filesystem::path root = FpcSourceRoot();
  if (root.empty()) GTEST_SKIP() << "Free Pascal sources not installed (package fpc-source): no " << kFpcSourcePattern;
  for (const char* name : {"rtl/inc/system.inc", "rtl/i386/i386.inc", "packages/graph/src/go32v2/graph.pp",
                           "rtl/objpas/classes/classes.inc", "compiler/x86/aasmcpu.pas"}) {
    std::ifstream file(root / name, std::ios::binary);
    ASSERT_TRUE(file) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    // The whole file, and runs of it of many lengths.
    ExpectCarriedAsLineByLine(lines, 0, name);
    for (std::size_t at = 0, length = 1; at < lines.size(); at += length, length = length * 3 % 997 + 1) {
      const std::vector<std::string> run(
          lines.begin() + static_cast<std::ptrdiff_t>(at),
          lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), at + length)));
      ExpectCarriedAsLineByLine(run, at, name);
    }
  }
}

TEST(StateAfterTextTest, AgreesWithTheFullLexerOnRealSources) {
  const std::filesystem::path root = FpcSourceRoot();
  if (root.empty()) GTEST_SKIP() << "Free Pascal sources not installed (package fpc-source): no " << kFpcSourcePattern;
  const std::vector<LexState> starts = StartStates();
  for (const char* name :
       {"rtl/inc/system.inc", "rtl/i386/i386.inc", "packages/graph/src/go32v2/graph.pp",
        "rtl/objpas/classes/classes.inc", "rtl/objpas/sysutils/sysstr.inc", "packages/fcl-base/src/inifiles.pp"}) {
    std::ifstream file(root / name, std::ios::binary);
    ASSERT_TRUE(file) << name;
    std::string line;
    while (std::getline(file, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ExpectFastPathAgrees(line, starts);
    }
  }
}

// The lines in a store of their own, as the loader keeps them.
LineStore StoreOf(const std::vector<std::string>& texts) {
  LineStore store;
  store.Create(256, 256);
  for (const std::string& text : texts) store.Insert(0, 0, text);
  return store;
}

bool ReadsModern(const std::vector<std::string>& lines) {
  const LineStore store = StoreOf(lines);
  DialectReading reading;
  for (int k = 0; k < store.Count(); ++k) ReadForDialect(reading, store[static_cast<std::size_t>(k)]);
  return reading.modern;
}

TEST(DialectTest, AFileIsModernWhenItsTextSaysSo) {
  const std::vector<std::string> turboLines = NumberedLinesOf(3000, "x := x + 1; { a comment } s := 'text';");
  const auto after = [&](std::vector<std::string> lines, std::string last) {
    lines.push_back(std::move(last));
    return lines;
  };
  const struct {
    const char* what;
    std::vector<std::string> lines;
    bool modern;
  } cases[] = {
      {"an empty file", {""}, false},
      {"Turbo Pascal", {"program p;", "var i: Integer;", "begin", "  for i := 1 to 9 do Write(i);", "end."}, false},
      {"{$MODE objfpc}", {"unit u;", "{$MODE objfpc}"}, true},
      {"{$mode ObjFPC}{$H+}", {"{$mode ObjFPC}{$H+}"}, true},
      {"{$MODE DELPHI}", {"{$MODE DELPHI}"}, true},
      {"{$Mode DelphiUnicode}", {"{$Mode DelphiUnicode}"}, true},
      {"{$mode fpc}", {"{$mode fpc}"}, true},
      {"(*$MODE objfpc*)", {"(*$MODE objfpc*)"}, true},
      {"(*$mode delphi *)", {"(*$mode delphi *)"}, true},
      {"blanks and tabs", {"{$MODE \t objfpc \t}"}, true},
      {"after a closed comment", {"{ x }{$MODE delphi}"}, true},
      {"{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}", {"{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}"}, true},
      {"{$MODE TP}", {"{$MODE TP}"}, false},
      {"{$MODE MACPAS}", {"{$mode macpas}"}, false},
      {"{$MODEobjfpc}", {"{$MODEobjfpc}"}, false},
      {"{$MODESWITCH objfpc}", {"{$MODESWITCH objfpc}"}, false},
      {"{$MODE objfpcx}", {"{$MODE objfpcx}"}, false},
      {"{$MODE objfpc more}", {"{$MODE objfpc more}"}, false},
      {"{ $MODE objfpc}", {"{ $MODE objfpc}"}, false},
      {"a directive left open", {"{$MODE objfpc", "}"}, false},
      {"(*$MODE objfpc}", {"(*$MODE objfpc}"}, false},
      {"a directive in a string", {"s := '{$MODE objfpc}';"}, false},
      {"a directive in a comment", {"(* {$MODE objfpc} *)"}, false},
      {"a directive in a comment over lines", {"{ one", "{$MODE objfpc}"}, false},
      {"a // at the end of a long file", after(turboLines, "end. // done"), true},
      {"a // after code", {"x := 1; // one"}, true},
      {"a // in an assembler block", {"asm", "  nop // wait", "end;"}, true},
      {"// in strings and comments", {"s := '//';", "{ // }", "(* // *)", "{ a", "// b }", "'a//'"}, false},
      {"a / alone", {"x := a / b;"}, false},
      {"try ... finally", {"try", "  x;", "finally", "  y;", "end;"}, true},
      {"try ... except", {"  try x; except on E: Exception do; end;"}, true},
      {"TRY ... EXCEPT", {"TRY", "EXCEPT", "END;"}, true},
      {"except before try", {"except := 1;", "try := 2;"}, false},
      {"try with neither", {"try := 1;", "writeln(try);"}, false},
      {"try, then except in a comment", {"try", "{ except }"}, false},
      {"var try, class: Integer", {"var try, class: Integer;", "begin", "  try := class;", "end."}, false},
      {"= class(", {"type", "  TFoo = class(TObject)"}, true},
      {"= class;", {"TFoo = class;"}, true},
      {"= class of", {"TFooClass = class of TFoo;"}, true},
      {"= class at the line's end", {"TFoo =  class  "}, true},
      {"=class(", {"TFoo=CLASS(TObject)"}, true},
      {"= class then", {"if kind = class then"}, false},
      {"= classic", {"if k = classic then"}, false},
      {"= class on the next line", {"TFoo =", "class(TObject)"}, false},
      {"= class (* *)", {"TFoo = class (* x *)"}, false},
      {"= class ofx", {"TFoo = class ofx"}, false},
      {"= class in a comment", {"{ TFoo = class(TObject) }"}, false},
      {"@try is no try", {"p := @try;", "x.finally := 1"}, false},
      {"an assignment of class", {"k := class;", "if k <= class then", "k >= class;"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadsModern(c.lines), c.modern) << c.what;
}

// The reading carries only an open comment from line to line, and a "try";
// once modern it reads no more.
TEST(DialectTest, TheReadingGoesOnFromLineToLine) {
  const LineStore store = StoreOf({"{ open", "still } (* again", "", "*) try", "finally { open"});
  DialectReading reading;
  ReadForDialect(reading, store[0]);
  EXPECT_EQ(reading.state, lexbit::BraceComment);
  ReadForDialect(reading, store[1]);
  EXPECT_EQ(reading.state, lexbit::ParenComment);
  ReadForDialect(reading, store[2]);
  ReadForDialect(reading, store[3]);
  EXPECT_EQ(reading.state, 0);
  EXPECT_TRUE(reading.sawTry);
  EXPECT_FALSE(reading.modern);
  ReadForDialect(reading, store[4]);
  EXPECT_TRUE(reading.modern);
  EXPECT_EQ(reading.state, 0) << "not read past the sign";
}

TEST(KeywordTest, BisectionFindsEveryReservedWordAndNothingElse) {
  for (std::string_view word : kKeywordTable) EXPECT_TRUE(IsReservedWord(word)) << word;
  for (std::string_view word : {"", "A", "AB", "ABSOLUTEX", "ASMX", "BEGIN_", "begin", "XOR1", "ZZZ", "@END", "AAA"})
    EXPECT_FALSE(IsReservedWord(word)) << word;
  // The two tables hold different words.
  for (std::string_view word : kModernKeywordTable) {
    EXPECT_TRUE(IsModernReservedWord(word)) << word;
    EXPECT_FALSE(IsReservedWord(word)) << word;
  }
  for (std::string_view word : kKeywordTable) EXPECT_FALSE(IsModernReservedWord(word)) << word;
  for (std::string_view word : {"", "A", "ASX", "TRY_", "try", "TRYX", "ZZZ", "@TRY", "CLAS", "OUTX"})
    EXPECT_FALSE(IsModernReservedWord(word)) << word;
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
