/*
 * Checks how a byte string is classed as ASCII, multi-byte UTF-8 or malformed, and that the two
 * ways to convert UTF-8 to code page 437 agree. The second test takes the string-returning
 * overload as its yardstick, so a mistake common to both would pass here; the expected bytes
 * themselves stand in utf8_test.cpp.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/utf8.h"

namespace spiegel::platform {
namespace {

TEST(Utf8FormOfTest, PlainMultiByteOrMalformedWithACutEndForgiven) {
  const struct {
    const char* what;
    std::string text;
    // When set, a valid but unfinished sequence at the end does not count against the text: E2h
    // 94h is then ignored and "ab" gives Ascii. E0h 80h stays Malformed, since after E0h only A0h
    // to BFh can follow.
    bool cut;
    Utf8Form form;
  } cases[] = {
      {"empty", "", false, Utf8Form::Ascii},
      {"ASCII longer than a word", "program Test; begin end.", false, Utf8Form::Ascii},
      {"umlauts after a long ASCII run", "{ Kommentar über Größe }", false, Utf8Form::MultiByte},
      {"code page 437 letters", "Gr\x94\xe1.", false, Utf8Form::Malformed},
      {"a sequence, then a lone byte", "\xc3\xb6 und \x94", false, Utf8Form::Malformed},
      {"an overlong form", "\xc0\xaf", false, Utf8Form::Malformed},
      {"a surrogate", "\xed\xa0\x80", false, Utf8Form::Malformed},
      {"a byte above F4h", "ab\xf5\x80\x80\x80", false, Utf8Form::Malformed},
      {"an open sequence where the text ends", "ab\xe2\x94", false, Utf8Form::Malformed},
      {"the same, cut", "ab\xe2\x94", true, Utf8Form::Ascii},
      {"a sequence, then one cut", "\xc3\xa4\xf0\x9f\x98", true, Utf8Form::MultiByte},
      {"cut after a lead whose second byte is not the lowest", "ab\xe0", true, Utf8Form::Ascii},
      {"the same beyond the basic plane", "ab\xf0", true, Utf8Form::Ascii},
      {"cut, but no sequence could go on so", "ab\xe0\x80", true, Utf8Form::Malformed},
      {"cut, but the bad byte is not the last", "\xe2z", true, Utf8Form::Malformed},
      {"cut after a lone continuation byte", "ab\x80", true, Utf8Form::Malformed},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8FormOf(c.text, c.cut), c.form) << c.what;
}

TEST(Cp437FromUtf8Test, IntoABufferAsIntoAString) {
  const std::string texts[] = {"", "begin", "Größe €", "a\xc3", "\x84\xf5\xff\xe2\x94\x80"};
  for (const std::string& text : texts) {
    // Conversion never lengthens a text, so 32 bytes are ample for these.
    std::array<char, 32> out{};
    const std::size_t length = Cp437FromUtf8(text, out);
    EXPECT_EQ(std::string(out.data(), length), Cp437FromUtf8(text)) << text;
  }
}

}  // namespace
}  // namespace spiegel::platform
