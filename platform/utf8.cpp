#include "platform/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cp437.h"

namespace spiegel::platform {

namespace {

// Code points 80h and up with a glyph, sorted, each with its byte: the
// letters and signs of 80h-FFh and the pictures of 01h-1Fh and 7Fh (no code
// point is in both).
struct GlyphEntry {
  char32_t codePoint;
  std::uint8_t byte;
};
constexpr std::size_t kGlyphCount = 128 + 31 + 1;
constexpr std::array<GlyphEntry, kGlyphCount> kGlyphIndex = [] {
  std::array<GlyphEntry, kGlyphCount> index{};
  std::size_t n = 0;
  for (std::size_t b = 0x80; b < 0x100; ++b) index[n++] = {kCp437ToUnicode[b], static_cast<std::uint8_t>(b)};
  for (std::size_t b = 0x01; b < 0x20; ++b) index[n++] = {kCp437ToUnicode[b], static_cast<std::uint8_t>(b)};
  index[n++] = {kCp437ToUnicode[0x7F], 0x7F};
  std::sort(index.begin(), index.end(),
            [](const GlyphEntry& a, const GlyphEntry& b) { return a.codePoint < b.codePoint; });
  return index;
}();

// Eight bytes of ASCII at once: most of a source is ASCII.
bool EightAscii(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return (word & 0x8080808080808080u) == 0;
}

}  // namespace

// Only the lead and the second byte limit a sequence's form: completed with
// the lowest second byte its lead allows (A0h after E0h, 90h after F0h) and
// the lowest continuation bytes after it, a sequence that can go on does.
bool StartsCutSequence(std::string_view text) {
  if (text.empty() || text.size() >= 4) return false;
  const auto lead = static_cast<std::uint8_t>(text[0]);
  const char second = lead == 0xE0 ? '\xA0' : lead == 0xF0 ? '\x90' : '\x80';
  std::array<char, 4> padded = {text[0], second, '\x80', '\x80'};
  std::copy(text.begin(), text.end(), padded.begin());
  const std::optional<Utf8Sequence> sequence = DecodeUtf8({padded.data(), padded.size()});
  return sequence && sequence->length > text.size();
}

std::optional<std::uint8_t> Cp437Of(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<std::uint8_t>(codePoint);
  const auto end = kGlyphIndex.end();
  const auto found = std::lower_bound(kGlyphIndex.begin(), end, codePoint,
                                      [](const GlyphEntry& entry, char32_t cp) { return entry.codePoint < cp; });
  if (found == end || found->codePoint != codePoint) return std::nullopt;
  return found->byte;
}

std::string Cp437FromUtf8(std::string_view text) {
  std::string out(text.size(), '\0');
  out.resize(Cp437FromUtf8(text, out));
  return out;
}

bool IsMultiByteUtf8(std::string_view text) { return Utf8FormOf(text, false) == Utf8Form::MultiByte; }

std::size_t Cp437FromUtf8(std::string_view text, std::span<char> out) {
  std::size_t length = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // ASCII runs are copied whole.
    std::size_t run = i;
    while (run + 8 <= text.size() && EightAscii(text.data() + run)) run += 8;
    while (run < text.size() && static_cast<std::uint8_t>(text[run]) < 0x80) ++run;
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(run),
              out.begin() + static_cast<std::ptrdiff_t>(length));
    length += run - i;
    i = run;
    if (i == text.size()) break;
    if (const std::optional<Utf8Sequence> sequence = DecodeUtf8(text.substr(i))) {
      out[length++] = static_cast<char>(Cp437Of(sequence->codePoint).value_or(kNoGlyph));
      i += sequence->length;
    } else {
      out[length++] = text[i++];
    }
  }
  return length;
}

Utf8Form Utf8FormOf(std::string_view text, bool cut) {
  Utf8Form form = Utf8Form::Ascii;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i + 8 <= text.size() && EightAscii(text.data() + i)) i += 8;
    if (i == text.size()) break;
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::string_view rest = text.substr(i);
    const std::optional<Utf8Sequence> sequence = DecodeUtf8(rest);
    if (!sequence) return cut && StartsCutSequence(rest) ? form : Utf8Form::Malformed;
    form = Utf8Form::MultiByte;
    i += sequence->length;
  }
  return form;
}

std::string Utf8Of(char32_t codePoint) {
  std::string out;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | codePoint >> 6);
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | codePoint >> 12);
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | codePoint >> 18);
    out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

}  // namespace spiegel::platform
