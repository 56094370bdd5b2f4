// UTF-8 at the edges: file names, a source written in UTF-8, typed
// characters. Everything inside the system is code page 437, so UTF-8 is
// decoded here and each code point becomes its code page 437 byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace spiegel::platform {

// One well-formed UTF-8 sequence: its code point and its length in bytes.
struct Utf8Sequence {
  char32_t codePoint = 0;
  std::size_t length = 0;
};

// The well-formed sequence at the start of `text` (shortest form, no
// surrogate, at most U+10FFFF); none for a byte that begins none, a cut-off
// sequence included. The one decoder of the system: constexpr so that the
// code page 437 literals of cp437.h decode with it at compile time.
constexpr std::optional<Utf8Sequence> DecodeUtf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return Utf8Sequence{lead, 1};
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1Fu;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0Fu;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07u;
    minimum = 0x10000;
  } else {
    return std::nullopt;  // a continuation byte, C0h, C1h or F5h and up
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    codePoint = codePoint << 6 | (next & 0x3Fu);
  }
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return std::nullopt;
  return Utf8Sequence{codePoint, length};
}

// The text is the start of a well-formed sequence that runs past its end:
// bytes still to come may complete it.
bool StartsCutSequence(std::string_view text);

// The code page 437 byte whose glyph is the code point: ASCII as itself,
// letters, box drawing, Greek and signs from 80h up, and the PC's pictures
// of the control bytes (01h-1Fh, 7Fh) last, so that U+2302 is 7Fh; none
// for a code point the code page lacks.
std::optional<std::uint8_t> Cp437Of(char32_t codePoint);

// What a code point without a glyph shows as: one cell, a small box that
// reads as no letter of the source.
inline constexpr std::uint8_t kNoGlyph = 0xFE;  // ■

// A UTF-8 text as code page 437: each well-formed sequence as the byte of its
// code point (kNoGlyph where there is none), every other byte as itself, so
// that nothing is hidden.
std::string Cp437FromUtf8(std::string_view text);

// The text is well-formed UTF-8 and holds at least one multi-byte sequence.
// A code page 437 text almost never is: its letters above 7Fh stand alone.
bool IsMultiByteUtf8(std::string_view text);

// Cp437FromUtf8 into `out`, which has room for text.size() bytes (the
// result is never longer); returns the length written. Allocates nothing.
std::size_t Cp437FromUtf8(std::string_view text, std::span<char> out);

// What a piece of text is as UTF-8. The order matters: the form of a text
// read in pieces is the greatest form of its pieces.
enum class Utf8Form : std::uint8_t { Ascii = 0, MultiByte = 1, Malformed = 2 };

// The form of the text; `cut` when the text stops where its source goes
// on, so that a sequence the next bytes could complete is no fault.
Utf8Form Utf8FormOf(std::string_view text, bool cut);

// The code point as UTF-8.
std::string Utf8Of(char32_t codePoint);

}  // namespace spiegel::platform
