/*
 * These tests follow text both ways between code page 437 and the terminal's character set. A
 * codeset name picks the encoding; GlyphBytes then gives the bytes of one screen cell, ShellText
 * those of running text, and TypedAsUtf8 turns typed bytes into the UTF-8 that KeyDecoder reads.
 * Without UTF-8 a cell must stay one byte wide, while shell text may grow.
 */
#include "platform/terminal/terminal_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/key_decoder.h"

namespace spiegel::platform {
namespace {

constexpr TerminalEncoding kUtf8 = TerminalEncoding::Utf8;
constexpr TerminalEncoding kLatin1 = TerminalEncoding::Latin1;
constexpr TerminalEncoding kLatin9 = TerminalEncoding::Latin9;
constexpr TerminalEncoding kAscii = TerminalEncoding::Ascii;

// Both sides of a comparison pass through this, so a failure prints control and high bytes in a
// legible form.
std::string Readable(const std::string& bytes) {
  return DescribeBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Spelling varies in case and hyphens, so utf8 and UTF-8 must agree. A set that is not supported,
// such as KOI8-R, and an empty name fall back to ASCII.
TEST(TerminalEncoding, TheLocalesCharacterSetNameDecides) {
  const std::vector<std::pair<const char*, TerminalEncoding>> table = {
      {"UTF-8", kUtf8},         {"utf8", kUtf8},        {"ISO-8859-1", kLatin1},    {"ISO8859-1", kLatin1},
      {"ISO-8859-15", kLatin9}, {"iso885915", kLatin9}, {"ANSI_X3.4-1968", kAscii}, {"ISO-8859-2", kAscii},
      {"KOI8-R", kAscii},       {"", kAscii},
  };
  for (const auto& [name, encoding] : table) EXPECT_EQ(EncodingOfCodeset(name), encoding) << name;
}

TEST(TerminalEncoding, EachGlyphIsTheCharacterWhereTheSetHasItElseAStandIn) {
  struct Case {
    std::uint8_t character;
    TerminalEncoding encoding;
    std::string expected;
  };
  const std::vector<Case> table = {
      // The viewer's marks for blank, line end and tab.
      {0xFA, kUtf8, "\u00b7"},
      {0x14, kUtf8, "\u00b6"},
      {0x1A, kUtf8, "\u2192"},
      {0xFA, kLatin1, "\xb7"},
      {0x14, kLatin1, "\xb6"},
      {0x1A, kLatin1, "\xbb"},
      {0xFA, kLatin9, "\xb7"},
      {0x14, kLatin9, "\xb6"},
      {0x1A, kLatin9, "\xbb"},
      {0xFA, kAscii, "~"},
      {0x14, kAscii, "$"},
      {0x1A, kAscii, ">"},
      // The help's arrows for the Left and Right keys stay a pair.
      {0x1B, kLatin1, "\xab"},
      {0x1B, kLatin9, "\xab"},
      {0x1B, kAscii, "<"},
      {0x18, kLatin1, "^"},
      // Letters.
      {0x84, kLatin1, "\xe4"},
      {0x94, kLatin9, "\xf6"},
      {0xE1, kLatin1, "\xdf"},
      {0x9A, kLatin9, "\xdc"},
      {0x82, kLatin1, "\xe9"},
      {0x84, kAscii, "a"},
      // Latin-9 gave the places of the fractions to other signs.
      {0xAB, kLatin1, "\xbd"},
      {0xAC, kLatin1, "\xbc"},
      {0xAB, kLatin9, "%"},
      {0xAC, kLatin9, "%"},
      // What neither set has, and the ends of the code page.
      {0xC9, kLatin1, "+"},
      {0xF9, kLatin1, "."},
      {0x9E, kLatin9, "P"},
      {0xFF, kLatin1, "\xa0"},
      {0x00, kLatin1, " "},
      {0x7F, kLatin1, "^"},
  };
  // The character is cast to int for the message, since a stream would print a uint8_t as a raw
  // character.
  for (const Case& c : table)
    EXPECT_EQ(Readable(GlyphBytes(c.character, c.encoding)), Readable(c.expected))
        << static_cast<int>(c.character) << " in " << static_cast<int>(c.encoding);
}

TEST(TerminalEncoding, EveryGlyphAnIso8859SetHasIsShownAsItself) {
  // Latin-9 gave eight places of Latin-1 to other signs (€ at A4h, ...).
  constexpr std::string_view kLatin9Places = "\xa4\xa6\xa8\xb4\xb8\xbc\xbd\xbe";
  int shown = 0;
  // Codes 0 and 255 are left out here; the table above covers both for Latin-1.
  for (int b = 1; b < 255; ++b) {
    const char32_t codePoint = kCp437ToUnicode[static_cast<std::size_t>(b)];
    const bool inLatin1 = (codePoint >= 0x20 && codePoint < 0x7F) || (codePoint >= 0xA0 && codePoint <= 0xFF);
    if (!inLatin1) continue;
    // Latin-1 bytes equal their code points, so narrowing gives the expected byte: code page 0x84
    // is U+00E4, sent as E4h.
    const std::string itself(1, static_cast<char>(codePoint));
    EXPECT_EQ(Readable(GlyphBytes(static_cast<std::uint8_t>(b), kLatin1)), Readable(itself)) << b;
    // The half sign, BDh in Latin-1, is skipped for Latin-9, where that byte would show another
    // sign.
    if (kLatin9Places.find(itself[0]) == std::string_view::npos) {
      EXPECT_EQ(Readable(GlyphBytes(static_cast<std::uint8_t>(b), kLatin9)), Readable(itself)) << b;
    }
    ++shown;
  }
  // Guards against a loop that passes because it skipped nearly everything.
  EXPECT_GT(shown, 95 + 40);  // ASCII, the German letters, the signs
}

TEST(TerminalEncoding, WithoutUtf8EveryByteIsOneCellAndNoControl) {
  for (const TerminalEncoding encoding : {kLatin1, kLatin9, kAscii})
    for (int b = 0; b < 256; ++b) {
      const std::string& glyph = GlyphBytes(static_cast<std::uint8_t>(b), encoding);
      ASSERT_EQ(glyph.size(), 1u) << b;
      const auto byte = static_cast<unsigned char>(glyph[0]);
      // Bytes below 20h, 7Fh and 80h to 9Fh are controls: sent as a glyph, one could move the
      // cursor or start a sequence instead of filling a cell.
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte >= 0xA0)) << b;
      if (encoding == kAscii) {
        EXPECT_LT(byte, 0x80) << b;
      }
    }
}

// Unlike a screen cell, where ä becomes a single a in ASCII, a letter here may take two bytes:
// Grüße becomes Gruesse. Letters the set does have are kept.
TEST(TerminalEncoding, ShellTextsWriteGermanLettersTheGermanWayWhereTheSetLacksThem) {
  struct Case {
    std::string text;  // code page 437
    TerminalEncoding encoding;
    std::string expected;
  };
  // The expected strings are split after a hex escape because it takes in every hex digit that
  // follows: written in one piece, the two letters f of öffnen would become part of the number.
  const std::vector<Case> table = {
      {"Kann Datei nicht öffnen: Grüße"_cp437.str(), kAscii, "Kann Datei nicht oeffnen: Gruesse"},
      {"müssen, ÄÖÜ, läuft"_cp437.str(), kAscii, "muessen, AeOeUe, laeuft"},
      {"é ╔"_cp437.str(), kAscii, "e +"},
      {"öffnen Grüße"_cp437.str(), kLatin1,
       "\xf6"
       "ffnen Gr\xfc\xdf"
       "e"},
      {"öffnen ½"_cp437.str(), kLatin9,
       "\xf6"
       "ffnen %"},
      {"öffnen"_cp437.str(), kUtf8, "\u00f6ffnen"},
  };
  for (const Case& c : table) EXPECT_EQ(Readable(ShellText(c.text, c.encoding)), Readable(c.expected)) << c.expected;
}

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(TerminalEncoding, TypedIso8859CharactersBecomeTheirCodePage437Keys) {
  // ä and ß in Latin-1, € in Latin-9 (none in the code page), a C1 byte
  // dropped, an escape sequence untouched.
  EXPECT_EQ(TypedAsUtf8(Bytes("\xe4\xdf\x9b\x1b[A"), kLatin1), Bytes("\u00e4\u00df\x1b[A"));
  EXPECT_EQ(TypedAsUtf8(Bytes("\xa4\xe4"), kLatin9), Bytes("\u20ac\u00e4"));
  // UTF-8 input passes through unchanged; converting it again would turn one ä into two
  // characters.
  EXPECT_EQ(TypedAsUtf8(Bytes("\xc3\xa4"), kUtf8), Bytes("\xc3\xa4"));
  KeyDecoder decoder(true);
  const std::vector<InputEvent> keys = decoder.Feed(TypedAsUtf8(Bytes("\xe4\xa4\xfc"), kLatin9));
  // Three characters were typed but two keys arrive: the euro sign has no place in the code page
  // and is dropped without disturbing the ü after it. The count is asserted because the next lines
  // index into the result.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], InputEvent::Key(0x0084));
  EXPECT_EQ(keys[1], InputEvent::Key(0x0081));
}

}  // namespace
}  // namespace spiegel::platform
