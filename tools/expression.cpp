/*
 * Compiles search expressions with PCRE2 and runs them over single lines of code page 437 text.
 * The character tables are computed at compile time and handed to PCRE2 before it compiles a
 * pattern, since case and classes are settled there. Compile also sets the limits, tries the JIT
 * and works out which bytes a match must hold. Find then writes into the match data that Compile
 * allocated, so one Expression can run only one search at a time.
 */
#include "tools/expression.h"

// Has to stand before the include: it makes the unsuffixed PCRE2 names stand for the 8-bit
// library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <utility>

#include "platform/cp437.h"

namespace spiegel {

namespace {

// Steps from one starting place before an expression counts as too costly:
// (a*)*$ over a line of 3000 a and a c reaches it within some 50 ms, an
// ordinary expression on a line never. The depth and the memory bound the
// interpreter's backtracking, the JIT's stack the compiled code's.
constexpr std::uint32_t kMatchLimit = 1'000'000;
constexpr std::uint32_t kDepthLimit = 250'000;
// Counted in KiB, as pcre2_set_heap_limit takes it, so this is 64 MiB; the two JIT stack sizes
// below are in bytes.
constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMost = 8 * 1024 * 1024;

// PCRE2's table layout, as its documentation of pcre2_maketables gives it.
constexpr std::size_t kLowerCase = 0;
constexpr std::size_t kFlipCase = 256;
constexpr std::size_t kClassBits = 512;
// The ten bitmaps of 32 bytes put this at 512 + 320 = 832; the 256 type bytes from here end at
// 1088, which is kCharacterTablesLength.
constexpr std::size_t kCharTypes = 832;
// Offsets of the class bitmaps (32 bytes each) within kClassBits.
enum ClassBitmap : std::size_t {
  kSpace = 0,
  kXdigit = 32,
  kDigit = 64,
  kUpper = 96,
  kLower = 128,
  kWord = 160,
  kGraph = 192,
  kPrint = 224,
  kPunct = 256,
  kCntrl = 288,
};
// Bits of the character types.
enum CharType : std::uint8_t {
  kTypeSpace = 0x01,
  kTypeLetter = 0x02,
  kTypeSmallLetter = 0x04,
  kTypeDigit = 0x08,
  kTypeWord = 0x10,
};

constexpr bool IsDigit(std::size_t c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiUpper(std::size_t c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(std::size_t c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiLetter(std::size_t c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
constexpr bool IsSpace(std::size_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Bytes from 0x7F up are left out, so the accented letters and box characters belong to no class,
// though the letters still have case pairs.
constexpr bool IsGraph(std::size_t c) { return c > ' ' && c < 0x7F; }

// Works in two passes: the first collects the case pairs from kUpper437, the second writes each
// character's case entries, class bits and type byte.
constexpr std::array<std::uint8_t, kCharacterTablesLength> MakeTables() {
  std::array<std::uint8_t, kCharacterTablesLength> tables{};
  // The case pairs: each small letter whose capital UpperCase437 gives.
  std::array<std::uint8_t, 256> lower{};
  std::array<std::uint8_t, 256> flip{};
  // Starts with every character mapped to itself, which is what one without a partner must keep.
  for (std::size_t c = 0; c < 256; ++c) lower[c] = flip[c] = static_cast<std::uint8_t>(c);
  for (std::size_t c = 0; c < 256; ++c) {
    const std::uint8_t capital = platform::kUpper437[c];
    // Only small letters get past this. For 'a' (97) the capital is 65, so lower[65] and flip[65]
    // become 97 and flip[97] becomes 65. Two small letters with the same capital would break the
    // pairing, as the later one overwrites the earlier.
    if (capital == c) continue;
    lower[capital] = static_cast<std::uint8_t>(c);
    flip[capital] = static_cast<std::uint8_t>(c);
    flip[c] = capital;
  }
  for (std::size_t c = 0; c < 256; ++c) {
    tables[kLowerCase + c] = lower[c];
    tables[kFlipCase + c] = flip[c];
    // Sets the bit for c in one 32-byte bitmap: 'A' (65) in kUpper is bit 1 of byte 8, at index
    // 512 + 96 + 8 = 616.
    const auto set = [&](std::size_t bitmap) {
      tables[kClassBits + bitmap + c / 8] =
          static_cast<std::uint8_t>(tables[kClassBits + bitmap + c / 8] | 1u << (c % 8));
    };
    const bool word = IsAsciiLetter(c) || IsDigit(c) || c == '_';
    if (IsDigit(c)) set(kDigit);
    if (IsAsciiUpper(c)) set(kUpper);
    if (IsAsciiLower(c)) set(kLower);
    if (IsAsciiLetter(c) || IsDigit(c)) set(kWord);
    if (c == '_') set(kWord);
    if (IsSpace(c)) set(kSpace);
    if (IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) set(kXdigit);
    if (IsGraph(c)) set(kGraph);
    if (IsGraph(c) || c == ' ') set(kPrint);
    // Punctuation is what is left of the visible characters, so '_' is in this class as well as in
    // kWord.
    if (IsGraph(c) && !IsAsciiLetter(c) && !IsDigit(c)) set(kPunct);
    if (c < ' ' || c == 0x7F) set(kCntrl);
    std::uint8_t type = 0;
    if (IsSpace(c)) type |= kTypeSpace;
    if (IsAsciiLetter(c)) type |= kTypeLetter;
    if (IsAsciiLower(c)) type |= kTypeSmallLetter;
    if (IsDigit(c)) type |= kTypeDigit;
    if (word) type |= kTypeWord;
    // For 'a' this is 0x02 + 0x04 + 0x10 = 0x16, for '7' it is 0x08 + 0x10 = 0x18.
    tables[kCharTypes + c] = type;
  }
  return tables;
}

// Must have static lifetime: compiled code keeps a pointer to the tables, not a copy.
constexpr std::array<std::uint8_t, kCharacterTablesLength> kTables = MakeTables();

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct JitStackFree {
  void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

std::string ErrorText(int code) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  const int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
  // A negative length means that PCRE2 has no text for the code or that the buffer is too small.
  if (length < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
}

// The byte and its other case, as the tables pair them.
void SetBothCases(std::bitset<256>& bytes, std::uint32_t unit) {
  // Beyond 0xFF, bitset::set would throw and the table index would run into the class bitmaps.
  if (unit > 0xFF) return;
  bytes.set(unit);
  bytes.set(kTables[kFlipCase + unit]);
}

// Asks PCRE2 for the most telling fact first: a fixed first byte, then the set of possible first
// bytes, then a literal that must occur later on. For "abc" the first answer gives 'a' and 'A'. A
// set that is too large only costs a needless search; one that is too small would lose matches.
std::optional<std::bitset<256>> RequiredBytesOf(const pcre2_code* code) {
  std::uint32_t matchesEmpty = 0;
  // An empty match holds no byte at all, so no set could be promised for it.
  if (pcre2_pattern_info(code, PCRE2_INFO_MATCHEMPTY, &matchesEmpty) != 0 || matchesEmpty != 0) return std::nullopt;
  std::bitset<256> bytes;
  std::uint32_t type = 0;
  std::uint32_t unit = 0;
  // Both cases of a unit: an option inside the expression may ignore case
  // where the search does not.
  if (pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &type) == 0 && type == 1 &&
      pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &unit) == 0) {
    SetBothCases(bytes, unit);
    return bytes;
  }
  const std::uint8_t* bitmap = nullptr;
  if (pcre2_pattern_info(code, PCRE2_INFO_FIRSTBITMAP, &bitmap) == 0 && bitmap != nullptr) {
    for (std::uint32_t c = 0; c < 256; ++c)
      if (bitmap[c / 8] & (1u << (c % 8))) SetBothCases(bytes, c);
    return bytes;
  }
  // This literal need not end the match; it only has to occur somewhere in it.
  if (pcre2_pattern_info(code, PCRE2_INFO_LASTCODETYPE, &type) == 0 && type == 1 &&
      pcre2_pattern_info(code, PCRE2_INFO_LASTCODEUNIT, &unit) == 0) {
    SetBothCases(bytes, unit);
    return bytes;
  }
  return std::nullopt;
}

}  // namespace

const std::array<std::uint8_t, kCharacterTablesLength>& CodePage437Tables() { return kTables; }

// The context refers to jitStack once it is assigned, so the stack has to live as long as matches
// run with that context.
struct Expression::Parts {
  std::unique_ptr<pcre2_code, CodeFree> code;
  std::unique_ptr<pcre2_match_data, MatchDataFree> data;
  std::unique_ptr<pcre2_match_context, MatchContextFree> context;
  std::unique_ptr<pcre2_jit_stack, JitStackFree> jitStack;
};

Expression::Expression(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete Parts to
// delete it. A moved-from Expression has no parts and must not be searched with.
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

// A faulty pattern comes back as an ExpressionError, while lack of memory throws std::bad_alloc,
// since it says nothing about the pattern.
std::variant<Expression, ExpressionError> Expression::Compile(std::string_view pattern, bool exactCase) {
  const std::unique_ptr<pcre2_compile_context, CompileContextFree> compileContext(
      pcre2_compile_context_create(nullptr));
  if (!compileContext) throw std::bad_alloc();
  pcre2_set_character_tables(compileContext.get(), kTables.data());
  // In either mode PCRE2 would use Unicode's properties for characters above 127, in place of the
  // code page's case pairs.
  const std::uint32_t options = PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | (exactCase ? 0u : PCRE2_CASELESS);
  int error = 0;
  PCRE2_SIZE offset = 0;
  auto parts = std::make_unique<Parts>();
  parts->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                  &offset, compileContext.get()));
  if (!parts->code) {
    if (error == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
    return ExpressionError{offset, ErrorText(error)};
  }
  // Sized from the pattern, so the offsets of the whole match and its groups fit.
  parts->data.reset(pcre2_match_data_create_from_pattern(parts->code.get(), nullptr));
  parts->context.reset(pcre2_match_context_create(nullptr));
  if (!parts->data || !parts->context) throw std::bad_alloc();
  pcre2_set_match_limit(parts->context.get(), kMatchLimit);
  pcre2_set_depth_limit(parts->context.get(), kDepthLimit);
  pcre2_set_heap_limit(parts->context.get(), kHeapLimitKiB);
  // The interpreter takes over where the machine has no JIT or refuses its
  // memory.
  bool jitted = pcre2_jit_compile(parts->code.get(), PCRE2_JIT_COMPLETE) == 0;
  if (jitted) {
    // Without a stack of its own the compiled code still runs, on the small default that PCRE2
    // provides, so jitted stays true.
    parts->jitStack.reset(pcre2_jit_stack_create(kJitStackStart, kJitStackMost, nullptr));
    if (parts->jitStack) pcre2_jit_stack_assign(parts->context.get(), nullptr, parts->jitStack.get());
  }
  Expression expression(std::move(parts));
  expression.jitted_ = jitted;
  expression.requiredBytes_ = RequiredBytesOf(expression.parts_->code.get());
  return expression;
}

FindResult Expression::Find(std::string_view text, std::size_t from) {
  // A line without text has no bytes of its own to point at.
  static constexpr char kNoText[] = "";
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.empty() ? kNoText : text.data());
  // Checked here because pcre2_jit_match skips the argument checks that pcre2_match makes. A start
  // equal to the size is allowed: "$" can match there.
  if (from > text.size()) return {};
  const int result = jitted_ ? pcre2_jit_match(parts_->code.get(), subject, text.size(), from, 0, parts_->data.get(),
                                               parts_->context.get())
                             : pcre2_match(parts_->code.get(), subject, text.size(), from, 0, parts_->data.get(),
                                           parts_->context.get());
  if (result == PCRE2_ERROR_NOMATCH) return {};
  // Any other error ends up here too, not only the limits.
  if (result < 0) return {FindStatus::TooComplex, {}};
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(parts_->data.get());
  // \K can put the reported start after the end; the match is then empty
  // at its end.
  const std::size_t start = std::min(ovector[0], ovector[1]);
  // For "foo\Kbar" on "foobar" the offsets are 3 and 6, giving column 3 and length 3.
  return {FindStatus::Found, {start, ovector[1] - start}};
}

}  // namespace spiegel
