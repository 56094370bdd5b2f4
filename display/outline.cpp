#include "display/outline.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "display/display_context.h"
#include "display/lexer.h"
#include "display/line_renderer.h"
#include "display/start_states.h"
#include "display/view_settings.h"
#include "platform/utf8.h"

namespace spiegel {

OutlineRow::OutlineRow(OutlineKind kind, std::uint8_t depth, std::int64_t line, std::size_t column, std::size_t length)
    : lineKindDepth_(std::uint64_t{static_cast<std::uint8_t>(kind)} << 56 |
                     std::uint64_t{std::min(depth, kMaxDepth)} << 48 | (static_cast<std::uint64_t>(line) & kLow48)),
      columnLength_(std::min<std::uint64_t>(column, kLow48) << 16 | std::min(length, kToLineEnd)) {}

void OutlineRow::EndAt(std::size_t column) {
  if (column < Column()) return;
  columnLength_ = (columnLength_ & ~std::uint64_t{0xFFFF}) | std::min(column - Column(), kToLineEnd);
}

void OutlineRow::SetDepth(std::uint8_t depth) {
  lineKindDepth_ = (lineKindDepth_ & ~(std::uint64_t{0xFF} << 48)) | std::uint64_t{std::min(depth, kMaxDepth)} << 48;
}

namespace {

// The words that shape the outline. "try" is a word of the modern dialects
// only: in a Turbo file it may name a variable, and a block opened by it
// would never close.
enum class Word : std::uint8_t {
  None,
  Asm,
  Automated,
  Begin,
  Bitpacked,
  Case,
  Class,
  Const,
  Constructor,
  CppClass,
  Destructor,
  DispInterface,
  End,
  External,
  Finalization,
  Forward,
  Function,
  Generic,
  Helper,
  Implementation,
  In,
  Initialization,
  Inline,
  Interface,
  Label,
  Library,
  ObjcCategory,
  ObjcClass,
  ObjcProtocol,
  Object,
  Of,
  Operator,
  Packed,
  Private,
  Procedure,
  Program,
  Property,
  Protected,
  Public,
  Published,
  Record,
  ResourceString,
  Strict,
  Syscall,
  ThreadVar,
  To,
  Try,
  Type,
  Unit,
  Uses,
  Var,
};

struct WordEntry {
  std::string_view upper;
  Word word;
};

constexpr std::array<WordEntry, 50> kWords = {{
    {"ASM", Word::Asm},
    {"AUTOMATED", Word::Automated},
    {"BEGIN", Word::Begin},
    {"BITPACKED", Word::Bitpacked},
    {"CASE", Word::Case},
    {"CLASS", Word::Class},
    {"CONST", Word::Const},
    {"CONSTRUCTOR", Word::Constructor},
    {"CPPCLASS", Word::CppClass},
    {"DESTRUCTOR", Word::Destructor},
    {"DISPINTERFACE", Word::DispInterface},
    {"END", Word::End},
    {"EXTERNAL", Word::External},
    {"FINALIZATION", Word::Finalization},
    {"FORWARD", Word::Forward},
    {"FUNCTION", Word::Function},
    {"GENERIC", Word::Generic},
    {"HELPER", Word::Helper},
    {"IMPLEMENTATION", Word::Implementation},
    {"IN", Word::In},
    {"INITIALIZATION", Word::Initialization},
    {"INLINE", Word::Inline},
    {"INTERFACE", Word::Interface},
    {"LABEL", Word::Label},
    {"LIBRARY", Word::Library},
    {"OBJCCATEGORY", Word::ObjcCategory},
    {"OBJCCLASS", Word::ObjcClass},
    {"OBJCPROTOCOL", Word::ObjcProtocol},
    {"OBJECT", Word::Object},
    {"OF", Word::Of},
    {"OPERATOR", Word::Operator},
    {"PACKED", Word::Packed},
    {"PRIVATE", Word::Private},
    {"PROCEDURE", Word::Procedure},
    {"PROGRAM", Word::Program},
    {"PROPERTY", Word::Property},
    {"PROTECTED", Word::Protected},
    {"PUBLIC", Word::Public},
    {"PUBLISHED", Word::Published},
    {"RECORD", Word::Record},
    {"RESOURCESTRING", Word::ResourceString},
    {"STRICT", Word::Strict},
    {"SYSCALL", Word::Syscall},
    {"THREADVAR", Word::ThreadVar},
    {"TO", Word::To},
    {"TRY", Word::Try},
    {"TYPE", Word::Type},
    {"UNIT", Word::Unit},
    {"USES", Word::Uses},
    {"VAR", Word::Var},
}};

constexpr std::size_t kLongestWord = 14;

// The words neither dialect reserves: they may name a unit as well.
constexpr bool IsContextual(Word word) {
  switch (word) {
    case Word::Automated:
    case Word::Bitpacked:
    case Word::CppClass:
    case Word::Generic:
    case Word::Helper:
    case Word::ObjcCategory:
    case Word::ObjcClass:
    case Word::ObjcProtocol:
    case Word::Strict:
    case Word::Syscall:
      return true;
    default:
      return false;
  }
}

// The words by their length and first letter: at most three share both,
// and most identifiers find no word there at all.
struct WordIndex {
  std::array<std::array<std::array<std::uint8_t, 3>, 26>, kLongestWord + 1> slots{};  // index + 1; 0 none
};
constexpr WordIndex kWordIndex = [] {
  WordIndex index{};
  for (std::size_t k = 0; k < kWords.size(); ++k) {
    auto& slot = index.slots[kWords[k].upper.size()][static_cast<std::size_t>(kWords[k].upper[0] - 'A')];
    std::size_t free = 0;
    while (slot[free] != 0) ++free;  // a fourth word would not compile
    slot[free] = static_cast<std::uint8_t>(k + 1);
  }
  return index;
}();

constexpr bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(std::uint8_t c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
constexpr bool IsLetter(std::uint8_t c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsWordPart(std::uint8_t c) { return IsLetter(c) || IsDigit(c); }
constexpr bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t'; }
constexpr std::uint8_t Upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

// The bytes that may follow a stored line's text: its line end, or the
// zeros after the last bytes held. None of them goes on a token.
constexpr bool EndsEveryRun(std::uint8_t c) { return c == 0 || c == '\r' || c == '\n'; }

Word WordOf(const std::uint8_t* t, std::size_t length, Dialect dialect) {
  if (length < 2 || length > kLongestWord) return Word::None;
  const auto first = static_cast<std::uint8_t>(Upper(t[0]) - 'A');
  if (first >= 26) return Word::None;
  for (const std::uint8_t slot : kWordIndex.slots[length][first]) {
    if (slot == 0) return Word::None;
    const WordEntry& entry = kWords[slot - 1u];
    std::size_t k = 1;
    while (k < length && Upper(t[k]) == static_cast<std::uint8_t>(entry.upper[k])) ++k;
    if (k < length) continue;
    if (entry.word == Word::Try && dialect != Dialect::Modern) return Word::None;
    return entry.word;
  }
  return Word::None;
}

// The last character of the word whose characters after the first start
// at `from`: letters, digits and "_". The byte after a text ends every run,
// and 15 more may be read.
std::size_t WordEnd(const std::uint8_t* t, std::size_t from) {
#if defined(__SSE2__)
  for (;;) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + from));
    const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    const __m128i part = _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    const auto stop = ~static_cast<unsigned>(_mm_movemask_epi8(part)) & 0xFFFF;
    if (stop != 0) return from + static_cast<std::size_t>(std::countr_zero(stop)) - 1;
    from += 16;
  }
#else
  while (IsWordPart(t[from])) ++from;
  return from - 1;
#endif
}

// The words a routine's statements may hold that change the reading:
// blocks, and what shows them closed already.
constexpr bool MattersInCode(Word word) {
  switch (word) {
    case Word::Asm:
    case Word::Begin:
    case Word::Case:
    case Word::Constructor:
    case Word::Destructor:
    case Word::End:
    case Word::Finalization:
    case Word::Function:
    case Word::Implementation:
    case Word::Initialization:
    case Word::Procedure:
    case Word::Try:
      return true;
    default:
      return false;
  }
}

// Zeros after a copy of a line: what a stored text's slack gives in place.
constexpr std::size_t kCopyPadding = 32;
static_assert(kCopyPadding <= LineStore::kTextSlack);

// Three characters as an index of 15 bits, five of each: a letter's case
// is lost, and so is the difference between some letters and symbols,
// which only makes a false alarm.
constexpr std::size_t TripleIndex(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  return std::size_t{a & 31u} << 10 | std::size_t{b & 31u} << 5 | std::size_t{c & 31u};
}

// A set of words by their first three letters.
struct WordStarts {
  std::array<std::uint64_t, 512> bits{};
  bool Holds(const std::uint8_t* t) const {
    const std::size_t index = TripleIndex(t[0], t[1], t[2]);
    return (bits[index / 64] >> (index % 64) & 1) != 0;
  }
};

template <std::size_t N>
constexpr WordStarts WordStartsOf(const std::array<std::string_view, N>& words) {
  WordStarts set{};
  for (const std::string_view w : words) {
    const std::size_t index =
        TripleIndex(static_cast<std::uint8_t>(w[0]), static_cast<std::uint8_t>(w[1]), static_cast<std::uint8_t>(w[2]));
    set.bits[index / 64] |= std::uint64_t{1} << (index % 64);
  }
  return set;
}

// The words that matter among statements: blocks ("begin", "end", "case",
// "try", "asm"), the headers that show blocks left open, the sections
// after them.
constexpr WordStarts kCodeWords = WordStartsOf(std::array<std::string_view, 12>{
    "beg", "end", "cas", "try", "asm", "pro", "fun", "con", "des", "imp", "ini", "fin"});
// The words that do anything among declarations: all but "case", "try",
// "in", "of", "to", "packed" and "bitpacked", which change nothing unless
// one of these follows.
constexpr WordStarts kDeclarationWords = WordStartsOf(
    std::array<std::string_view, 35>{"asm", "aut", "beg", "cla", "con", "cpp", "des", "dis", "end", "ext", "fin", "for",
                                     "fun", "gen", "hel", "imp", "ini", "inl", "int", "lab", "lib", "obj", "ope", "pri",
                                     "pro", "pub", "rec", "res", "str", "sys", "thr", "typ", "uni", "use", "var"});

// Whether a line may hold anything that changes the reading: a word of the
// set, a directive ("{$", "(*$"), and among declarations also a bracket,
// a "<", a quote, a comment or a "/". A word starts at a letter after a
// byte that goes on no word; once a number has begun on the line, whose
// last digit may be a letter ("$FF", "1E"), at any letter after none from
// "g" on and no "_". The text is read 16 bytes at a time up to 17 bytes
// past `length` (a stored text's slack, or the zeros of a copy); a false
// alarm only costs the line its full reading.
bool MayMatter(const std::uint8_t* t, std::size_t length, const WordStarts& words, bool declarations) {
#if defined(__SSE2__)
  const auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  const auto within = [](__m128i v, char lo, char hi) {
    // lo <= v <= hi for bytes below 80h (the signed compare leaves the rest out).
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(hi + 1))));
  };
  const auto bits = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
  unsigned partCarry = 0;      // the byte before this chunk goes on a word
  unsigned blockingCarry = 0;  // it is a letter from "g" on or a "_"
  bool afterNumber = false;
  for (std::size_t k = 0; k < length; k += 16) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k + 1));
    const __m128i folded = _mm_or_si128(v0, _mm_set1_epi8(0x20));
    const __m128i underscore = is(v0, '_');
    const __m128i digit = within(v0, '0', '9');
    const unsigned valid = length - k < 16 ? (1u << (length - k)) - 1 : 0xFFFF;
    const unsigned letters = bits(within(folded, 'a', 'z')) & valid;
    const unsigned parts = letters | bits(_mm_or_si128(digit, underscore));
    const unsigned afterPart = (parts << 1) | partCarry;
    partCarry = parts >> 15 & 1;
    const unsigned blocking = bits(_mm_or_si128(within(folded, 'g', 'z'), underscore));
    const unsigned afterBlocking = (blocking << 1) | blockingCarry;
    blockingCarry = blocking >> 15 & 1;
    const __m128i prefix = _mm_or_si128(_mm_or_si128(is(v0, '$'), is(v0, '#')), _mm_or_si128(is(v0, '&'), is(v0, '%')));
    afterNumber = afterNumber || ((bits(digit) & ~afterPart) | bits(prefix)) & valid;
    unsigned starts = letters & ~(afterNumber ? afterBlocking : afterPart);
    __m128i special = _mm_or_si128(_mm_and_si128(is(v0, '{'), is(v1, '$')), _mm_and_si128(is(v0, '('), is(v1, '*')));
    if (declarations)
      special =
          _mm_or_si128(_mm_or_si128(_mm_or_si128(is(v0, '('), is(v0, '[')), _mm_or_si128(is(v0, '<'), is(v0, '\''))),
                       _mm_or_si128(is(v0, '{'), is(v0, '/')));
    for (unsigned found = bits(special) & valid; found != 0; found &= found - 1) {
      const std::size_t at = k + static_cast<std::size_t>(std::countr_zero(found));
      if (declarations || t[at] == '{' || t[at + 2] == '$') return true;
    }
    for (; starts != 0; starts &= starts - 1)
      if (words.Holds(t + k + static_cast<std::size_t>(std::countr_zero(starts)))) return true;
  }
  return false;
#else
  bool afterNumber = false;
  for (std::size_t k = 0; k < length; ++k) {
    const std::uint8_t c = t[k];
    const std::uint8_t before = k > 0 ? t[k - 1] : 0;
    if (declarations && (c == '(' || c == '[' || c == '<' || c == '\'' || c == '{' || c == '/')) return true;
    if ((c == '{' && t[k + 1] == '$') || (c == '(' && t[k + 1] == '*' && t[k + 2] == '$')) return true;
    afterNumber = afterNumber || c == '$' || c == '#' || c == '&' || c == '%' || (IsDigit(c) && !IsWordPart(before));
    const bool blocked =
        afterNumber ? ((before | 0x20) >= 'g' && (before | 0x20) <= 'z') || before == '_' : IsWordPart(before);
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z' && !blocked && words.Holds(t + k)) return true;
  }
  return false;
#endif
}

// The words that start something of their own: no declaration holds them
// between its brackets or before its ";".
constexpr bool NoDeclarationHolds(Word word) {
  switch (word) {
    case Word::Asm:
    case Word::Begin:
    case Word::Class:
    case Word::Finalization:
    case Word::Implementation:
    case Word::Initialization:
    case Word::Interface:
    case Word::Label:
    case Word::Library:
    case Word::Private:
    case Word::Program:
    case Word::Property:
    case Word::Protected:
    case Word::Published:
    case Word::ResourceString:
    case Word::Strict:
    case Word::ThreadVar:
    case Word::Try:
    case Word::Type:
    case Word::Unit:
    case Word::Uses:
      return true;
    default:
      return false;
  }
}

// The tokens the reading of declarations tells apart: comments and blanks
// never reach it.
enum class Tok : std::uint8_t {
  Word,  // one of the words above
  Name,  // any other word
  String,
  Value,  // a number or a character constant
  Semicolon,
  Colon,
  Equals,
  OpenParen,
  CloseParen,
  OpenBracket,
  CloseBracket,
  Less,
  Greater,
  Comma,
  Dot,
  Other,
};

constexpr bool Opens(Tok kind) { return kind == Tok::OpenParen || kind == Tok::OpenBracket; }
constexpr bool Closes(Tok kind) { return kind == Tok::CloseParen || kind == Tok::CloseBracket; }

struct Token {
  Tok kind;
  Word word;
  std::size_t start;  // 0-based characters of the display text
  std::size_t end;    // after the last
};

// The conditional directives: each branch is read from the state before
// the first, and what follows the last from the state after the first.
enum class Conditional : std::uint8_t { None, If, Else, End };

enum class FrameKind : std::uint8_t {
  Routine,  // a routine's declarations, then its body
  Code,     // begin, case or try up to its end
  Asm,      // an assembler block up to its end
  Main,     // the main begin up to its end
  Members,  // a class, object, record or interface type up to its end
};

// Frame flags.
constexpr std::uint8_t kBody = 1;          // a routine whose body has begun
constexpr std::uint8_t kDirectives = 2;    // a routine still in its header's directives
constexpr std::uint8_t kHead = 4;          // a type before its members
constexpr std::uint8_t kAncestors = 8;     // the head named ancestors
constexpr std::uint8_t kClassHead = 16;    // "of" after it makes a class reference
constexpr std::uint8_t kRoutineBody = 32;  // a block that is its routine's body
constexpr std::uint8_t kSectionCode = 64;  // the statements of initialization or finalization
constexpr std::uint8_t kSettled = 128;     // a routine without a body at the text's end: its rows are leveled

struct Frame {
  FrameKind kind = FrameKind::Code;
  std::uint8_t depth = 0;  // of the rows inside it
  std::uint8_t flags = 0;
  std::uint32_t column = 0;  // where its row starts
  // A type's or the main begin's row, + 1, while it may be withdrawn (0:
  // none); a routine's first row inside it.
  std::uint32_t row = 0;
};

enum class Mode : std::uint8_t {
  Declarations,
  Header,     // a routine header, up to its ";"
  ProcType,   // a procedural type, up to its ";"
  Skip,       // the rest of a program heading or a property, up to its ";"
  Uses,       // the units of a uses clause
  AfterMain,  // the main begin's end: a "." after it confirms the row
};

enum class Section : std::uint8_t { None, Heading, Interface, Implementation, Closing };

// What makes the next word a type rather than a declaration.
enum class Cue : std::uint8_t { None, Equals, EqualsType, Colon, Of };

constexpr std::uint8_t kMaxFrames = 32;
constexpr std::size_t kMaxConditionals = 16;

struct ParseState {
  std::array<Frame, kMaxFrames> frames{};
  std::uint8_t count = 0;
  std::uint32_t deeper = 0;  // frames past the last one held, so that their ends pair
  Mode mode = Mode::Declarations;
  Section section = Section::None;
  Cue cue = Cue::None;
  std::uint16_t parens = 0;          // open "(" and "[" of the declaration or header
  std::uint16_t angles = 0;          // open "<" of generic parameters
  std::uint16_t bracketRecords = 0;  // records open inside them
  Tok previous = Tok::Semicolon;     // the token before this one
  bool atStart = true;               // the next token starts a declaration (in code: a statement)
  bool started = false;              // the declaration being read has its start
  bool prefixed = false;             // the declaration started with "class" or "generic"
  bool afterName = false;            // the last token was a name a "<" may follow with parameters
  bool inlineCode = false;           // "inline" among a routine's directives: "(" makes it machine code
  bool headerBody = false;           // the header being read has a body to come
  bool operatorName = false;
  bool expectPath = false;  // "in" after a unit's name
  std::uint8_t headerDepth = 0;
  std::uint32_t headerColumn = 0;
  std::int64_t startLine = 0;  // where the declaration being read started
  std::size_t startColumn = 0;
  std::uint32_t unitRow = 0;  // the unit's row being read, + 1
  std::uint32_t mainRow = 0;  // the main begin's row, + 1, until its end shows it
  std::uint32_t mainColumn = 0;
};

struct Branches {
  ParseState atIf;
  ParseState afterFirst;
  bool haveFirst = false;
};

}  // namespace

struct OutlineParse {
  ParseState state;
  std::vector<Branches> conditionals;
  std::uint32_t deeperConditionals = 0;
};

namespace {

// The name an include directive gives, in a comment's text from its "{"
// or "(*": the directive's word I or INCLUDE in any case, a blank, then a
// name, quoted or not, that is no %macro%. Empty for any other comment.
std::string_view IncludeIn(std::string_view comment) {
  const bool paren = comment.starts_with("(*");
  std::size_t k = paren ? 3 : 2;
  if (comment.size() <= k || comment[k - 1] != '$') return {};
  const std::size_t wordStart = k;
  while (k < comment.size() && IsWordPart(static_cast<std::uint8_t>(comment[k]))) ++k;
  std::string word(comment.substr(wordStart, k - wordStart));
  for (char& c : word) c = static_cast<char>(Upper(static_cast<std::uint8_t>(c)));
  if ((word != "I" && word != "INCLUDE") || k >= comment.size() || !IsBlank(static_cast<std::uint8_t>(comment[k])))
    return {};
  while (k < comment.size() && IsBlank(static_cast<std::uint8_t>(comment[k]))) ++k;
  const auto closesAt = [&](std::size_t j) { return paren ? comment.substr(j, 2) == "*)" : comment[j] == '}'; };
  std::size_t end = k;
  if (k < comment.size() && comment[k] == '\'') {
    ++k;
    end = k;
    while (end < comment.size() && comment[end] != '\'' && !closesAt(end)) ++end;
    return comment.substr(k, end - k);
  }
  while (end < comment.size() && !IsBlank(static_cast<std::uint8_t>(comment[end])) && !closesAt(end)) ++end;
  const std::string_view name = comment.substr(k, end - k);
  if (name.size() >= 2 && name.front() == '%' && name.back() == '%') return {};
  return name;
}

// The rows found inside a routine that turned out to have no body move
// out of it.
void LevelRows(std::vector<OutlineRow>& rows, const Frame& routine) {
  if (routine.depth == 0) return;
  for (std::size_t k = routine.row; k < rows.size(); ++k)
    if (rows[k].Depth() >= routine.depth) rows[k].SetDepth(static_cast<std::uint8_t>(rows[k].Depth() - 1));
}

// The text has ended: a routine still waiting for its body has none (the
// last declaration of an include file).
void SettleAtEnd(OutlineParse& parse, std::vector<OutlineRow>& rows) {
  ParseState& s = parse.state;
  for (std::uint8_t k = s.count; k-- > 0;) {
    Frame& frame = s.frames[k];
    if (frame.kind != FrameKind::Routine || (frame.flags & (kBody | kSettled))) continue;
    LevelRows(rows, frame);
    frame.flags |= kSettled;
  }
}

// Reads one line's tokens into the parse, appending rows.
class LineReader {
 public:
  LineReader(OutlineParse& parse, std::vector<OutlineRow>& rows, std::int64_t line, Dialect dialect)
      : parse_(parse), s_(parse.state), rows_(rows), line_(line), dialect_(dialect) {}

  // t[n] ends every run; tokens start among the first `processed`.
  void Read(const std::uint8_t* t, std::size_t n, std::size_t processed, LexState state);

 private:
  bool PassesOver(const std::uint8_t* t, std::size_t processed);
  // The tokens.
  void OnToken(const Token& t);
  void Dispatch(const Token& t);
  void CodeToken(const Token& t);
  bool HeadToken(const Token& t);
  void DeclarationToken(const Token& t);
  void DeclarationWord(const Token& t, Cue cue, bool atStart, bool prefixed);
  bool HeaderToken(const Token& t);
  bool ProcTypeToken(const Token& t);
  bool SkipToken(const Token& t);
  bool UsesToken(const Token& t);
  bool InBrackets(const Token& t);
  void AsmEnd(const Token& end);
  void Directive(const std::uint8_t* t, std::size_t n, std::size_t open, bool paren, bool inAsm);
  void OnConditional(Conditional which);

  // The frames.
  Frame* Top() {
    if (s_.deeper > 0) return &overflow_;
    return s_.count > 0 ? &s_.frames[s_.count - 1] : nullptr;
  }
  bool InCode() {
    const Frame* top = Top();
    return top && (top->kind == FrameKind::Code || top->kind == FrameKind::Main || top->kind == FrameKind::Asm);
  }
  std::uint8_t Depth() {
    const Frame* top = Top();
    return top ? top->depth : 0;
  }
  void Push(FrameKind kind, std::uint8_t depth, std::uint8_t flags = 0, std::size_t column = 0, std::uint32_t row = 0);
  Frame Pop();
  void PopAll() {
    while (Top()) Pop();
  }
  void EndBlock();
  void StartHeader(const Token& t, bool prefixed);
  void EndHeader();
  void OpenType(const Token& t, std::uint8_t flags);

  // The rows.
  std::uint32_t Emit(OutlineKind kind, std::uint8_t depth, std::int64_t line, std::size_t column, std::size_t length);
  void Withdraw(std::uint32_t row, OutlineKind kind, std::size_t column);
  void SetStart(const Token& t) {
    s_.startLine = line_;
    s_.startColumn = t.start;
    s_.started = true;
  }
  void Boundary() {
    s_.atStart = true;
    s_.started = false;
  }

  OutlineParse& parse_;
  ParseState& s_;
  std::vector<OutlineRow>& rows_;
  std::int64_t line_;
  Dialect dialect_;
  Frame overflow_{};
};

void LineReader::Push(FrameKind kind, std::uint8_t depth, std::uint8_t flags, std::size_t column, std::uint32_t row) {
  if (s_.count == kMaxFrames || s_.deeper > 0) {
    ++s_.deeper;
    return;
  }
  s_.frames[s_.count++] = Frame{kind, std::min(depth, OutlineRow::kMaxDepth), flags,
                                static_cast<std::uint32_t>(std::min<std::size_t>(column, UINT32_MAX)), row};
}

Frame LineReader::Pop() {
  if (s_.deeper > 0) {
    --s_.deeper;
    return overflow_;
  }
  if (s_.count == 0) return Frame{};
  const Frame frame = s_.frames[--s_.count];
  // A routine that had no body after all holds nothing: what was read as
  // its own declarations is its outer one's. A row emitted outside it (in
  // another branch of a conditional) is less deep and stays.
  if (frame.kind == FrameKind::Routine && !(frame.flags & (kBody | kSettled))) LevelRows(rows_, frame);
  return frame;
}

std::uint32_t LineReader::Emit(OutlineKind kind, std::uint8_t depth, std::int64_t line, std::size_t column,
                               std::size_t length) {
  const OutlineRow row(kind, depth, line, column, length);
  // Rows stay in file order: a declaration that started before a row
  // given since (an include between a type's name and its kind) goes
  // before it, unless both branches of a conditional make the same row.
  std::size_t at = rows_.size();
  while (at > 0 && (rows_[at - 1].Line() > row.Line() ||
                    (rows_[at - 1].Line() == row.Line() && rows_[at - 1].Column() > row.Column())))
    --at;
  for (std::size_t k = at; k-- > 0 && rows_[k].Line() == row.Line() && rows_[k].Column() == row.Column();)
    if (rows_[k].Kind() == kind) return static_cast<std::uint32_t>(k + 1);
  // A row's text ends where the next one on its line starts; a unit's and
  // an include's are their own.
  const auto trim = [](OutlineRow& before, const OutlineRow& after) {
    if (before.Line() == after.Line() && before.Kind() != OutlineKind::Uses && before.Kind() != OutlineKind::Include &&
        before.Column() + before.Length() > after.Column())
      before.EndAt(after.Column());
  };
  if (at > 0) trim(rows_[at - 1], row);
  const auto placed = rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), row);
  if (at + 1 < rows_.size()) trim(*placed, rows_[at + 1]);
  return static_cast<std::uint32_t>(at + 1);
}

// A row given before what follows could tell it is none: a forward class,
// a class reference, a begin that turned out to be a routine's body.
void LineReader::Withdraw(std::uint32_t row, OutlineKind kind, std::size_t column) {
  if (row == 0 || row > rows_.size()) return;
  const auto at = rows_.begin() + (row - 1);
  // A branch of a conditional read anew may already have withdrawn it.
  if (at->Kind() != kind || std::min<std::size_t>(at->Column(), UINT32_MAX) != column) return;
  rows_.erase(at);
}

// Most lines change the reading in no way a look at them cannot tell: a
// line of statements without a word that opens or closes a block, or a
// declaration like "Arr1X = array of X;" read from a declaration's start,
// which leaves the reading at the next one's. True when the line needs no
// reading; its comments and strings end where the next line's start state
// says.
bool LineReader::PassesOver(const std::uint8_t* t, std::size_t processed) {
  if (s_.mode != Mode::Declarations) return false;
  std::size_t end = processed;
  while (end > 0 && IsBlank(t[end - 1])) --end;
  const bool endsStatement = end > 0 && t[end - 1] == ';';
  if (InCode()) {
    if (MayMatter(t, processed, kCodeWords, false)) return false;
    // Whether a statement may start the next line, as the line's last
    // character tells (a header there shows blocks left open).
    s_.atStart = endsStatement;
    return true;
  }
  const Frame* top = Top();
  const bool atDeclaration = s_.atStart && !s_.started && !s_.prefixed && !s_.afterName && !s_.inlineCode &&
                             s_.cue == Cue::None && s_.parens == 0 && s_.angles == 0 &&
                             !(top && top->kind == FrameKind::Members && (top->flags & kHead));
  if (!atDeclaration || !endsStatement || MayMatter(t, processed, kDeclarationWords, true)) return false;
  s_.previous = Tok::Semicolon;
  return true;
}

void LineReader::Read(const std::uint8_t* t, std::size_t n, std::size_t processed, LexState state) {
  // A line without text passes the reading on unchanged, as it passes the
  // start state.
  if (processed == 0) return;
  // What the start state says holds over the frames: an assembler block
  // that a conditional's branch left open in them has ended.
  if (!(state & lexbit::AsmBlock))
    while (Top() && Top()->kind == FrameKind::Asm) EndBlock();
  if (PassesOver(t, processed)) return;
  const bool modern = dialect_ == Dialect::Modern;
  std::size_t i = 0;
  while (i < processed) {
    state &= kTokenStartMask;
    if (state & (lexbit::BraceComment | lexbit::ParenComment)) {
      // Only the comment's close ends it, among the characters lexed.
      std::size_t close = 0;
      if (state & lexbit::BraceComment) {
        const void* brace = std::memchr(t + i, '}', processed - i);
        if (brace) close = static_cast<std::size_t>(static_cast<const std::uint8_t*>(brace) - t) + 1;
      } else {
        for (std::size_t k = i; k < processed; ++k) {
          if (t[k] == '*' && t[k + 1] == ')') {
            close = k + 2;
            break;
          }
        }
      }
      if (close == 0) return;
      state = Without(state, lexbit::BraceComment | lexbit::ParenComment);
      i = close;
      continue;
    }
    const bool inAsm = (state & lexbit::AsmBlock) != 0;
    const std::uint8_t c = t[i];
    const std::uint8_t next = t[i + 1];
    std::size_t last = i;  // the token's last character
    Token token{Tok::Other, Word::None, i, i + 1};
    if (IsBlank(c)) {
      while (IsBlank(t[last + 1])) ++last;
      i = last + 1;
      continue;
    }
    if (c == '{' || (c == '(' && next == '*')) {
      const bool paren = c == '(';
      state |= paren ? lexbit::ParenComment : lexbit::BraceComment;
      const std::size_t content = paren ? i + 2 : i + 1;
      if (content < n && t[content] == '$') Directive(t, n, i, paren, inAsm);
      i = content;
      continue;
    }
    if (modern && c == '/' && next == '/') return;  // a line comment
    if (c == '\'') {
      const void* close = std::memchr(t + i + 1, '\'', n - i - 1);
      last = close ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(close) - t) : n - 1;
      token.kind = Tok::String;
    } else if (c == '#') {
      while (t[last + 1] == '$' || IsHexDigit(t[last + 1])) ++last;
      token.kind = Tok::Value;
    } else if (c == '$') {
      while (IsHexDigit(t[last + 1])) ++last;
      token.kind = Tok::Value;
    } else if (IsDigit(c)) {
      for (;;) {
        const std::uint8_t d = t[last + 1];
        if (!(IsDigit(d) || d == 'E' || d == 'e' || (d == '.' && t[last + 2] != '.'))) break;
        ++last;
      }
      token.kind = Tok::Value;
    } else if (IsLetter(c) || c == '@') {
      last = WordEnd(t, i + 1);
      const std::size_t length = last - i + 1;
      if (inAsm) {
        // Mnemonics and registers; only "end" closes the block.
        if (length == 3 && Upper(c) == 'E' && Upper(t[i + 1]) == 'N' && Upper(t[i + 2]) == 'D') {
          state = Without(state, lexbit::AsmBlock);
          AsmEnd(Token{Tok::Word, Word::End, i, last + 1});
        }
        i = last + 1;
        continue;
      }
      token.word = WordOf(t + i, length, dialect_);
      token.kind = token.word == Word::None ? Tok::Name : Tok::Word;
      if (token.word == Word::Asm) state |= lexbit::AsmBlock;
    } else if (modern && c == '%' && (next == '0' || next == '1')) {
      while (t[last + 1] == '0' || t[last + 1] == '1') ++last;
      token.kind = Tok::Value;
    } else if (modern && c == '&' && next >= '0' && next <= '7') {
      while (t[last + 1] >= '0' && t[last + 1] <= '7') ++last;
      token.kind = Tok::Value;
    } else if (modern && c == '&' && IsLetter(next)) {
      // An escaped word is a name, whatever it spells.
      last = WordEnd(t, i + 2);
      token.kind = Tok::Name;
    } else {
      switch (c) {
        case ';':
          token.kind = Tok::Semicolon;
          break;
        case ':':
          token.kind = Tok::Colon;
          break;
        case '=':
          token.kind = Tok::Equals;
          break;
        case '(':
          token.kind = Tok::OpenParen;
          break;
        case ')':
          token.kind = Tok::CloseParen;
          break;
        case '[':
          token.kind = Tok::OpenBracket;
          break;
        case ']':
          token.kind = Tok::CloseBracket;
          break;
        case '<':
          token.kind = Tok::Less;
          break;
        case '>':
          token.kind = Tok::Greater;
          break;
        case ',':
          token.kind = Tok::Comma;
          break;
        case '.':
          token.kind = Tok::Dot;
          break;
        default:
          break;
      }
    }
    if (inAsm) {
      // Inside an assembler block nothing but its end counts.
      i = last + 1;
      continue;
    }
    token.end = std::min(last + 1, n);
    i = last + 1;
    // Most tokens of a routine's statements change nothing but that the
    // next one no longer starts a statement.
    if (s_.mode == Mode::Declarations && InCode() &&
        (token.kind == Tok::Word ? !MattersInCode(token.word) : token.kind != Tok::Semicolon)) {
      s_.atStart = false;
      s_.previous = token.kind;
      continue;
    }
    OnToken(token);
  }
}

void LineReader::Directive(const std::uint8_t* t, std::size_t n, std::size_t open, bool paren, bool inAsm) {
  std::size_t k = open + (paren ? 3 : 2);
  const std::size_t wordStart = k;
  while (k < n && IsWordPart(t[k])) ++k;
  std::array<char, 8> upper{};
  const std::size_t length = k - wordStart;
  if (length == 0 || length > upper.size()) return;
  for (std::size_t j = 0; j < length; ++j) upper[j] = static_cast<char>(Upper(t[wordStart + j]));
  const std::string_view word(upper.data(), length);
  if (word == "IF" || word == "IFDEF" || word == "IFNDEF" || word == "IFOPT" || word == "IFC") {
    OnConditional(Conditional::If);
    return;
  }
  if (word == "ELSE" || word == "ELSEIF" || word == "ELSEC" || word == "ELIFC") {
    OnConditional(Conditional::Else);
    return;
  }
  if (word == "ENDIF" || word == "IFEND" || word == "ENDC") {
    OnConditional(Conditional::End);
    return;
  }
  if (inAsm || IncludeIn(std::string_view(reinterpret_cast<const char*>(t) + open, n - open)).empty()) return;
  std::size_t end = open + (paren ? 2 : 1);
  const auto closesAt = [&](std::size_t j) { return paren ? t[j] == '*' && t[j + 1] == ')' : t[j] == '}'; };
  while (end < n && !closesAt(end)) ++end;
  Emit(OutlineKind::Include, Depth(), line_, open, end < n ? end + (paren ? 2 : 1) - open : OutlineRow::kToLineEnd);
}

void LineReader::OnConditional(Conditional which) {
  auto& stack = parse_.conditionals;
  switch (which) {
    case Conditional::If:
      if (stack.size() == kMaxConditionals) {
        ++parse_.deeperConditionals;
      } else {
        stack.push_back(Branches{s_, ParseState{}, false});
      }
      break;
    case Conditional::Else:
      if (parse_.deeperConditionals > 0 || stack.empty()) break;
      if (!stack.back().haveFirst) {
        stack.back().afterFirst = s_;
        stack.back().haveFirst = true;
      }
      s_ = stack.back().atIf;
      break;
    case Conditional::End:
      if (parse_.deeperConditionals > 0) {
        --parse_.deeperConditionals;
        break;
      }
      if (stack.empty()) break;
      if (stack.back().haveFirst) s_ = stack.back().afterFirst;
      stack.pop_back();
      break;
    case Conditional::None:
      break;
  }
}

// The lexer's end of an assembler block. Where a branch of a conditional
// was read from before its "asm" (alternatives: a body of statements or of
// assembler), that end is the one of the block the branch left open.
void LineReader::AsmEnd(const Token& end) {
  if (Top() && Top()->kind == FrameKind::Asm)
    EndBlock();
  else
    OnToken(end);
}

// The end of the innermost block: a routine's body ends the routine, the
// main begin waits for the "." that shows it.
void LineReader::EndBlock() {
  const Frame block = Pop();
  if (block.kind == FrameKind::Main) {
    s_.mode = Mode::AfterMain;
    s_.mainRow = block.row;
    s_.mainColumn = block.column;
  } else if (block.flags & kRoutineBody) {
    if (Top() && Top()->kind == FrameKind::Routine) Pop();
  }
  s_.atStart = false;
}

void LineReader::OnToken(const Token& t) {
  Dispatch(t);
  s_.previous = t.kind;
}

void LineReader::Dispatch(const Token& t) {
  switch (s_.mode) {
    case Mode::Uses:
      if (UsesToken(t)) return;
      break;
    case Mode::Header:
      if (HeaderToken(t)) return;
      break;
    case Mode::ProcType:
      if (ProcTypeToken(t)) return;
      break;
    case Mode::Skip:
      if (SkipToken(t)) return;
      break;
    case Mode::AfterMain:
      if (t.kind != Tok::Dot) Withdraw(s_.mainRow, OutlineKind::Section, s_.mainColumn);
      s_.mode = Mode::Declarations;
      s_.mainRow = 0;
      break;
    case Mode::Declarations:
      break;
  }
  const Frame* top = Top();
  if (top && (top->kind == FrameKind::Code || top->kind == FrameKind::Main || top->kind == FrameKind::Asm)) {
    CodeToken(t);
    return;
  }
  if (top && top->kind == FrameKind::Members && (top->flags & kHead) && HeadToken(t)) return;
  DeclarationToken(t);
}

void LineReader::CodeToken(const Token& t) {
  const bool atStart = s_.atStart;
  s_.atStart = t.kind == Tok::Semicolon;
  if (t.kind != Tok::Word) return;
  switch (t.word) {
    case Word::Begin:
    case Word::Case:
    case Word::Try:
      Push(FrameKind::Code, Depth());
      break;
    case Word::Asm:
      Push(FrameKind::Asm, Depth());
      break;
    case Word::End:
      EndBlock();
      break;
    case Word::Implementation:
      DeclarationWord(t, Cue::None, true, false);
      break;
    case Word::Initialization:
    case Word::Finalization:
      if (atStart || (Top()->flags & kSectionCode)) DeclarationWord(t, Cue::None, true, false);
      break;
    case Word::Procedure:
    case Word::Function:
    case Word::Constructor:
    case Word::Destructor:
      // No statement starts with a header: the blocks before it were not
      // closed as read (a body in an include file, alternatives under
      // conditionals). Its routine is one of those its column allows.
      if (atStart) {
        while (Top()) {
          const Frame* top = Top();
          if (top->kind == FrameKind::Routine && !(top->flags & kBody) && top->column < t.start) break;
          Pop();
        }
        s_.mode = Mode::Declarations;
        Boundary();
        DeclarationToken(t);
      }
      break;
    default:
      break;
  }
}

// Inside brackets nothing starts anything: true while the token belongs to
// them. A word no bracket holds shows them left open (a quote among them,
// text that is no Pascal): they end there, and the word is read as usual.
bool LineReader::InBrackets(const Token& t) {
  if (s_.parens == 0) return false;
  if (Opens(t.kind)) {
    ++s_.parens;
  } else if (Closes(t.kind)) {
    --s_.parens;
    s_.bracketRecords = std::min(s_.bracketRecords, s_.parens);
  } else if (t.kind == Tok::Word) {
    switch (t.word) {
      case Word::Record:
        // A variant's record field: its end is its own.
        ++s_.bracketRecords;
        break;
      case Word::End:
        if (s_.bracketRecords == 0) {
          s_.parens = 0;
          return false;
        }
        --s_.bracketRecords;
        break;
      case Word::Procedure:
      case Word::Function:
      case Word::Constructor:
      case Word::Destructor:
        // A procedural parameter or the type of one.
        if (s_.previous == Tok::Colon || s_.previous == Tok::OpenParen || s_.previous == Tok::Semicolon) break;
        s_.parens = 0;
        s_.bracketRecords = 0;
        return false;
      default:
        if (NoDeclarationHolds(t.word)) {
          s_.parens = 0;
          s_.bracketRecords = 0;
          return false;
        }
        break;
    }
  }
  return true;
}

// The head of a type, up to its first member: ancestors, a GUID, the
// words of a helper or an external class, or the ";" of a forward
// declaration. True when the token belongs to the head.
bool LineReader::HeadToken(const Token& t) {
  Frame& head = *Top();
  if (InBrackets(t)) return true;
  switch (t.kind) {
    case Tok::OpenParen:
      ++s_.parens;
      head.flags |= kAncestors;
      return true;
    case Tok::OpenBracket:  // an interface's GUID
      ++s_.parens;
      return true;
    case Tok::Semicolon: {
      // Without ancestors, a forward declaration; with them, a type whole
      // without members of its own.
      const Frame type = Pop();
      if (!(type.flags & kAncestors)) Withdraw(type.row, OutlineKind::Type, type.column);
      Boundary();
      s_.cue = Cue::None;
      return true;
    }
    case Tok::Name:
    case Tok::String:
    case Tok::Value:
    case Tok::Dot:
      return true;
    case Tok::Word:
      if (t.word == Word::Of && (head.flags & kClassHead)) {
        const Frame type = Pop();
        Withdraw(type.row, OutlineKind::Type, type.column);
        s_.cue = Cue::Of;
        return true;
      }
      if (t.word == Word::External || t.word == Word::Helper) return true;
      break;
    default:
      break;
  }
  head.flags &= static_cast<std::uint8_t>(~kHead);
  return false;
}

void LineReader::DeclarationToken(const Token& t) {
  if (InBrackets(t)) return;
  if (s_.angles > 0) {
    if (t.kind == Tok::Less) ++s_.angles;
    if (t.kind == Tok::Greater) --s_.angles;
    return;
  }
  const Cue cue = s_.cue;
  const bool atStart = s_.atStart;
  const bool prefixed = s_.prefixed;
  const bool afterName = s_.afterName;
  const bool inlineCode = s_.inlineCode;
  s_.cue = Cue::None;
  s_.atStart = false;
  s_.prefixed = false;
  s_.afterName = false;
  s_.inlineCode = false;
  switch (t.kind) {
    case Tok::Semicolon:
      Boundary();
      return;
    case Tok::Equals:
      s_.cue = Cue::Equals;
      return;
    case Tok::Colon:
      s_.cue = Cue::Colon;
      return;
    case Tok::OpenParen:
      // Machine code after "inline": a routine without a body.
      if (inlineCode && Top() && Top()->kind == FrameKind::Routine) Pop();
      s_.parens = 1;
      return;
    case Tok::OpenBracket:
      s_.parens = 1;
      return;
    case Tok::Less:
      if (afterName) s_.angles = 1;
      return;
    case Tok::Name: {
      // A declaration starts at its first name, whatever stray symbols
      // (text that is no Pascal) stand before it.
      const bool first = !s_.started;
      if (first) SetStart(t);
      s_.afterName = first || prefixed;
      return;
    }
    case Tok::Word:
      DeclarationWord(t, cue, atStart, prefixed);
      return;
    default:
      return;
  }
}

void LineReader::DeclarationWord(const Token& t, Cue cue, bool atStart, bool prefixed) {
  Frame* top = Top();
  const bool routine = top && top->kind == FrameKind::Routine;
  const bool members = top && top->kind == FrameKind::Members;
  switch (t.word) {
    case Word::Program:
    case Word::Unit:
    case Word::Library:
      if (top || cue != Cue::None) return;
      Emit(OutlineKind::Heading, 0, line_, t.start, OutlineRow::kToLineEnd);
      s_.section = Section::Heading;
      s_.mode = Mode::Skip;
      return;
    case Word::Uses:
      if (cue != Cue::None) return;
      PopAll();
      if (!rows_.empty() && rows_.back().Line() == line_) rows_.back().EndAt(t.start);
      s_.mode = Mode::Uses;
      s_.unitRow = 0;
      s_.expectPath = false;
      return;
    case Word::Interface:
      if (cue == Cue::Equals) {
        OpenType(t, kClassHead);
        return;
      }
      if (cue != Cue::None) return;
      PopAll();
      Emit(OutlineKind::Section, 0, line_, t.start, OutlineRow::kToLineEnd);
      s_.section = Section::Interface;
      Boundary();
      return;
    case Word::Implementation:
    case Word::Initialization:
    case Word::Finalization:
      if (cue != Cue::None) return;
      PopAll();
      s_.mode = Mode::Declarations;
      Emit(OutlineKind::Section, 0, line_, t.start, OutlineRow::kToLineEnd);
      Boundary();
      if (t.word == Word::Implementation) {
        s_.section = Section::Implementation;
      } else {
        // Statements up to "end." or the next section.
        s_.section = Section::Closing;
        Push(FrameKind::Code, 0, kSectionCode);
      }
      return;
    case Word::Begin:
    case Word::Asm: {
      // A type's members end at "end" alone: a begin among them shows them
      // closed already.
      while (Top() && Top()->kind == FrameKind::Members) Pop();
      top = Top();
      const FrameKind kind = t.word == Word::Asm ? FrameKind::Asm : FrameKind::Code;
      if (top && top->kind == FrameKind::Routine && !(top->flags & kBody)) {
        top->flags = static_cast<std::uint8_t>((top->flags | kBody) & ~kDirectives);
        Push(kind, top->depth, kRoutineBody);
      } else if (!top && t.word == Word::Begin) {
        const std::uint32_t row = Emit(OutlineKind::Section, 0, line_, t.start, OutlineRow::kToLineEnd);
        Push(FrameKind::Main, 0, 0, t.start, row);
      } else {
        Push(kind, Depth());
      }
      return;
    }
    case Word::End:
      // A routine still in its declarations had none to come (a header of
      // an interface in an include file); the end is its outer one's.
      while (Top() && Top()->kind == FrameKind::Routine && !(Top()->flags & kBody)) Pop();
      if (Top() && Top()->kind == FrameKind::Members) Pop();
      return;
    case Word::Operator:
      if (!atStart && !prefixed) return;
      [[fallthrough]];
    case Word::Procedure:
    case Word::Function:
    case Word::Constructor:
    case Word::Destructor:
      if (cue != Cue::None) {
        s_.mode = Mode::ProcType;
        return;
      }
      {
        // In a file that names no section (an include file), a header no
        // further in than a routine still without a body is its sibling:
        // that one had none (a declaration of an interface).
        const std::size_t column = prefixed ? s_.startColumn : t.start;
        while (s_.section == Section::None && Top() && Top()->kind == FrameKind::Routine && !(Top()->flags & kBody) &&
               column <= Top()->column)
          Pop();
      }
      StartHeader(t, prefixed);
      return;
    case Word::Class:
      if (cue == Cue::Equals) {
        OpenType(t, kClassHead);
      } else if (cue == Cue::None) {
        // Before a member or a method's body; an objc protocol's "optional"
        // may stand before it.
        SetStart(t);
        s_.prefixed = true;
        s_.atStart = true;
      }
      return;
    case Word::Generic:
      if (atStart) {
        SetStart(t);
        s_.prefixed = true;
        s_.atStart = true;
      }
      return;
    case Word::Object:
      if (cue == Cue::Equals) OpenType(t, 0);
      return;
    case Word::DispInterface:
    case Word::ObjcClass:
    case Word::ObjcProtocol:
    case Word::ObjcCategory:
    case Word::CppClass:
      if (cue == Cue::Equals) OpenType(t, kClassHead);
      return;
    case Word::Record:
      if (cue == Cue::Equals)
        OpenType(t, 0);
      else
        Push(FrameKind::Members, Depth());  // a record of a variable or a field: no type of its own
      return;
    case Word::Helper:
      if (cue == Cue::EqualsType) OpenType(t, 0);
      return;
    case Word::Type:
      if (cue == Cue::Equals) {
        s_.cue = Cue::EqualsType;
        return;
      }
      [[fallthrough]];
    case Word::Var:
    case Word::Const:
    case Word::Label:
    case Word::ResourceString:
    case Word::ThreadVar:
      if (routine) top->flags &= static_cast<std::uint8_t>(~kDirectives);
      Boundary();
      return;
    case Word::Packed:
    case Word::Bitpacked:
      s_.cue = cue;
      return;
    case Word::Of:
    case Word::To:
      s_.cue = Cue::Of;
      return;
    case Word::Private:
    case Word::Protected:
    case Word::Published:
    case Word::Strict:
    case Word::Automated:
    case Word::Public:
      // "public" may be a routine's directive; the others show members of
      // a class, which no routine with a body holds.
      if (routine && !(top->flags & kBody) && t.word != Word::Public) {
        Pop();
        DeclarationWord(t, cue, atStart, prefixed);
        return;
      }
      Boundary();
      return;
    case Word::Property:
      if (!members && !atStart && !prefixed) return;
      s_.mode = Mode::Skip;
      return;
    case Word::Forward:
    case Word::External:
    case Word::Syscall:  // a call into a library by its number
      if (routine && (top->flags & kDirectives)) Pop();
      return;
    case Word::Inline:
      if (routine && (top->flags & kDirectives)) s_.inlineCode = true;
      return;
    default:
      return;
  }
}

void LineReader::StartHeader(const Token& t, bool prefixed) {
  const Frame* top = Top();
  const std::size_t column = prefixed ? s_.startColumn : t.start;
  const std::uint8_t depth = Depth();
  Emit(OutlineKind::Routine, depth, prefixed ? s_.startLine : line_, column, OutlineRow::kToLineEnd);
  const bool members = top && top->kind == FrameKind::Members;
  s_.mode = Mode::Header;
  s_.parens = 0;
  s_.angles = 0;
  s_.afterName = false;
  s_.operatorName = t.word == Word::Operator;
  s_.headerBody = !members && !(top == nullptr && s_.section == Section::Interface);
  s_.headerDepth = depth;
  s_.headerColumn = static_cast<std::uint32_t>(std::min<std::size_t>(column, UINT32_MAX));
}

void LineReader::EndHeader() {
  s_.mode = Mode::Declarations;
  Boundary();
  s_.parens = 0;
  s_.angles = 0;
  if (s_.headerBody)
    Push(FrameKind::Routine, static_cast<std::uint8_t>(s_.headerDepth + 1), kDirectives, s_.headerColumn,
         static_cast<std::uint32_t>(rows_.size()));
}

// A routine header up to its ";", brackets and generic parameters
// included. True when the token belongs to it.
bool LineReader::HeaderToken(const Token& t) {
  if (InBrackets(t)) return true;
  if (s_.angles > 0) {
    if (t.kind == Tok::Less) ++s_.angles;
    if (t.kind == Tok::Greater) --s_.angles;
    return true;
  }
  const bool afterName = s_.afterName;
  s_.afterName = false;
  switch (t.kind) {
    case Tok::OpenParen:
    case Tok::OpenBracket:
      s_.parens = 1;
      s_.operatorName = false;
      return true;
    case Tok::Less:
      if (afterName && !s_.operatorName) s_.angles = 1;
      return true;
    case Tok::Name:
      s_.afterName = true;
      return true;
    case Tok::Semicolon:
      EndHeader();
      return true;
    case Tok::Word:
      switch (t.word) {
        case Word::In:
        case Word::Of:
        case Word::Packed:
        case Word::Helper:
        case Word::Generic:
          return true;
        default:
          // A header broken off: what follows is read anew.
          EndHeader();
          return false;
      }
    default:
      return true;
  }
}

bool LineReader::ProcTypeToken(const Token& t) {
  if (InBrackets(t)) return true;
  if (Opens(t.kind)) {
    s_.parens = 1;
    return true;
  }
  if (t.kind == Tok::Semicolon) {
    s_.mode = Mode::Declarations;
    Boundary();
    return true;
  }
  // The last field of a record needs no ";", nor does text that is no
  // Pascal stop what follows from being read.
  if (t.kind == Tok::Word &&
      (t.word == Word::End || t.word == Word::Procedure || t.word == Word::Function || t.word == Word::Constructor ||
       t.word == Word::Destructor || NoDeclarationHolds(t.word))) {
    s_.mode = Mode::Declarations;
    return false;
  }
  return true;
}

bool LineReader::SkipToken(const Token& t) { return ProcTypeToken(t); }

// The units of a uses clause, each a row from its name to its in '...'.
bool LineReader::UsesToken(const Token& t) {
  OutlineRow* unit = s_.unitRow > 0 && s_.unitRow <= rows_.size() ? &rows_[s_.unitRow - 1] : nullptr;
  const Tok kind = t.kind == Tok::Word && IsContextual(t.word) ? Tok::Name : t.kind;
  switch (kind) {
    case Tok::Name:
      if (!unit) {
        s_.unitRow = Emit(OutlineKind::Uses, Depth(), line_, t.start, t.end - t.start);
      } else if (!s_.expectPath && unit->Line() == line_) {
        unit->EndAt(t.end);  // a dotted name
      }
      return true;
    case Tok::String:
      if (unit && s_.expectPath && unit->Line() == line_) unit->EndAt(t.end);
      return true;
    case Tok::Comma:
      s_.unitRow = 0;
      s_.expectPath = false;
      return true;
    case Tok::Semicolon:
      s_.unitRow = 0;
      s_.mode = Mode::Declarations;
      Boundary();
      return true;
    case Tok::Word:
      if (t.word == Word::In) {
        s_.expectPath = true;
        return true;
      }
      // A unit's name is no such word: the clause has ended unclosed.
      s_.unitRow = 0;
      s_.mode = Mode::Declarations;
      Boundary();
      return false;
    default:
      return true;
  }
}

void LineReader::OpenType(const Token& t, std::uint8_t flags) {
  if (!s_.started) SetStart(t);
  const std::uint8_t depth = Depth();
  const std::uint32_t row = Emit(OutlineKind::Type, depth, s_.startLine, s_.startColumn, OutlineRow::kToLineEnd);
  Push(FrameKind::Members, static_cast<std::uint8_t>(depth + 1), static_cast<std::uint8_t>(flags | kHead),
       s_.startColumn, row);
  s_.parens = 0;
  Boundary();
}

}  // namespace

Outline::Outline() : parse_(std::make_unique<OutlineParse>()) {}
Outline::~Outline() = default;

void Outline::Invalidate(std::int64_t fromLine) {
  if (fromLine >= scanned_) return;
  rows_.clear();
  *parse_ = OutlineParse{};
  scanned_ = 0;
}

void Outline::ReadLine(std::string_view text, std::size_t processed, LexState startState, Dialect dialect) {
  padded_.assign(text.begin(), text.end());
  padded_.resize(text.size() + kCopyPadding, '\0');
  LineReader reader(*parse_, rows_, scanned_, dialect);
  reader.Read(reinterpret_cast<const std::uint8_t*>(padded_.data()), text.size(), std::min(processed, text.size()),
              startState);
  ++scanned_;
}

void Outline::Read(const DisplayContext& display, std::int64_t last, std::int64_t lines, std::size_t bytes) {
  const bool stored = display.settings.charSet == CharSet::Ascii;
  const bool all = display.document.noLimits;
  const std::uint8_t tabWidth = display.settings.tabWidth;
  const Dialect dialect = display.document.dialect;
  std::size_t read = 0;
  for (std::int64_t k = 0; k < lines && scanned_ <= last && read < bytes; ++k) {
    const SourceLine line = display.lines.Line(scanned_);
    const std::string_view view = stored ? line.Text() : LineView(display, line);
    read += view.size();
    if (view.empty()) {
      ++scanned_;
      continue;
    }
    const std::size_t processed = all ? view.size() : ProcessedLength(view, tabWidth);
    const auto* bytesInPlace = reinterpret_cast<const std::uint8_t*>(view.data());
    if (stored && EndsEveryRun(bytesInPlace[view.size()])) {
      LineReader reader(*parse_, rows_, scanned_, dialect);
      reader.Read(bytesInPlace, view.size(), processed, line.lexState);
      ++scanned_;
    } else {
      try {
        ReadLine(view, processed, line.lexState, dialect);
      } catch (const std::bad_alloc&) {
        // No room to copy a line as long as the memory left: it is passed
        // over, as the start states pass it.
        ++scanned_;
      }
    }
  }
  if (scanned_ >= display.lines.Count()) EndOfText();
}

void Outline::EndOfText() {
  SettleAtEnd(*parse_, rows_);
  rows_.shrink_to_fit();
}

void Outline::CatchUp(const DisplayContext& display, std::int64_t n) {
  const std::int64_t last = std::min(n, display.lines.Count() - 1);
  if (scanned_ > last) return;
  display.startStates.CatchUp(display, last);
  Read(display, last, last + 1 - scanned_, static_cast<std::size_t>(-1));
}

bool Outline::CatchUpWhileIdle(const DisplayContext& display) {
  const std::int64_t count = display.lines.Count();
  if (!display.document.noLimits) {
    CatchUp(display, count - 1);
    return false;
  }
  if (scanned_ >= count) return false;
  if (display.startStates.Lexed() <= scanned_) display.startStates.CatchUpWhileIdle(display);
  Read(display, std::min(display.startStates.Lexed(), count - 1), kIdleLines, kIdleBytes);
  return scanned_ < count;
}

std::size_t Outline::HeldBytes() const {
  return rows_.capacity() * sizeof(OutlineRow) + sizeof(OutlineParse) +
         parse_->conditionals.capacity() * sizeof(Branches) + padded_.capacity();
}

namespace {

// The stored bytes of a row's characters: in UTF-8 each character of the
// display text is a well-formed sequence or a byte, the file's byte-order
// mark none; in the other character sets each is its byte.
std::string_view StoredText(const DisplayContext& display, const OutlineRow& row) {
  const SourceLine line = display.lines.Line(row.Line());
  std::string_view text = line.Text();
  if (display.settings.charSet != CharSet::Utf8) return text.substr(std::min(row.Column(), text.size()), row.Length());
  if (row.Line() == 0 && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const auto skip = [&](std::size_t characters) {
    std::size_t at = 0;
    for (; characters > 0 && at < text.size(); --characters) {
      const auto sequence = platform::DecodeUtf8(text.substr(at));
      at += sequence ? sequence->length : 1;
    }
    return at;
  };
  text.remove_prefix(skip(row.Column()));
  return text.substr(0, skip(row.Length()));
}

}  // namespace

RowFile FileOfRow(const DisplayContext& display, const OutlineRow& row) {
  RowFile file;
  if (row.Line() >= display.lines.Count()) return file;
  const std::string_view text = StoredText(display, row);
  if (row.Kind() == OutlineKind::Include) {
    file.name = IncludeIn(text);
  } else if (row.Kind() == OutlineKind::Uses) {
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(static_cast<std::uint8_t>(text[end])) && text[end] != '\'') ++end;
    file.name = text.substr(0, end);
    const std::size_t open = text.find('\'');
    if (open != std::string_view::npos) file.path = text.substr(open + 1, text.find('\'', open + 1) - open - 1);
  }
  return file;
}

std::string RowText(const DisplayContext& display, const OutlineRow& row) {
  std::string text = row.Kind() == OutlineKind::Uses ? "uses " : "";
  if (row.Line() >= display.lines.Count()) return text;
  const std::string_view view = LineView(display, display.lines.Line(row.Line()));
  if (row.Column() >= view.size()) return text;
  const std::string_view part = view.substr(row.Column(), row.Length());
  bool blank = false;
  for (const char c : part) {
    if (IsBlank(static_cast<std::uint8_t>(c))) {
      blank = true;
      continue;
    }
    if (blank && !text.empty() && text.back() != ' ') text += ' ';
    blank = false;
    text += c;
  }
  return text;
}

}  // namespace spiegel
