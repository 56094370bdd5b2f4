#include "display/lexer.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 is taken where the processor has it, chosen when the program runs.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SPIEGEL_LEXER_AVX2 1
#else
#define SPIEGEL_LEXER_AVX2 0
#endif

namespace spiegel {

namespace {

constexpr bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(std::uint8_t c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
constexpr bool IsWordStart(std::uint8_t c) {
  return c == '@' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsWordPart(std::uint8_t c) {
  return c == '_' || IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr std::uint8_t UpperAscii(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}
constexpr bool IsBinaryDigit(std::uint8_t c) { return c == '0' || c == '1'; }
constexpr bool IsOctalDigit(std::uint8_t c) { return c >= '0' && c <= '7'; }
// What may follow "&" to make an escaped identifier.
constexpr bool IsLetter(std::uint8_t c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsBlankChar(std::uint8_t c) { return c == ' ' || c == '\t'; }

bool FoundByBisection(std::span<const std::string_view> table, std::string_view upperWord) {
  int lo = 0;
  int hi = static_cast<int>(table.size()) - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int order = CompareWords(table[static_cast<std::size_t>(mid)], upperWord);
    if (order < 0) {
      lo = mid + 1;
    } else if (order > 0) {
      hi = mid - 1;
    } else {
      return true;
    }
  }
  return false;
}

// For each length, the first letters of the reserved words that long (bit 0
// for "A"), of Turbo Pascal's table alone or with the modern one: most
// words are turned away by one look, before the table is asked.
using FirstLetters = std::array<std::uint32_t, kMaxKeywordLength + 1>;
constexpr FirstLetters FirstLettersOf(bool modern) {
  FirstLetters letters{};
  for (const std::string_view w : kKeywordTable) letters[w.size()] |= std::uint32_t{1} << (w[0] - 'A');
  if (modern)
    for (const std::string_view w : kModernKeywordTable) letters[w.size()] |= std::uint32_t{1} << (w[0] - 'A');
  return letters;
}
constexpr std::array<FirstLetters, 2> kFirstLetters = {FirstLettersOf(false), FirstLettersOf(true)};

// The reserved words of a dialect in a table of 256 slots, placed by a hash
// of a word of at least two characters and the slots after it: 1 + its
// index in kKeywordTable, then kModernKeywordTable; 0 for none.
constexpr std::size_t kKeywordSlots = 256;
constexpr std::size_t SlotOf(std::string_view word) {
  const auto at = [&](std::size_t k) { return static_cast<std::size_t>(static_cast<std::uint8_t>(word[k])); };
  return (word.size() * 19 + at(0) + at(1) * 14 + at(word.size() - 1) * 3) % kKeywordSlots;
}
constexpr std::string_view KeywordOfSlot(std::uint8_t entry) {
  return entry <= kKeywordTable.size() ? kKeywordTable[entry - 1u]
                                       : kModernKeywordTable[entry - 1u - kKeywordTable.size()];
}
using KeywordSlots = std::array<std::uint8_t, kKeywordSlots>;
constexpr KeywordSlots KeywordSlotsOf(bool modern) {
  KeywordSlots slots{};
  const auto place = [&](std::string_view word, std::size_t entry) {
    std::size_t slot = SlotOf(word);
    while (slots[slot] != 0) slot = (slot + 1) % kKeywordSlots;
    slots[slot] = static_cast<std::uint8_t>(entry);
  };
  for (std::size_t k = 0; k < kKeywordTable.size(); ++k) place(kKeywordTable[k], 1 + k);
  if (modern)
    for (std::size_t k = 0; k < kModernKeywordTable.size(); ++k)
      place(kModernKeywordTable[k], 1 + kKeywordTable.size() + k);
  return slots;
}
constexpr std::array<KeywordSlots, 2> kKeywordSlotsOf = {KeywordSlotsOf(false), KeywordSlotsOf(true)};
constexpr bool FoundInSlots(const KeywordSlots& slots, std::string_view upperWord) {
  for (std::size_t slot = SlotOf(upperWord); slots[slot] != 0; slot = (slot + 1) % kKeywordSlots)
    if (KeywordOfSlot(slots[slot]) == upperWord) return true;
  return false;
}
static_assert(std::ranges::all_of(kKeywordTable,
                                  [](std::string_view w) { return FoundInSlots(kKeywordSlotsOf[0], w); }));
static_assert(std::ranges::all_of(kKeywordTable,
                                  [](std::string_view w) { return FoundInSlots(kKeywordSlotsOf[1], w); }));
static_assert(std::ranges::all_of(kModernKeywordTable,
                                  [](std::string_view w) { return FoundInSlots(kKeywordSlotsOf[1], w); }));
static_assert(std::ranges::none_of(kModernKeywordTable,
                                   [](std::string_view w) { return FoundInSlots(kKeywordSlotsOf[0], w); }));

bool IsReservedIn(Dialect dialect, std::string_view upperWord) {
  const bool modern = dialect == Dialect::Modern;
  const std::size_t length = upperWord.size();
  if (length == 0 || length > kMaxKeywordLength) return false;
  const auto first = static_cast<std::uint8_t>(upperWord[0]);
  if (first < 'A' || first > 'Z' || !(kFirstLetters[modern ? 1 : 0][length] >> (first - 'A') & 1)) return false;
  // No reserved word has one character, so the word has a second.
  return FoundInSlots(kKeywordSlotsOf[modern ? 1 : 0], upperWord);
}

// A reserved word's rewrite in the line copy. Inside an assembler block the
// caller does not get here: mnemonics and registers stay as written.
void ReCase(std::span<std::uint8_t> word, std::string_view upper, CaseStyle caseStyle) {
  switch (caseStyle) {
    case CaseStyle::Upper:
      std::copy(upper.begin(), upper.end(), word.begin());
      break;
    case CaseStyle::Lower:
      LowerAscii(word);
      break;
    case CaseStyle::Capitalised:
      word[0] = UpperAscii(word[0]);
      if (word.size() > 1) LowerAscii(word.subspan(1));
      break;
    default:  // as written, and a value the configuration repair let through
      break;
  }
}

// How StateAfterText sees a byte: which rule of ScanToken starts a token
// with it, and which bytes a word, a number or a blank run goes on with.
enum CharKind : std::uint8_t { kSymbol, kQuote, kBrace, kParen, kHash, kBlank, kDollar, kDigit, kWordStart };
enum CharPart : std::uint8_t { kWordPart = 1, kHexPart = 2, kBlankPart = 4, kNumberPart = 8 };

struct CharTables {
  std::array<CharKind, 256> kind{};
  std::array<std::uint8_t, 256> part{};
};

constexpr CharTables kCharTables = [] {
  CharTables t{};
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<std::uint8_t>(b);
    CharKind kind = kSymbol;
    if (c == '\'')
      kind = kQuote;
    else if (c == '{')
      kind = kBrace;
    else if (c == '(')
      kind = kParen;
    else if (c == '#')
      kind = kHash;
    else if (c == '\t' || c == ' ')
      kind = kBlank;
    else if (c == '$')
      kind = kDollar;
    else if (IsDigit(c))
      kind = kDigit;
    else if (IsWordStart(c))
      kind = kWordStart;
    t.kind[c] = kind;
    std::uint8_t part = 0;
    if (IsWordPart(c)) part |= kWordPart;
    if (IsHexDigit(c)) part |= kHexPart;
    if (c == '\t' || c == ' ') part |= kBlankPart;
    if (IsDigit(c) || c == 'E' || c == 'e') part |= kNumberPart;
    t.part[c] = part;
  }
  return t;
}();

// A text as the skims read it: a byte after the characters that ends every
// run (a zero, or the line end of a stored line), so that no run needs a
// test against the length, and room to read sixteen bytes at a time past
// the last one.
struct PaddedView {
  const std::uint8_t* data;
  std::size_t length;
};

// The bytes that may follow a stored line's text and end every run, as the
// padding's zeros do: its line end, or the zeros after the last bytes held.
constexpr bool EndsEveryRun(std::uint8_t c) { return c == 0 || c == '\r' || c == '\n'; }

// A copy of a text with zeros after it, for one that is not read in place.
struct PaddedText {
  static constexpr std::size_t kPadding = 32;
  static_assert(kPadding <= LineStore::kTextSlack);
  explicit PaddedText(std::string_view text) : length(text.size()) {
    if (length <= kShort) {
      std::memcpy(inPlace.data(), text.data(), length);
      std::memset(inPlace.data() + length, 0, kPadding);
      return;
    }
    // Lines of a file loaded without limits may be of any length.
    heap.resize(length + kPadding);
    data = heap.data();
    std::memcpy(data, text.data(), length);
  }
  PaddedView View() const { return {data, length}; }
  static constexpr std::size_t kShort = 255;
  // The text is at `data`: in place for a short one, on the heap otherwise.
  std::array<std::uint8_t, kShort + kPadding> inPlace;
  std::vector<std::uint8_t> heap;
  std::uint8_t* data = inPlace.data();
  std::size_t length;
};

// The runs of the tokens as the skims below read them on a padded text
// (0-based; `last` and the results are the positions of last characters).
std::size_t RunEnd(const std::uint8_t* t, std::size_t last, std::uint8_t mask) {
  while (kCharTables.part[t[last + 1]] & mask) ++last;
  return last;
}
// A string from its quote at i: to the next quote, or to the line's end.
std::size_t StringEnd(PaddedView text, std::size_t i) {
  const std::uint8_t* const t = text.data;
  const void* close = std::memchr(t + i + 1, '\'', text.length - i - 1);
  return close ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(close) - t) : text.length;
}
std::size_t CharConstEnd(const std::uint8_t* t, std::size_t last) {
  while (t[last + 1] == '$' || kCharTables.part[t[last + 1]] & kHexPart) ++last;
  return last;
}
// A decimal number: a "." followed by another "." is a range, not a point.
std::size_t DecimalEnd(const std::uint8_t* t, std::size_t last) {
  for (;;) {
    const std::uint8_t d = t[last + 1];
    if (!(kCharTables.part[d] & kNumberPart || (d == '.' && t[last + 2] != '.'))) return last;
    ++last;
  }
}
// Just past the "}" or "*)" that closes a comment open at i, if one starts
// before `end`; 0 for none.
std::size_t PastBraceClose(const std::uint8_t* t, std::size_t i, std::size_t end) {
  const void* close = std::memchr(t + i, '}', end - i);
  return close ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(close) - t) + 1 : 0;
}
std::size_t PastParenClose(const std::uint8_t* t, std::size_t i, std::size_t end) {
  const std::uint8_t* star = t + i;
  while ((star = static_cast<const std::uint8_t*>(std::memchr(star, '*', static_cast<std::size_t>(t + end - star)))) &&
         star[1] != ')') {
    ++star;
  }
  return star ? static_cast<std::size_t>(star - t) + 2 : 0;
}

// Whether the text holds what could change a bit that carries over: "{",
// "(*", or the three letters of the word that opens an assembler block, or
// inside one, closes it; in a modern file also "//", whose comment hides
// what follows it on the line. Without them only the last token matters for
// the state at the end. The same look notes the quotes of a text of at most
// kQuoteBits characters (bit k for character k).
constexpr std::size_t kQuoteBits = 64;
template <bool kModern>
bool MayChangeCarriedBits(PaddedView text, bool inAsmBlock, std::uint64_t& quotes) {
  const std::uint8_t* t = text.data;
  const char* word = inAsmBlock ? "end" : "asm";
#if defined(__SSE2__)  // End on a full file: 0.63 ms with, 1.0 ms without, x86-64
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const auto letter = [&](std::size_t at, char c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
    return _mm_cmpeq_epi8(_mm_or_si128(v, caseBit), _mm_set1_epi8(c));
  };
  for (std::size_t at = 0; at < text.length; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + 1));
    __m128i special =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')),
                     _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('(')), _mm_cmpeq_epi8(next, _mm_set1_epi8('*'))));
    if constexpr (kModern) {
      const __m128i slash = _mm_set1_epi8('/');
      special = _mm_or_si128(special, _mm_and_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(next, slash)));
    }
    const __m128i found =
        _mm_and_si128(_mm_and_si128(letter(at, word[0]), letter(at + 1, word[1])), letter(at + 2, word[2]));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(special, found)));
    auto quoteBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\''))));
    // Only what starts inside the text counts: a stored text is read in place.
    if (text.length - at < 16) {
      bits &= (1u << (text.length - at)) - 1;
      quoteBits &= (1u << (text.length - at)) - 1;
    }
    if (bits != 0) return true;
    if (at < kQuoteBits) quotes |= std::uint64_t{quoteBits} << at;
  }
  return false;
#else
  for (std::size_t at = 0; at < text.length; ++at) {
    const std::uint8_t c = t[at];
    if (c == '{' || (c == '(' && t[at + 1] == '*')) return true;
    if (kModern && c == '/' && t[at + 1] == '/') return true;
    if ((c | 0x20) == word[0] && (t[at + 1] | 0x20) == word[1] && (t[at + 2] | 0x20) == word[2]) return true;
    if (c == '\'' && at < kQuoteBits) quotes |= std::uint64_t{1} << at;
  }
  return false;
#endif
}

// The word at t (letters, digits and "_") is `upper` in any case. The
// padding's 0 bytes end every comparison inside the text.
bool WordIs(const std::uint8_t* t, std::size_t length, std::string_view upper) {
  if (length != upper.size()) return false;
  for (std::size_t k = 0; k < length; ++k)
    if (UpperAscii(t[k]) != static_cast<std::uint8_t>(upper[k])) return false;
  return true;
}

// One token that starts at i outside comments, as ScanToken reads it: the
// class bit it sets (a word's is the caller's to decide) and its last
// character.
struct SkimmedToken {
  LexState bit;
  std::size_t last;
};

template <bool kModern>
SkimmedToken TokenAt(PaddedView text, std::size_t i) {
  const std::uint8_t* const t = text.data;
  const std::uint8_t c = t[i];
  const std::uint8_t next = t[i + 1];
  switch (kCharTables.kind[c]) {
    case kWordStart:
      return {lexbit::Identifier, RunEnd(t, i, kWordPart)};
    case kBlank:
      return {lexbit::Blank, RunEnd(t, i, kBlankPart)};
    case kQuote:
      return {lexbit::StringLit, StringEnd(text, i)};
    case kBrace:
      return {lexbit::BraceComment, i};
    case kParen:
      return next == '*' ? SkimmedToken{lexbit::ParenComment, i + 1} : SkimmedToken{lexbit::Symbol, i};
    case kHash:
      return {lexbit::CharConst, CharConstEnd(t, i)};
    case kDollar:
      return {lexbit::Number, RunEnd(t, i, kHexPart)};
    case kDigit:
      return {lexbit::Number, DecimalEnd(t, i)};
    default:
      break;
  }
  if constexpr (kModern) {
    const auto runOf = [&](bool (*digit)(std::uint8_t)) {
      std::size_t last = i;
      while (digit(t[last + 1])) ++last;
      return SkimmedToken{lexbit::Number, last};
    };
    if (c == '/' && next == '/') return {kLineComment, text.length - 1};
    if (c == '%' && IsBinaryDigit(next)) return runOf(IsBinaryDigit);
    if (c == '&' && IsOctalDigit(next)) return runOf(IsOctalDigit);
    // An escaped word is never reserved, nor does it open or close an
    // assembler block.
    if (c == '&' && IsLetter(next)) return {lexbit::Identifier, RunEnd(t, i + 1, kWordPart)};
  }
  return {lexbit::Symbol, i};
}

// ScanToken's steps from the token that starts at `from` to the first one
// at or past `end`, on the state alone.
template <bool kModern>
LexState SkimTokens(LexState state, PaddedView text, std::size_t from, std::size_t end) {
  const std::uint8_t* const t = text.data;
  // The word that was the last token, if it was one other than ASM and END:
  // only it needs the keyword table, for the class bit it leaves.
  std::size_t wordStart = 0;
  std::size_t wordLength = 0;
  std::size_t i = from;
  while (i < end) {
    state &= kTokenStartMask;
    wordLength = 0;
    if (state & (lexbit::BraceComment | lexbit::ParenComment)) {
      // Each character is a token of its own; only the comment's close
      // changes anything.
      const bool brace = (state & lexbit::BraceComment) != 0;
      i = brace ? PastBraceClose(t, i, end) : PastParenClose(t, i, end);
      if (i == 0) break;
      state = Without(state, brace ? lexbit::BraceComment : lexbit::ParenComment);
      continue;
    }
    const SkimmedToken token = TokenAt<kModern>(text, i);
    if (kCharTables.kind[t[i]] != kWordStart) {
      state |= token.bit;
    } else if (WordIs(t + i, token.last - i + 1, "END")) {
      state = Without(state, lexbit::AsmBlock) | lexbit::Reserved;
    } else if (WordIs(t + i, token.last - i + 1, "ASM")) {
      // Inside a block it is a mnemonic's word and only keeps the block.
      state |= (state & lexbit::AsmBlock) ? lexbit::AsmBlock : (lexbit::Reserved | lexbit::AsmBlock);
    } else {
      wordStart = i;
      wordLength = token.last - i + 1;
    }
    i = token.last + 1;
  }
  if (wordLength == 0) return state;
  std::array<char, kMaxKeywordLength> upperBytes;
  bool reserved = false;
  if (wordLength <= kMaxKeywordLength) {
    for (std::size_t k = 0; k < wordLength; ++k) upperBytes[k] = static_cast<char>(UpperAscii(t[wordStart + k]));
    reserved =
        IsReservedIn(kModern ? Dialect::Modern : Dialect::Turbo, std::string_view(upperBytes.data(), wordLength));
  }
  if (!reserved) {
    state |= lexbit::Identifier;
  } else if (!(state & lexbit::AsmBlock)) {
    state |= lexbit::Reserved;
  }
  return state;
}

// A byte that begins a token wherever it stands between tokens: a blank (or
// one inside a run of blanks, which ends where the run would) or a symbol
// of one character; a "." may belong to a number.
bool StartsToken(std::uint8_t c) {
  const CharKind kind = kCharTables.kind[c];
  return kind == kBlank || (kind == kSymbol && c != '.');
}

// Bit k for character at + k of the text (k < 64) where something that
// matters between tokens may start: a quote, "{", "(*", in a modern file
// "//", and the three letters, in any case, of "asm" and "end", the words
// that open and close an assembler block. The text is read up to 32 bytes
// past its end, as the line store allows.
template <bool kModern>
std::uint64_t WatchedInBytes(const std::uint8_t* t, std::size_t at, std::size_t length) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < 64 && at + k < length; ++k) {
    const std::uint8_t* const p = t + at + k;
    if (p[0] == '\'' || p[0] == '{' || (p[0] == '(' && p[1] == '*') || (kModern && p[0] == '/' && p[1] == '/') ||
        ((p[0] | 0x20) == 'a' && (p[1] | 0x20) == 's' && (p[2] | 0x20) == 'm') ||
        ((p[0] | 0x20) == 'e' && (p[1] | 0x20) == 'n' && (p[2] | 0x20) == 'd'))
      bits |= std::uint64_t{1} << k;
  }
  return bits;
}

#if defined(__SSE2__)
template <bool kModern>
std::uint64_t WatchedInSse2(const std::uint8_t* t, std::size_t at, std::size_t length) {
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < 64 && at + k < length; k += 16) {
    const std::uint8_t* const p = t + at + k;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i v0 = _mm_or_si128(v, caseBit);
    const __m128i v1 = _mm_or_si128(next, caseBit);
    const __m128i v2 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)), caseBit);
    __m128i found = _mm_or_si128(_mm_or_si128(is(v, '\''), is(v, '{')), _mm_and_si128(is(v, '('), is(next, '*')));
    if constexpr (kModern) found = _mm_or_si128(found, _mm_and_si128(is(v, '/'), is(next, '/')));
    const __m128i words = _mm_or_si128(_mm_and_si128(_mm_and_si128(is(v0, 'a'), is(v1, 's')), is(v2, 'm')),
                                       _mm_and_si128(_mm_and_si128(is(v0, 'e'), is(v1, 'n')), is(v2, 'd')));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(found, words)))) << k;
  }
  return bits;
}
#endif

#if SPIEGEL_LEXER_AVX2
// The bytes WatchedInAvx2 compares with, each in a row of 32, loaded from
// memory: made in place, each would take three instructions a call.
enum AvxRow : std::uint8_t {
  kCaseRow,
  kQuoteRow,
  kBraceRow,
  kParenRow,
  kStarRow,
  kSlashRow,
  kARow,
  kSRow,
  kMRow,
  kERow,
  kNRow,
  kDRow,
  kAvxRows
};
struct alignas(32) AvxRows {
  std::array<std::array<std::uint8_t, 32>, kAvxRows> rows;
};
constexpr AvxRows kAvxBytes = [] {
  AvxRows made{};
  constexpr std::array<std::uint8_t, kAvxRows> bytes = {0x20, '\'', '{', '(', '*', '/', 'a', 's', 'm', 'e', 'n', 'd'};
  for (std::size_t r = 0; r < kAvxRows; ++r) made.rows[r].fill(bytes[r]);
  return made;
}();

__attribute__((target("avx2"), always_inline)) inline __m256i AvxRowOf(const AvxRows& rows, AvxRow row) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(rows.rows[row].data()));
}

__attribute__((target("avx2"), always_inline)) inline __m256i AvxIs(__m256i v, const AvxRows& rows, AvxRow row) {
  return _mm256_cmpeq_epi8(v, AvxRowOf(rows, row));
}

// Thirty-two bytes from p as WatchedIn sees them, where the processor has
// AVX2. The rows are reached through a pointer the compiler cannot see
// through, which keeps them in memory: it would make each anew from its
// byte.
template <bool kModern>
__attribute__((target("avx2"), always_inline)) inline std::uint32_t WatchedChunkAvx2(const std::uint8_t* p,
                                                                                     const AvxRows& rows) {
  const __m256i caseBit = AvxRowOf(rows, kCaseRow);
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  const __m256i v0 = _mm256_or_si256(v, caseBit);
  const __m256i v1 = _mm256_or_si256(next, caseBit);
  const __m256i v2 = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2)), caseBit);
  __m256i found = _mm256_or_si256(_mm256_or_si256(AvxIs(v, rows, kQuoteRow), AvxIs(v, rows, kBraceRow)),
                                  _mm256_and_si256(AvxIs(v, rows, kParenRow), AvxIs(next, rows, kStarRow)));
  if constexpr (kModern)
    found = _mm256_or_si256(found, _mm256_and_si256(AvxIs(v, rows, kSlashRow), AvxIs(next, rows, kSlashRow)));
  const __m256i words = _mm256_or_si256(
      _mm256_and_si256(_mm256_and_si256(AvxIs(v0, rows, kARow), AvxIs(v1, rows, kSRow)), AvxIs(v2, rows, kMRow)),
      _mm256_and_si256(_mm256_and_si256(AvxIs(v0, rows, kERow), AvxIs(v1, rows, kNRow)), AvxIs(v2, rows, kDRow)));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(found, words)));
}

template <bool kModern>
__attribute__((target("avx2"))) std::uint64_t WatchedInAvx2(const std::uint8_t* t, std::size_t at, std::size_t length) {
  const AvxRows* opaque = &kAvxBytes;
  asm("" : "+r"(opaque));
  // A step from the text's last character would read one byte too far;
  // there only its own character can count.
  const auto single = [&](std::size_t k) {
    const std::uint8_t c = t[at + k];
    return std::uint64_t{c == '\'' || c == '{'} << k;
  };
  const std::size_t left = length - at;
  if (left == 1) return single(0);
  std::uint64_t bits = WatchedChunkAvx2<kModern>(t + at, *opaque);
  if (left == 33) return bits | single(32);
  if (left > 33) bits |= std::uint64_t{WatchedChunkAvx2<kModern>(t + at + 32, *opaque)} << 32;
  return bits;
}
#endif

template <bool kModern>
[[gnu::always_inline]] inline std::uint64_t WatchedIn(const std::uint8_t* t, std::size_t at, std::size_t length) {
  // The widest way this processor has, chosen once.
#if SPIEGEL_LEXER_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  std::uint64_t bits = avx2 ? WatchedInAvx2<kModern>(t, at, length) :
#else
  std::uint64_t bits =
#endif
#if defined(__SSE2__)
                            WatchedInSse2<kModern>(t, at, length);
#else
      WatchedInBytes<kModern>(t, at, length);
#endif
  // Only what starts inside the text counts: a stored text is read in place.
  if (length - at < 64) bits &= (std::uint64_t{1} << (length - at)) - 1;
  return bits;
}

// Bit k for a line feed at character at + k of the text (k < 64), as
// WatchedIn reads it.
std::uint64_t FeedsInBytes(const std::uint8_t* t, std::size_t at, std::size_t length) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < 64 && at + k < length; ++k) bits |= std::uint64_t{t[at + k] == '\n'} << k;
  return bits;
}

#if SPIEGEL_LEXER_AVX2
__attribute__((target("avx2"))) std::uint64_t FeedsInAvx2(const std::uint8_t* t, std::size_t at) {
  const __m256i feed = _mm256_set1_epi8('\n');
  const auto half = [&](std::size_t k) __attribute__((target("avx2"))) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + at + k));
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, feed))));
  };
  return half(0) | half(32) << 32;
}
#endif

#if defined(__SSE2__)
std::uint64_t FeedsInSse2(const std::uint8_t* t, std::size_t at) {
  const __m128i feed = _mm_set1_epi8('\n');
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < 64; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + k));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, feed)))) << k;
  }
  return bits;
}
#endif

// The line feeds among the 64 characters from at; sixty-four bytes are read
// whole only where they lie inside the text and its 32 bytes of slack.
std::uint64_t FeedsIn(const std::uint8_t* t, std::size_t at, std::size_t length) {
  if (length - at < 32) return FeedsInBytes(t, at, length);
#if SPIEGEL_LEXER_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  std::uint64_t bits = avx2 ? FeedsInAvx2(t, at) :
#else
  std::uint64_t bits =
#endif
#if defined(__SSE2__)
                            FeedsInSse2(t, at);
#else
      FeedsInBytes(t, at, length);
#endif
  if (length - at < 64) bits &= (std::uint64_t{1} << (length - at)) - 1;
  return bits;
}

// The watched positions of a text in order, sixty-four found at a time.
template <bool kModern>
class WatchedPositions {
 public:
  // The first sixty-four bits already found, or to be found when needed.
  WatchedPositions(PaddedView text, std::optional<std::uint64_t> first) : t_(text.data), length_(text.length) {
    if (first) {
      window_ = 0;
      bits_ = *first;
    }
  }
  // The first at or after pos, or the text's length when none is left.
  std::size_t Next(std::size_t pos) {
    while (pos < length_) {
      const std::size_t at = pos & ~std::size_t{63};
      if (at != window_) {
        bits_ = WatchedIn<kModern>(t_, at, length_);
        window_ = at;
      }
      const std::uint64_t ahead = bits_ & (~std::uint64_t{0} << (pos - at));
      if (ahead != 0) return at + static_cast<std::size_t>(std::countr_zero(ahead));
      pos = at + 64;
    }
    return length_;
  }
  // The first line feed at or after pos, or the text's length.
  std::size_t NextFeed(std::size_t pos) {
    while (pos < length_) {
      const std::size_t at = pos & ~std::size_t{63};
      if (at != feedWindow_) {
        feeds_ = FeedsIn(t_, at, length_);
        feedWindow_ = at;
      }
      const std::uint64_t ahead = feeds_ & (~std::uint64_t{0} << (pos - at));
      if (ahead != 0) return at + static_cast<std::size_t>(std::countr_zero(ahead));
      pos = at + 64;
    }
    return length_;
  }

 private:
  const std::uint8_t* t_;
  std::size_t length_;
  std::size_t window_ = SIZE_MAX;
  std::uint64_t bits_ = 0;
  std::size_t feedWindow_ = SIZE_MAX;
  std::uint64_t feeds_ = 0;
};

// The state after a word that is the last token, as SkimTokens leaves it.
template <bool kModern>
[[gnu::always_inline]] inline LexState AfterLastWord(LexState carried, const std::uint8_t* word, std::size_t length) {
  if (WordIs(word, length, "END")) return Without(carried, lexbit::AsmBlock) | lexbit::Reserved;
  if (WordIs(word, length, "ASM"))
    return carried | ((carried & lexbit::AsmBlock) ? lexbit::AsmBlock : (lexbit::Reserved | lexbit::AsmBlock));
  bool reserved = false;
  if (length <= kMaxKeywordLength) {
    std::array<char, kMaxKeywordLength> upperBytes;
    for (std::size_t k = 0; k < length; ++k) upperBytes[k] = static_cast<char>(UpperAscii(word[k]));
    reserved = IsReservedIn(kModern ? Dialect::Modern : Dialect::Turbo, std::string_view(upperBytes.data(), length));
  }
  if (!reserved) return carried | lexbit::Identifier;
  return (carried & lexbit::AsmBlock) ? carried : static_cast<LexState>(carried | lexbit::Reserved);
}

// The state after the last token of a text that holds no string, comment
// or assembler word from `from` (where a token starts) on: most lines end
// in a blank or a one-character symbol, many in a word or a number after
// one; a "%" or "&" of a modern file may start a longer token. Else the
// tokens are read from the last blank or symbol before the end.
template <bool kModern>
[[gnu::always_inline]] inline LexState AfterLastToken(LexState carried, PaddedView text, std::size_t from) {
  const std::uint8_t* const t = text.data;
  const std::size_t last = text.length - 1;
  const std::uint8_t c = t[last];
  const CharKind kind = kCharTables.kind[c];
  if (kind == kBlank) return carried | lexbit::Blank;
  if (kind == kSymbol && c != '.' && !(kModern && (c == '%' || c == '&'))) return carried | lexbit::Symbol;
  if (kCharTables.part[c] & kWordPart) {
    std::size_t k = last;
    while (k > from && (kCharTables.part[t[k - 1]] & kWordPart)) --k;
    // In a modern file "&" and "%" may begin the token that holds the run.
    if (k == from || (StartsToken(t[k - 1]) && !(kModern && (t[k - 1] == '&' || t[k - 1] == '%')))) {
      if (kCharTables.kind[t[k]] == kWordStart) return AfterLastWord<kModern>(carried, t + k, text.length - k);
      if (kCharTables.kind[t[k]] == kDigit && DecimalEnd(t, k) == last) return carried | lexbit::Number;
    }
  }
  std::size_t at = last;
  while (at > from && !StartsToken(t[at])) --at;
  return SkimTokens<kModern>(carried, text, at, text.length);
}

// Whether a token starts at e, a letter at or after `from` with no string
// or comment between: `from` is where a token starts. Where the character
// before leaves it open, the tokens from the last sure start are read, and
// `from` moves on to the token after the one that holds e (or to e); `past`
// is then where the look for the next watched character may go on.
template <bool kModern>
bool TokenStartsAt(PaddedView text, std::size_t e, std::size_t& from, std::size_t& past) {
  const std::uint8_t* const t = text.data;
  past = e + 1;
  if (e == from) return true;
  // "&" before a word makes one escaped word of the two in a modern file.
  if (StartsToken(t[e - 1]) && !(kModern && t[e - 1] == '&')) return true;
  std::size_t i = e - 1;
  while (i > from && !StartsToken(t[i])) --i;
  while (i < e) i = TokenAt<kModern>(text, i).last + 1;
  if (i == e) {
    from = e;
    return true;
  }
  // Inside a word or number only more letters of the two words can lie.
  past = i;
  if (i < text.length) from = i;
  return false;
}

// StateAfterPaddedText for the whole of a text: the watched characters
// are taken in order and only they, the last token and a word that may be
// ASM or END are read more closely; a text with none of them is read from
// its last token alone.
template <bool kModern>
LexState StateAfterWholeText(LexState state, PaddedView text, std::optional<std::uint64_t> first = std::nullopt) {
  const std::uint8_t* const t = text.data;
  const std::size_t n = text.length;
  constexpr LexState kComments = lexbit::BraceComment | lexbit::ParenComment;
  LexState carried = Without(state & kTokenStartMask, kComments);
  LexState open = state & kComments;  // the comment the text is in
  std::size_t pos = 0;                // where the look goes on
  std::size_t from = 0;               // a token starts here, and no string or comment follows before pos
  LexState endClass = 0;              // the class of the token that ends at `from`, once that is n
  // Most lines hold nothing watched and are read from their last token.
  if (!first && open == 0) first = WatchedIn<kModern>(t, 0, n);
  if (first == 0 && n <= 64) return AfterLastToken<kModern>(carried, text, 0);
  WatchedPositions<kModern> watched(text, first);
  for (;;) {
    // A brace comment first, as the token scanner takes it.
    if (open & lexbit::BraceComment) {
      const void* close = std::memchr(t + pos, '}', n - pos);
      if (!close) return carried | open;
      pos = from = static_cast<std::size_t>(static_cast<const std::uint8_t*>(close) - t) + 1;
      open = Without(open, lexbit::BraceComment);
      endClass = 0;
      continue;
    }
    if (open & lexbit::ParenComment) {
      const std::size_t past = pos < n ? PastParenClose(t, pos, n) : 0;
      if (past == 0) return carried | open;
      pos = from = past;
      open = 0;
      endClass = 0;
      continue;
    }
    const std::size_t e = watched.Next(pos);
    if (e >= n) break;
    const std::uint8_t c = t[e];
    pos = e + 1;
    if (c == '\'') {
      // A string runs to the next quote, or to the line's end.
      std::size_t close = watched.Next(pos);
      while (close < n && t[close] != '\'') close = watched.Next(close + 1);
      if (close >= n) return carried | lexbit::StringLit;
      pos = from = close + 1;
      endClass = lexbit::StringLit;
    } else if (c == '{') {
      open = lexbit::BraceComment;
    } else if (c == '(') {
      open = lexbit::ParenComment;
      pos = e + 2;
    } else if (c == '/') {
      return carried | kLineComment;
    } else {
      // "as" or "en": ASM outside a block and END inside one are the words
      // that change a carried bit.
      const bool inBlock = (carried & lexbit::AsmBlock) != 0;
      if ((t[e + 2] | 0x20) != ((c | 0x20) == 'a' ? 'm' : 'd') || ((c | 0x20) == 'e') != inBlock) continue;
      if (!TokenStartsAt<kModern>(text, e, from, pos)) continue;
      const std::size_t last = RunEnd(t, e, kWordPart);
      if (last == e + 2) {
        carried ^= lexbit::AsmBlock;
        from = last + 1;
        endClass = lexbit::Reserved;
      } else if (last + 1 < n) {
        from = last + 1;
      }
      pos = last + 1;
    }
  }
  if (from >= n) return carried | endClass;
  return AfterLastToken<kModern>(carried, text, from);
}

template <bool kModern>
LexState StateAfterPaddedText(LexState state, PaddedView padded, std::size_t processed) {
  const std::size_t end = std::min(processed, padded.length);
  if (end == 0) return state;
  if (end == padded.length) return StateAfterWholeText<kModern>(state, padded);
  const LexState carried = state & kTokenStartMask;
  std::uint64_t quoteBits = 0;
  if (carried & (lexbit::BraceComment | lexbit::ParenComment) ||
      MayChangeCarriedBits<kModern>(padded, (carried & lexbit::AsmBlock) != 0, quoteBits)) {
    return SkimTokens<kModern>(state, padded, 0, end);
  }
  // The carried bits pass through; the last tokens start at the last blank
  // or one-character symbol (a "." may belong to a number) after the last
  // string. Strings pair their quotes in order; one left open runs to the
  // line's end and is the last token.
  const std::uint8_t* const t = padded.data;
  std::size_t quotes = 0;
  std::size_t lastQuote = 0;
  std::size_t openingQuote = 0;
  if (padded.length <= kQuoteBits) {
    if (end < kQuoteBits) quoteBits &= (std::uint64_t{1} << end) - 1;
    if (quoteBits != 0) {
      // Only whether the count is odd matters (no population count
      // instruction is taken for granted).
      std::uint64_t parity = quoteBits;
      for (int shift = 32; shift > 0; shift /= 2) parity ^= parity >> shift;
      quotes = (parity & 1) != 0 ? 1 : 2;
      lastQuote = static_cast<std::size_t>(63 - std::countl_zero(quoteBits));
      const std::uint64_t before = quoteBits & ~(std::uint64_t{1} << lastQuote);
      openingQuote = quotes == 1 ? lastQuote : static_cast<std::size_t>(63 - std::countl_zero(before));
    }
  } else {
    for (const std::uint8_t* q = t;
         (q = static_cast<const std::uint8_t*>(std::memchr(q, '\'', static_cast<std::size_t>(t + end - q)))); ++q) {
      openingQuote = quotes % 2 == 0 ? static_cast<std::size_t>(q - t) : openingQuote;
      lastQuote = static_cast<std::size_t>(q - t);
      ++quotes;
    }
  }
  if (quotes % 2 == 1) return SkimTokens<kModern>(state, padded, lastQuote, end);
  const auto& kind = kCharTables.kind;
  const auto startsToken = [&](std::size_t at) {
    return kind[t[at]] == kBlank || (kind[t[at]] == kSymbol && t[at] != '.');
  };
  std::size_t from = end - 1;
  // Most lines end in a one-character symbol or a blank: that is the last
  // token, whatever came before (a closing quote is neither). In a modern
  // file "%" and "&" may start a longer token, read past `end`.
  if (startsToken(from) && !(kModern && (t[from] == '%' || t[from] == '&')))
    return static_cast<LexState>((state & kTokenStartMask) |
                                 (kind[t[from]] == kBlank ? lexbit::Blank : lexbit::Symbol));
  if (quotes == 0) {
    while (from > 0 && !startsToken(from)) --from;
  } else {
    // After the last string, or else from that string on.
    while (from > lastQuote && !startsToken(from)) --from;
    if (from == lastQuote) from = openingQuote;
  }
  return SkimTokens<kModern>(state, padded, from, end);
}

LexState StateAfterView(LexState state, PaddedView text, std::size_t processed, Dialect dialect) {
  // Only a modern line can end inside a line comment.
  return dialect == Dialect::Modern ? AtLineEnd(StateAfterPaddedText<true>(state, text, processed))
                                    : StateAfterPaddedText<false>(state, text, processed);
}

// CarriedAfterStoredLines: StateAfterWholeText's walk over many lines at
// once, a line feed ending a string and a line comment; no last token is
// read, since none carries.
template <bool kModern>
LexState CarriedAfterLines(LexState state, PaddedView text) {
  const std::uint8_t* const t = text.data;
  const std::size_t n = text.length;
  constexpr LexState kComments = lexbit::BraceComment | lexbit::ParenComment;
  LexState carried = Without(state & kTokenStartMask, kComments);
  LexState open = state & kComments;
  std::size_t pos = 0;   // where the look goes on
  std::size_t from = 0;  // a token starts here, and no string or comment follows before pos
  WatchedPositions<kModern> watched(text, std::nullopt);
  for (;;) {
    if (open & lexbit::BraceComment) {
      const void* close = pos < n ? std::memchr(t + pos, '}', n - pos) : nullptr;
      if (!close) return carried | open;
      pos = from = static_cast<std::size_t>(static_cast<const std::uint8_t*>(close) - t) + 1;
      open = Without(open, lexbit::BraceComment);
      continue;
    }
    if (open & lexbit::ParenComment) {
      const std::size_t past = pos < n ? PastParenClose(t, pos, n) : 0;
      if (past == 0) return carried | open;
      pos = from = past;
      open = 0;
      continue;
    }
    const std::size_t e = watched.Next(pos);
    if (e >= n) return carried;
    const std::uint8_t c = t[e];
    pos = e + 1;
    if (c == '\'') {
      // A string runs to the next quote, or to its line's end.
      std::size_t close = watched.Next(pos);
      while (close < n && t[close] != '\'') close = watched.Next(close + 1);
      const std::size_t feed = watched.NextFeed(pos);
      close = std::min(close, feed);
      if (close >= n) return carried;
      pos = from = close + 1;
    } else if (c == '{') {
      open = lexbit::BraceComment;
    } else if (c == '(') {
      open = lexbit::ParenComment;
      pos = e + 2;
    } else if (c == '/') {
      // A line comment hides the rest of its line.
      const std::size_t feed = watched.NextFeed(e);
      if (feed >= n) return carried;
      pos = from = feed + 1;
    } else {
      const bool inBlock = (carried & lexbit::AsmBlock) != 0;
      if ((t[e + 2] | 0x20) != ((c | 0x20) == 'a' ? 'm' : 'd') || ((c | 0x20) == 'e') != inBlock) continue;
      if (!TokenStartsAt<kModern>(text, e, from, pos)) continue;
      const std::size_t last = RunEnd(t, e, kWordPart);
      if (last == e + 2) carried ^= lexbit::AsmBlock;
      if (last + 1 < n) from = last + 1;
      pos = last + 1;
    }
  }
}

}  // namespace

LexState CarriedAfterStoredLines(LexState state, std::span<const std::uint8_t> lines, Dialect dialect) {
  const PaddedView view{lines.data(), lines.size()};
  if (lines.empty()) return state & kTokenStartMask;
  return dialect == Dialect::Modern ? CarriedAfterLines<true>(state, view) : CarriedAfterLines<false>(state, view);
}

LexState StateAfterText(LexState state, std::string_view text, std::size_t processed, Dialect dialect) {
  return StateAfterView(state, PaddedText(text).View(), processed, dialect);
}

LexState StateAfterStoredText(LexState state, std::string_view text, std::size_t processed, Dialect dialect) {
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t length = text.size();
  if (!EndsEveryRun(bytes[length])) return StateAfterText(state, text, processed, dialect);
  // Most lines are read whole, are short, start outside comments and hold
  // nothing watched: their last token alone decides.
  if (length - 1 < 64 && processed >= length && !(state & (lexbit::BraceComment | lexbit::ParenComment))) {
    const PaddedView view{bytes, length};
    if (dialect == Dialect::Modern) {
      const std::uint64_t watched = WatchedIn<true>(bytes, 0, length);
      return watched == 0 ? AfterLastToken<true>(state & kTokenStartMask, view, 0)
                          : AtLineEnd(StateAfterWholeText<true>(state, view, watched));
    }
    const std::uint64_t watched = WatchedIn<false>(bytes, 0, length);
    return watched == 0 ? AfterLastToken<false>(state & kTokenStartMask, view, 0)
                        : StateAfterWholeText<false>(state, view, watched);
  }
  return StateAfterView(state, PaddedView{bytes, length}, processed, dialect);
}

namespace {

// Whether a line read outside comments may hold anything the dialect
// reading looks for: "{", "(*", "//", or the first three letters of "try"
// or "class" in any case, and once a "try" was seen those of "except" and
// "finally". Strings need no look of their own: what they hide is one of
// these. The text is read in place, up to LineStore::kTextSlack bytes past
// its end; what lies there can only make a line look at more closely.
template <bool kAfterTry>
bool MayShowDialect(const std::uint8_t* t, std::size_t length) {
#if defined(__SSE2__)
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const auto at = [&](std::size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k)); };
  const auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  const auto word = [&](__m128i l0, __m128i l1, __m128i l2, const char* w) {
    return _mm_and_si128(_mm_and_si128(is(l0, w[0]), is(l1, w[1])), is(l2, w[2]));
  };
  for (std::size_t k = 0; k < length; k += 16) {
    const __m128i v = at(k);
    const __m128i next = at(k + 1);
    const __m128i special = _mm_or_si128(_mm_or_si128(is(v, '{'), _mm_and_si128(is(v, '('), is(next, '*'))),
                                         _mm_and_si128(is(v, '/'), is(next, '/')));
    const __m128i l0 = _mm_or_si128(v, caseBit);
    const __m128i l1 = _mm_or_si128(next, caseBit);
    const __m128i l2 = _mm_or_si128(at(k + 2), caseBit);
    __m128i words = _mm_or_si128(word(l0, l1, l2, "try"), word(l0, l1, l2, "cla"));
    if constexpr (kAfterTry)
      words = _mm_or_si128(words, _mm_or_si128(word(l0, l1, l2, "exc"), word(l0, l1, l2, "fin")));
    auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(special, words)));
    // Only what starts inside the text counts.
    if (length - k < 16) found &= (1u << (length - k)) - 1;
    if (found != 0) return true;
  }
  return false;
#else
  const auto word = [&](std::size_t k, const char* w) {
    return (t[k] | 0x20) == w[0] && (t[k + 1] | 0x20) == w[1] && (t[k + 2] | 0x20) == w[2];
  };
  for (std::size_t k = 0; k < length; ++k) {
    const std::uint8_t c = t[k];
    if (c == '{' || (c == '(' && t[k + 1] == '*') || (c == '/' && t[k + 1] == '/')) return true;
    if (word(k, "try") || word(k, "cla")) return true;
    if (kAfterTry && (word(k, "exc") || word(k, "fin"))) return true;
  }
  return false;
#endif
}

// After the "{" or "(*" at t: "$MODE", blanks, one of the modes of the
// modern dialects, blanks and the comment's end.
bool IsModernModeDirective(const std::uint8_t* t, bool paren) {
  if (*t++ != '$') return false;
  for (const char letter : std::string_view("MODE"))
    if (UpperAscii(*t++) != static_cast<std::uint8_t>(letter)) return false;
  if (!IsBlankChar(*t)) return false;
  while (IsBlankChar(*t)) ++t;
  const std::uint8_t* const mode = t;
  while (kCharTables.part[*t] & kWordPart) ++t;
  const auto length = static_cast<std::size_t>(t - mode);
  if (!WordIs(mode, length, "OBJFPC") && !WordIs(mode, length, "DELPHI") && !WordIs(mode, length, "DELPHIUNICODE") &&
      !WordIs(mode, length, "FPC"))
    return false;
  while (IsBlankChar(*t)) ++t;
  return paren ? t[0] == '*' && t[1] == ')' : t[0] == '}';
}

// The line token by token as ScanToken reads a Turbo file, looking for the
// signs of the modern dialects; true at the first one.
bool ScanForDialect(DialectReading& reading, PaddedView text) {
  const std::uint8_t* const t = text.data;
  const std::size_t length = text.length;
  const auto& kind = kCharTables.kind;
  const auto& part = kCharTables.part;
  // The last token other than a blank run on this line was "=".
  bool afterEquals = false;
  std::size_t i = 0;
  while (i < length) {
    if (reading.state != 0) {
      i = reading.state & lexbit::BraceComment ? PastBraceClose(t, i, length) : PastParenClose(t, i, length);
      if (i == 0) return false;
      reading.state = 0;
      afterEquals = false;
      continue;
    }
    std::size_t last = i;
    bool equals = false;
    switch (kind[t[i]]) {
      case kBlank:
        last = RunEnd(t, i, kBlankPart);
        equals = afterEquals;
        break;
      case kQuote:
        last = StringEnd(text, i);
        break;
      case kBrace:
        if (IsModernModeDirective(t + i + 1, false)) return true;
        reading.state = lexbit::BraceComment;
        break;
      case kParen:
        if (t[i + 1] == '*') {
          if (IsModernModeDirective(t + i + 2, true)) return true;
          reading.state = lexbit::ParenComment;
          last = i + 1;
        }
        break;
      case kHash:
        last = CharConstEnd(t, i);
        break;
      case kDollar:
        last = RunEnd(t, i, kHexPart);
        break;
      case kDigit:
        last = DecimalEnd(t, i);
        break;
      case kWordStart: {
        last = RunEnd(t, i, kWordPart);
        const std::uint8_t* const word = t + i;
        const std::size_t wordLength = last - i + 1;
        if (WordIs(word, wordLength, "TRY")) {
          reading.sawTry = true;
        } else if (reading.sawTry && (WordIs(word, wordLength, "EXCEPT") || WordIs(word, wordLength, "FINALLY"))) {
          return true;
        } else if (afterEquals && WordIs(word, wordLength, "CLASS")) {
          // A class type, a class's forward declaration, a class reference.
          std::size_t next = last + 1;
          while (IsBlankChar(t[next])) ++next;
          const std::uint8_t c = t[next];
          if ((c == '(' && t[next + 1] != '*') || c == ';' || next >= length) return true;
          std::size_t after = next;
          while (part[t[after]] & kWordPart) ++after;
          if (WordIs(t + next, after - next, "OF")) return true;
        }
        break;
      }
      default:
        if (t[i] == '/' && t[i + 1] == '/') return true;
        // "=" itself, not the end of ":=", "<=" or ">=".
        equals = t[i] == '=' && (i == 0 || (t[i - 1] != ':' && t[i - 1] != '<' && t[i - 1] != '>'));
        break;
    }
    afterEquals = equals;
    i = last + 1;
  }
  return false;
}

}  // namespace

void ReadForDialect(DialectReading& reading, const SourceLine& line) {
  const std::string_view text = line.Text();
  if (reading.modern || text.empty()) return;
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (reading.state == 0 &&
      !(reading.sawTry ? MayShowDialect<true>(bytes, text.size()) : MayShowDialect<false>(bytes, text.size())))
    return;
  reading.modern = ScanForDialect(reading, PaddedText(text).View());
}

void LineCopy::Assign(std::string_view text) {
  length_ = text.size();
  if (bytes_.size() < length_ + 2) bytes_.resize(std::max<std::size_t>(length_ + 2, 257));
  std::copy_n(text.begin(), length_, bytes_.begin() + 1);
  bytes_[0] = static_cast<std::uint8_t>(std::min<std::size_t>(length_, 255));
  bytes_[length_ + 1] = 0;
}

TokenScan ScanToken(LexState& state, CaseStyle caseStyle, LineCopy& line, std::size_t pos, Dialect dialect) {
  const std::size_t length = line.Length();
  const std::uint8_t c = line[pos];
  const std::uint8_t c2 = line[pos + 1];
  const bool modern = dialect == Dialect::Modern;
  TokenScan scan;

  // Inside a comment only its own closing delimiter counts; it keeps the
  // comment's colour.
  if (state & lexbit::BraceComment) {
    if (c == '}') {
      state = Without(state, lexbit::BraceComment);
      scan.hold = 1;
    }
    return scan;
  }
  if (state & lexbit::ParenComment) {
    if (c == '*' && c2 == ')') {
      state = Without(state, lexbit::ParenComment);
      scan.skip = 1;
      scan.hold = 2;
    }
    return scan;
  }

  std::size_t last = pos;  // the token's last character
  auto extendWhile = [&](auto belongs) {
    while (last < length && belongs(line[last + 1])) ++last;
  };

  if (c == '\'') {
    // No escapes: a doubled quote ends this string and starts the next.
    state |= lexbit::StringLit;
    last = length;
    for (std::size_t i = pos + 1; i <= length; ++i) {
      if (line[i] == '\'') {
        last = i;
        break;
      }
    }
  } else if (c == '{') {
    state |= lexbit::BraceComment;
  } else if (c == '(' && c2 == '*') {
    state |= lexbit::ParenComment;
    last = pos + 1;
  } else if (modern && c == '/' && c2 == '/') {
    // To the end of the line, whatever it holds.
    state |= kLineComment;
    last = length;
  } else if (modern && c == '%' && IsBinaryDigit(c2)) {
    state |= lexbit::Number;
    extendWhile(IsBinaryDigit);
  } else if (modern && c == '&' && IsOctalDigit(c2)) {
    state |= lexbit::Number;
    extendWhile(IsOctalDigit);
  } else if (modern && c == '&' && IsLetter(c2)) {
    // "&" makes any word an identifier, a reserved one too.
    state |= lexbit::Identifier;
    ++last;
    extendWhile(IsWordPart);
  } else if (c == '#') {
    state |= lexbit::CharConst;
    extendWhile([](std::uint8_t d) { return d == '$' || IsHexDigit(d); });
  } else if (c == '\t' || c == ' ') {
    state |= lexbit::Blank;
    extendWhile([](std::uint8_t d) { return d == '\t' || d == ' '; });
  } else if (c == '$') {
    state |= lexbit::Number;
    extendWhile(IsHexDigit);
  } else if (IsDigit(c)) {
    // A "." followed by another "." is a range operator, not a decimal point.
    state |= lexbit::Number;
    while (last < length) {
      const std::uint8_t d = line[last + 1];
      if (!(IsDigit(d) || d == 'E' || d == 'e' || (d == '.' && line[last + 2] != '.'))) break;
      ++last;
    }
  } else if (IsWordStart(c)) {
    extendWhile(IsWordPart);
    const std::size_t wordLength = last - pos + 1;
    const std::span<std::uint8_t> word(line.Data() + pos, wordLength);
    // No reserved word is longer than the table's slots, so a longer word
    // need not be upper-cased to be found wanting.
    std::array<char, kMaxKeywordLength> upperBytes;
    std::string_view upper;
    if (wordLength <= kMaxKeywordLength) {
      for (std::size_t i = 0; i < wordLength; ++i) upperBytes[i] = static_cast<char>(UpperAscii(word[i]));
      upper = std::string_view(upperBytes.data(), wordLength);
    }
    if (upper.empty() || !IsReservedIn(dialect, upper)) {
      state |= lexbit::Identifier;
    } else {
      state |= lexbit::Reserved;
      if (upper == "END") {
        state = Without(state, lexbit::AsmBlock);
      } else if (state & lexbit::AsmBlock) {
        state = Without(state, lexbit::Reserved);
      }
      if (!(state & lexbit::AsmBlock)) ReCase(word, upper, caseStyle);
      if (upper == "ASM") state |= lexbit::AsmBlock;
    }
  } else {
    state |= lexbit::Symbol;
  }

  scan.skip = last - pos;
  return scan;
}

std::uint8_t ColourClass(LexState state) {
  return state == 0 ? static_cast<std::uint8_t>(ColourRole::Plain) : static_cast<std::uint8_t>(std::countr_zero(state));
}

bool IsReservedWord(std::string_view upperWord) { return FoundByBisection(kKeywordTable, upperWord); }

bool IsModernReservedWord(std::string_view upperWord) { return FoundByBisection(kModernKeywordTable, upperWord); }

int CompareWords(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int diff = static_cast<std::uint8_t>(a[i]) - static_cast<std::uint8_t>(b[i]);
    if (diff != 0) return diff;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

void LowerAscii(std::span<std::uint8_t> text) {
  for (std::uint8_t& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
  }
}

}  // namespace spiegel
