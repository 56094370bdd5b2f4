#include "platform/terminal/terminal_encoding.h"

#include <array>
#include <cctype>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace spiegel::platform {

namespace {

// ASCII stand-ins: the control pictures 00h-1Fh, then 80h-FFh. The letters
// lose their accents, the lines become + - | =, the blocks #. The viewer's
// marks must not read as source: the line end (14h) is $, the tab (1Ah) >,
// the blank (FAh) ~, where a dot would make `END;` look like `END.`.
constexpr std::string_view kAsciiLow = " oO****.#o#mfdd*><|!$S_|^v><L-^v";
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "asGpSsutFOOd8fen"
    "=+><()/~o.~vn2# ";
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128);

char AsciiStandIn(std::size_t byte) {
  if (byte < 0x20) return kAsciiLow[byte];
  if (byte == 0x7F) return '^';
  if (byte >= 0x80) return kAsciiHigh[byte - 0x80];
  return static_cast<char>(byte);
}

// In ISO 8859-1 and -15 the viewer's marks are marks too: the blank (FAh)
// and the line end (14h) are the sets' own · and ¶, the tab (1Ah, an arrow)
// is », and so that the help's arrows stay a pair, ← (1Bh) is «.
std::string LatinStandIn(std::size_t byte) {
  if (byte == 0x1A) return "\xBB";
  if (byte == 0x1B) return "\xAB";
  return std::string(1, AsciiStandIn(byte));
}

// Latin-9 is Latin-1 with eight places given to other signs.
struct Latin9Sign {
  char32_t codePoint;
  std::uint8_t byte;
};
constexpr std::array<Latin9Sign, 8> kLatin9Signs = {{{0x20AC, 0xA4},
                                                     {0x0160, 0xA6},
                                                     {0x0161, 0xA8},
                                                     {0x017D, 0xB4},
                                                     {0x017E, 0xB8},
                                                     {0x0152, 0xBC},
                                                     {0x0153, 0xBD},
                                                     {0x0178, 0xBE}}};

// The byte of a code point in ISO 8859-1 or -15, or 0 where it has none.
std::uint8_t LatinByte(char32_t codePoint, bool latin9) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<std::uint8_t>(codePoint);
  if (latin9) {
    for (const Latin9Sign& sign : kLatin9Signs) {
      if (sign.codePoint == codePoint) return sign.byte;
      if (sign.byte == codePoint) return 0;  // that place holds another sign
    }
  }
  return codePoint >= 0xA0 && codePoint <= 0xFF ? static_cast<std::uint8_t>(codePoint) : 0;
}

// The code point of a byte from A0h up in ISO 8859-1 or -15.
char32_t LatinCodePoint(std::uint8_t byte, bool latin9) {
  if (latin9)
    for (const Latin9Sign& sign : kLatin9Signs)
      if (sign.byte == byte) return sign.codePoint;
  return byte;
}

// One encoding's glyph for each byte; `exact` whether it is the character
// itself rather than a stand-in. Built when the encoding is first used: a
// run uses one.
struct GlyphTable {
  std::array<std::string, 256> glyphs;
  std::array<bool, 256> exact{};
  explicit GlyphTable(TerminalEncoding encoding) {
    for (std::size_t b = 0; b < 256; ++b) {
      const char32_t codePoint = b == 0 ? U' ' : kCp437ToUnicode[b];
      switch (encoding) {
        case TerminalEncoding::Utf8:
          glyphs[b] = Utf8Of(codePoint);
          exact[b] = true;
          break;
        case TerminalEncoding::Latin1:
        case TerminalEncoding::Latin9: {
          const std::uint8_t byte = LatinByte(codePoint, encoding == TerminalEncoding::Latin9);
          glyphs[b] = byte != 0 ? std::string(1, static_cast<char>(byte)) : LatinStandIn(b);
          exact[b] = byte != 0;
          break;
        }
        case TerminalEncoding::Ascii:
          glyphs[b] = std::string(1, AsciiStandIn(b));
          exact[b] = b >= 0x20 && b < 0x7F;
          break;
      }
    }
  }
};

const GlyphTable& Glyphs(TerminalEncoding encoding) {
  switch (encoding) {
    case TerminalEncoding::Utf8: {
      static const GlyphTable table(TerminalEncoding::Utf8);
      return table;
    }
    case TerminalEncoding::Latin1: {
      static const GlyphTable table(TerminalEncoding::Latin1);
      return table;
    }
    case TerminalEncoding::Latin9: {
      static const GlyphTable table(TerminalEncoding::Latin9);
      return table;
    }
    case TerminalEncoding::Ascii:
      break;
  }
  static const GlyphTable table(TerminalEncoding::Ascii);
  return table;
}

// The German way to write a letter without its umlaut; none for others.
std::string_view Transliterated(std::uint8_t character) {
  switch (character) {
    case 0x84:
      return "ae";
    case 0x94:
      return "oe";
    case 0x81:
      return "ue";
    case 0x8E:
      return "Ae";
    case 0x99:
      return "Oe";
    case 0x9A:
      return "Ue";
    case 0xE1:
      return "ss";
    default:
      return {};
  }
}

}  // namespace

TerminalEncoding EncodingOfCodeset(std::string_view codeset) {
  // Spellings differ between C libraries: "UTF-8", "utf8", "ISO8859-1".
  std::string name;
  for (const char c : codeset)
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "UTF8") return TerminalEncoding::Utf8;
  if (name == "ISO88591" || name == "LATIN1") return TerminalEncoding::Latin1;
  if (name == "ISO885915" || name == "LATIN9") return TerminalEncoding::Latin9;
  return TerminalEncoding::Ascii;
}

const std::string& GlyphBytes(std::uint8_t character, TerminalEncoding encoding) {
  return Glyphs(encoding).glyphs[character];
}

std::string ShellText(std::string_view text, TerminalEncoding encoding) {
  const GlyphTable& table = Glyphs(encoding);
  std::string shown;
  for (const char c : text) {
    const auto character = static_cast<std::uint8_t>(c);
    const std::string_view german = Transliterated(character);
    shown += !table.exact[character] && !german.empty() ? german : table.glyphs[character];
  }
  return shown;
}

std::vector<std::uint8_t> TypedAsUtf8(std::span<const std::uint8_t> bytes, TerminalEncoding encoding) {
  if (encoding != TerminalEncoding::Latin1 && encoding != TerminalEncoding::Latin9) return {bytes.begin(), bytes.end()};
  std::vector<std::uint8_t> utf8;
  utf8.reserve(bytes.size());
  for (const std::uint8_t byte : bytes) {
    if (byte < 0x80) {
      utf8.push_back(byte);
    } else if (byte >= 0xA0) {
      for (const char c : Utf8Of(LatinCodePoint(byte, encoding == TerminalEncoding::Latin9)))
        utf8.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return utf8;
}

}  // namespace spiegel::platform
