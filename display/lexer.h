// The Pascal lexer: one step per token, deciding the colour class of the
// token's characters through the state word that runs from token to token
// and from line to line, and re-casing reserved words in the renderer's copy
// of the line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "console/colour_table.h"
#include "display/view_settings.h"
#include "document/line_store.h"

namespace spiegel {

// The bits of a LexState: bit k carries the name of colour table index k, so
// the lowest set bit is the colour of the token.
namespace lexbit {
inline constexpr LexState StringLit = LexState{1} << IndexOf(ColourRole::StringLit);
inline constexpr LexState BraceComment = LexState{1} << IndexOf(ColourRole::BraceComment);
inline constexpr LexState ParenComment = LexState{1} << IndexOf(ColourRole::ParenComment);
inline constexpr LexState Blank = LexState{1} << IndexOf(ColourRole::Blank);
inline constexpr LexState CharConst = LexState{1} << IndexOf(ColourRole::CharConst);
inline constexpr LexState Reserved = LexState{1} << IndexOf(ColourRole::Reserved);
inline constexpr LexState AsmBlock = LexState{1} << IndexOf(ColourRole::AsmBlock);
inline constexpr LexState Number = LexState{1} << IndexOf(ColourRole::Number);
inline constexpr LexState Identifier = LexState{1} << IndexOf(ColourRole::Identifier);
inline constexpr LexState Symbol = LexState{1} << IndexOf(ColourRole::Symbol);
}  // namespace lexbit

// The state with the given bits cleared.
constexpr LexState Without(LexState state, LexState bits) { return static_cast<LexState>(state & ~bits); }

// Applied at every token start: only open comments and an open assembler
// block (and the unused bits 10-15) carry over to the next token.
inline constexpr LexState kTokenStartMask = 0xFC46;

// A "//" comment of the modern dialects: the brace comment's bit colours it,
// the symbol's bit beside it (which no brace comment has) tells it apart, so
// that the line's end can close it.
inline constexpr LexState kLineComment = lexbit::BraceComment | lexbit::Symbol;

// The state the next line starts with, from the state after a line's last
// token: a line comment ends with its line, an assembler block around it goes
// on. Nothing else changes, so a Turbo line passes as it is.
constexpr LexState AtLineEnd(LexState state) {
  return (state & kLineComment) == kLineComment ? Without(state, lexbit::BraceComment) : state;
}

// The reserved words, upper case, in ascending byte order for the bisection.
inline constexpr std::size_t kMaxKeywordLength = 14;
inline constexpr std::array<std::string_view, 62> kKeywordTable = {
    "ABSOLUTE",    "AND",
    "ARRAY",       "ASM",
    "ASSEMBLER",   "BEGIN",
    "CASE",        "CONST",
    "CONSTRUCTOR", "DESTRUCTOR",
    "DIV",         "DO",
    "DOWNTO",      "ELSE",
    "END",         "EXPORT",
    "EXPORTS",     "EXTERNAL",
    "FAR",         "FILE",
    "FOR",         "FORWARD",
    "FUNCTION",    "GOTO",
    "IF",          "IMPLEMENTATION",
    "IN",          "INHERITED",
    "INLINE",      "INTERFACE",
    "INTERRUPT",   "LABEL",
    "LIBRARY",     "MOD",
    "NEAR",        "NIL",
    "NOT",         "OBJECT",
    "OF",          "OR",
    "PACKED",      "PRIVATE",
    "PROCEDURE",   "PROGRAM",
    "PUBLIC",      "RECORD",
    "REPEAT",      "SET",
    "SHL",         "SHR",
    "STRING",      "THEN",
    "TO",          "TYPE",
    "UNIT",        "UNTIL",
    "USES",        "VAR",
    "VIRTUAL",     "WHILE",
    "WITH",        "XOR",
};
static_assert(std::ranges::is_sorted(kKeywordTable));
static_assert(std::ranges::all_of(kKeywordTable, [](std::string_view w) { return w.size() <= kMaxKeywordLength; }));

// The words the modern dialects reserve besides those of kKeywordTable, in
// a table of their own, so that a Turbo file's lookup stays as it was.
inline constexpr std::array<std::string_view, 19> kModernKeywordTable = {
    "AS",
    "CLASS",
    "CONSTREF",
    "DISPINTERFACE",
    "EXCEPT",
    "FINALIZATION",
    "FINALLY",
    "INITIALIZATION",
    "IS",
    "ON",
    "OPERATOR",
    "OUT",
    "PROPERTY",
    "PROTECTED",
    "PUBLISHED",
    "RAISE",
    "RESOURCESTRING",
    "THREADVAR",
    "TRY",
};
static_assert(std::ranges::is_sorted(kModernKeywordTable));
static_assert(std::ranges::all_of(kModernKeywordTable,
                                  [](std::string_view w) { return w.size() <= kMaxKeywordLength; }));

// The renderer's writable copy of a shown line, addressed 1-based like the
// text it copies: the characters are at 1..Length(), and a 0 byte follows
// the last one so that the two-character tests at the last position need no
// bounds check. Its room grows to the longest line copied and is kept.
struct LineCopy {
  void Assign(std::string_view text);
  std::size_t Length() const { return length_; }
  std::uint8_t* Data() { return bytes_.data(); }
  std::uint8_t& operator[](std::size_t pos) { return bytes_[pos]; }
  std::uint8_t operator[](std::size_t pos) const { return bytes_[pos]; }
  std::string_view Text() const { return {reinterpret_cast<const char*>(bytes_.data() + 1), length_}; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t length_ = 0;
};

// What one step found: the token's characters after the first (skip), and how
// many characters from this one keep the colour in force before the step
// (hold: 1 for a closing "}", 2 for a closing "*)").
struct TokenScan {
  std::size_t skip = 0;
  std::uint8_t hold = 0;
};

// Scans the token starting at pos (1..length) under state, which the caller
// has already masked with kTokenStartMask; sets the token's class bit in state
// and rewrites a reserved word in line by caseStyle. A Turbo file is read by
// the Turbo rules alone.
TokenScan ScanToken(LexState& state, CaseStyle caseStyle, LineCopy& line, std::size_t pos, Dialect dialect);

// The start state of the next line after ScanToken has run over the first
// `processed` characters of a line's shown text (the token starts among
// them, each scan looking as far into the text as ScanToken does), that is
// AtLineEnd of the state it leaves; found without copying or re-casing the
// line. The catch-up of start states runs through every line of a file, so
// it must cost little more than a look at each character.
LexState StateAfterText(LexState state, std::string_view text, std::size_t processed, Dialect dialect);
// The same for a text the line store holds, read in place: its bytes may be
// read LineStore::kTextSlack past its end (copied when what follows it could
// go on a token).
LexState StateAfterStoredText(LexState state, std::string_view text, std::size_t processed, Dialect dialect);
// The bits that carry from line to line (an open comment, an assembler
// block: kTokenStartMask of the state) after whole lines that lie one after
// another, each with its line end, the last ending in a line feed and none
// holding another: as StateAfterStoredText would leave them line by line,
// every character lexed. Only what can open or close a comment, a string or
// an assembler block is looked at, so that a jump far into a file need not
// read every token before it. The bytes are read LineStore::kTextSlack past
// their end.
LexState CarriedAfterStoredLines(LexState state, std::span<const std::uint8_t> lines, Dialect dialect);

// What reading a file's lines in order by the Turbo rules has found of what
// only the modern dialects write: a "//" outside strings and comments, a
// {$MODE objfpc|delphi|delphiunicode|fpc} directive (or its (*$ form), a
// "try" that a later "except" or "finally" closes, or a class type ("="
// "class" followed by "(", ";", "of" or the line's end).
struct DialectReading {
  LexState state = 0;  // a comment open at the start of the next line
  bool sawTry = false;
  bool modern = false;
};
// Reads the next line of the store; once the file shows itself modern,
// further lines are not looked at. Most lines hold nothing that could
// matter and cost one look at each sixteen bytes, in place.
void ReadForDialect(DialectReading& reading, const SourceLine& line);

// The colour table index of a state: its lowest set bit, or Plain for none.
std::uint8_t ColourClass(LexState state);

// Whether an upper-cased word is reserved, by bisection over kKeywordTable.
bool IsReservedWord(std::string_view upperWord);
// Whether it is one of the words the modern dialects add (kModernKeywordTable).
bool IsModernReservedWord(std::string_view upperWord);

// Byte order, the shorter word first where one is a prefix of the other; only
// the sign of the result counts.
int CompareWords(std::string_view a, std::string_view b);

// Lower-cases "A" to "Z" in place; every other byte stays.
void LowerAscii(std::span<std::uint8_t> text);

}  // namespace spiegel
