/*
 * Checks the conversion from UTF-8 to code page 437 against literal bytes and in a round trip over
 * the code page table, and the test for well-formed text with at least one sequence. Input that is
 * not valid UTF-8 must come through byte for byte, so text already in code page 437 survives.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace spiegel::platform {
namespace {

struct Case {
  const char* what;
  std::string utf8;
  // The exact result: FEh replaces a valid code point that has no glyph, while malformed bytes
  // reappear unchanged.
  std::string cp437;
};

TEST(Cp437FromUtf8Test, EachSequenceBecomesItsGlyphAndEveryOtherByteStays) {
  const Case cases[] = {
      {"ASCII", "begin end.", "begin end."},
      {"umlauts and sharp s", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x84\xc3\x96\xc3\x9c\xc3\x9f\xc3\xa9",
       "äöüÄÖÜßé"_cp437.str()},
      {"box drawing", "\xe2\x94\x8c\xe2\x94\x80\xe2\x95\x97", "┌─╗"_cp437.str()},
      {"Greek and signs", "\xce\xb1\xcf\x80\xc2\xb1\xc2\xbd", "απ±½"_cp437.str()},
      {"a picture of a control byte", "\xe2\x98\xba\xe2\x8c\x82", "\x01\x7f"},
      {"a code point without a glyph", "x\xe2\x82\xacy", "x\xfey"},  // €
      {"beyond the basic plane", "\xf0\x9f\x98\x80", "\xfe"},
      {"a truncated sequence", "a\xc3", "a\xc3"},
      {"a truncated three-byte sequence", "\xe2\x94z", "\xe2\x94z"},
      {"an overlong form", "\xc0\xaf\xe0\x80\xaf", "\xc0\xaf\xe0\x80\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\xed\xa0\x80"},
      {"a lone continuation byte", "\x84x", "\x84x"},
      {"bytes above F4h", "\xf5\x80\x80\x80\xff", "\xf5\x80\x80\x80\xff"},
      {"code page 437 umlauts", "Gr\x81n", "Gr\x81n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437FromUtf8(c.utf8), c.cp437) << c.what;
}

TEST(Cp437FromUtf8Test, EveryGlyphRoundTrips) {
  for (int b = 1; b < 256; ++b) {
    // This can hold only if no two bytes from 1 to 255 share a code point.
    const std::string utf8 = Utf8Of(kCp437ToUnicode[static_cast<std::size_t>(b)]);
    EXPECT_EQ(Cp437FromUtf8(utf8), std::string(1, static_cast<char>(b))) << "byte " << b;
  }
}

TEST(IsMultiByteUtf8Test, WellFormedWithAtLeastOneSequence) {
  // The literal is split because a hex escape would take the following "e" as another digit.
  EXPECT_TRUE(
      IsMultiByteUtf8("Gr\xc3\xb6\xc3\x9f"
                      "e"));
  EXPECT_FALSE(IsMultiByteUtf8("plain ASCII"));
  EXPECT_FALSE(
      IsMultiByteUtf8("Gr\x94\xe1"
                      "e"));  // code page 437
  EXPECT_FALSE(IsMultiByteUtf8("\xc3\xb6 then \x94"));
  EXPECT_FALSE(IsMultiByteUtf8(""));
}

}  // namespace
}  // namespace spiegel::platform
