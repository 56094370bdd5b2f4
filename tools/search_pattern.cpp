/*
 * Prepares one search from the typed text and its options, then finds the occurrences in a line or
 * the promising places in a run of many bytes. Make fixes the form of the pattern once: a text,
 * upper-cased when case is ignored, or a compiled expression. First builds on FindText or the
 * expression and applies the whole-word test, and Last repeats First. Place is a cheaper look
 * ahead that ignores whole words, so a hit from it still has to be confirmed by First.
 */
#include "tools/search_pattern.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp437.h"

namespace spiegel {

namespace {

using platform::kUpper437;

// The small letter whose capital each byte is, or the byte itself.
constexpr std::array<unsigned char, 256> kSmallOf = [] {
  // Built in two passes: every byte first stands for itself, then each small letter is entered
  // under its capital. FindText can therefore look for two byte values at each end of a pattern,
  // and for a digit both are the same.
  std::array<unsigned char, 256> small{};
  for (std::size_t b = 0; b < 256; ++b) small[b] = static_cast<unsigned char>(b);
  for (std::size_t b = 0; b < 256; ++b)
    if (kUpper437[b] != b) small[kUpper437[b]] = static_cast<unsigned char>(b);
  return small;
}();

// At most this many bytes are looked for sixteen at a time; a larger set
// a byte at a time.
constexpr std::size_t kVectorBytes = 4;

// The caller guarantees that pattern.size() bytes can be read at `bytes`. Without exact case only
// the text is folded here, so a pattern still holding small letters that have capitals would never
// match.
bool TextAt(const unsigned char* bytes, std::string_view pattern, bool exactCase) {
  if (exactCase) return std::memcmp(bytes, pattern.data(), pattern.size()) == 0;
  for (std::size_t k = 0; k < pattern.size(); ++k)
    if (kUpper437[bytes[k]] != static_cast<unsigned char>(pattern[k])) return false;
  return true;
}

}  // namespace

// A repeated letter changes nothing, and empty input gives the defaults. An unknown character
// drops the options gathered so far: "R x" gives 'x', not a search backwards.
std::variant<SearchOptions, char> ParseSearchOptions(std::string_view letters) {
  SearchOptions options;
  for (const char c : letters) {
    switch (c) {
      case 'R':
      case 'r':
        options.backwards = true;
        break;
      case 'W':
      case 'w':
        options.wholeWords = true;
        break;
      case 'K':
      case 'k':
        options.exactCase = true;
        break;
      case 'A':
      case 'a':
        options.expression = true;
        break;
      case 'G':
      case 'g':
        options.wholeText = true;
        break;
      case ' ':
        break;
      default:
        return c;
    }
  }
  return options;
}

// Only the two neighbours count, and either end of the text serves as a boundary. For "count" in
// "count1" the end is 5 and text[5] is '1', so it is refused. Letters outside A-Z and a-z, such as
// umlauts, count as boundaries too.
bool IsWholeWord(std::string_view text, const Occurrence& occurrence) {
  const std::size_t end = occurrence.column + occurrence.length;
  if (occurrence.column > 0 && IsIdentifierCharacter(text[occurrence.column - 1])) return false;
  return end >= text.size() || !IsIdentifierCharacter(text[end]);
}

std::size_t FindText(std::string_view text, std::size_t from, std::size_t to, std::string_view pattern,
                     bool exactCase) {
  const std::size_t n = pattern.size();
  // Must come before the subtraction below, which is unsigned and would wrap for a pattern longer
  // than the text, and before front() and back(), which need a character.
  if (n == 0 || n > text.size()) return std::string_view::npos;
  // Starts beyond this one leave the pattern no room.
  const std::size_t limit = std::min(to, text.size() - n + 1);
  // The limit is exclusive: 20 bytes and a pattern of 5 allow the starts 0 to 15, so the limit is
  // 16 unless `to` is lower.
  if (from >= limit) return std::string_view::npos;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // The first and the last character, each as its capital and small
  // letter (or itself), are looked for together ahead of the rest.
  const auto first = static_cast<unsigned char>(pattern.front());
  const auto last = static_cast<unsigned char>(pattern.back());
  const unsigned char firstOther = exactCase ? first : kSmallOf[first];
  const unsigned char lastOther = exactCase ? last : kSmallOf[last];
  std::size_t start = from;
#if defined(__SSE2__)
  const __m128i firstA = _mm_set1_epi8(static_cast<char>(first));
  const __m128i firstB = _mm_set1_epi8(static_cast<char>(firstOther));
  const __m128i lastA = _mm_set1_epi8(static_cast<char>(last));
  const __m128i lastB = _mm_set1_epi8(static_cast<char>(lastOther));
  // The bound keeps both loads inside the text, as the last start tested plus n - 1 is still a
  // valid index. With 40 bytes and a pattern of 5 the limit is 36: blocks begin at 0 and 16, and
  // the starts 32 to 35 are left to the loop below.
  for (; start + 16 <= limit; start += 16) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start));
    // Shifted by n - 1, so that lane k of both loads belongs to the same start, start + k.
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start + n - 1));
    const __m128i heads = _mm_or_si128(_mm_cmpeq_epi8(head, firstA), _mm_cmpeq_epi8(head, firstB));
    const __m128i tails = _mm_or_si128(_mm_cmpeq_epi8(tail, lastA), _mm_cmpeq_epi8(tail, lastB));
    // Bit k is set when both ends fit at start + k. The lowest bit is taken first, which makes the
    // match returned the earliest.
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(heads, tails)));
    while (hits != 0) {
      const std::size_t at = start + static_cast<std::size_t>(std::countr_zero(hits));
      if (TextAt(bytes + at, pattern, exactCase)) return at;
      // Clears the lowest set bit, the candidate that just failed: binary 10100 becomes 10000.
      hits &= hits - 1;
    }
  }
#endif
  // Takes the starts that no longer fill a block of sixteen, or all of them where SSE2 is not
  // available.
  for (; start < limit; ++start) {
    if (bytes[start] != first && bytes[start] != firstOther) continue;
    if (TextAt(bytes + start, pattern, exactCase)) return start;
  }
  return std::string_view::npos;
}

std::variant<SearchPattern, ExpressionError> SearchPattern::Make(std::string_view text, const SearchOptions& options) {
  SearchPattern pattern;
  pattern.exactCase_ = options.exactCase;
  pattern.wholeWords_ = options.wholeWords;
  if (options.expression) {
    std::variant<Expression, ExpressionError> compiled = Expression::Compile(text, options.exactCase);
    if (auto* error = std::get_if<ExpressionError>(&compiled)) return std::move(*error);
    pattern.expression_.emplace(std::move(std::get<Expression>(compiled)));
    // Without a set of required bytes no line can be ruled out beforehand, so HasPlaces turns
    // false and the caller has to try First on every line.
    const std::optional<std::bitset<256>>& bytes = pattern.expression_->RequiredBytes();
    pattern.hasPlaces_ = bytes.has_value();
    if (bytes) pattern.placeBytes_ = *bytes;
  } else {
    // Folded once here, because FindText and TextAt expect a pattern that is already upper-cased
    // when case is ignored.
    pattern.text_ = options.exactCase ? std::string(text) : platform::UpperCase437(text);
    pattern.hasPlaces_ = !pattern.text_.empty();
  }
  return pattern;
}

FindResult SearchPattern::First(std::string_view text, std::size_t from) {
  // `from` may equal the size, since an expression can match the empty string at the very end.
  // Each refused occurrence moves `from` past its start, so the loop ends: "end" as a whole word
  // in "endif end" is refused at 0 and found at 6.
  while (from <= text.size()) {
    FindResult found;
    if (expression_) {
      found = expression_->Find(text, from);
      if (found.status != FindStatus::Found) return found;
    } else {
      const std::size_t at = FindText(text, from, text.size(), text_, exactCase_);
      if (at == std::string_view::npos) return {};
      found = {FindStatus::Found, {at, text_.size()}};
    }
    if (!wholeWords_ || IsWholeWord(text, found.at)) return found;
    // A first occurrence that is part of a longer word hides no later one.
    from = found.at.column + 1;
  }
  return {};
}

// Walks forward and remembers the latest hit, as neither kind of pattern is searched from the
// right. Advancing by one character lets occurrences overlap: "aa" in "aaa" with `before` 2 is
// found at 0, then at 1, and 1 is returned. TooComplex discards an earlier hit.
FindResult SearchPattern::Last(std::string_view text, std::size_t before) {
  FindResult last;
  std::size_t from = 0;
  for (;;) {
    const FindResult found = First(text, from);
    if (found.status == FindStatus::TooComplex) return found;
    if (found.status == FindStatus::None || found.at.column >= before) return last;
    last = found;
    from = found.at.column + 1;
  }
}

bool SearchPattern::HasPlaces() const { return hasPlaces_; }

std::size_t SearchPattern::Place(std::string_view bytes, std::size_t from, std::size_t to) const {
  if (!expression_) return FindText(bytes, from, to, text_, exactCase_);
  // Clamped because the expression branch reads single bytes up to `to`; FindText does its own
  // clamping.
  to = std::min(to, bytes.size());
  if (from >= to) return std::string_view::npos;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t start = from;
  if (placeBytes_.count() <= kVectorBytes) {
    std::array<unsigned char, kVectorBytes> wanted{};
    std::size_t k = 0;
    for (std::size_t c = 0; c < 256; ++c)
      if (placeBytes_.test(c)) wanted[k++] = static_cast<unsigned char>(c);
    // An empty set must leave here, or the zeros in `wanted` would be taken for a search for byte
    // 0.
    if (k == 0) return std::string_view::npos;
    // The set filled up with its first byte again.
    for (std::size_t j = k; j < kVectorBytes; ++j) wanted[j] = wanted[0];
#if defined(__SSE2__)
    // The four registers below are written out by hand, so a change of kVectorBytes must change
    // them too.
    static_assert(kVectorBytes == 4);
    const __m128i sought0 = _mm_set1_epi8(static_cast<char>(wanted[0]));
    const __m128i sought1 = _mm_set1_epi8(static_cast<char>(wanted[1]));
    const __m128i sought2 = _mm_set1_epi8(static_cast<char>(wanted[2]));
    const __m128i sought3 = _mm_set1_epi8(static_cast<char>(wanted[3]));
    for (; start + 16 <= to; start += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start));
      const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, sought0), _mm_cmpeq_epi8(v, sought1)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, sought2), _mm_cmpeq_epi8(v, sought3)));
      if (const auto hits = static_cast<unsigned>(_mm_movemask_epi8(any)); hits != 0)
        return start + static_cast<std::size_t>(std::countr_zero(hits));
    }
#endif
    for (; start < to; ++start)
      if (std::find(wanted.begin(), wanted.end(), data[start]) != wanted.end()) return start;
    return std::string_view::npos;
  }
  // For larger sets one bit test per byte does, however many bytes are wanted.
  for (; start < to; ++start)
    if (placeBytes_.test(data[start])) return start;
  return std::string_view::npos;
}

}  // namespace spiegel
