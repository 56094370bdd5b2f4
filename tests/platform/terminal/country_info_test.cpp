#include "platform/terminal/country_info.h"

#include <gtest/gtest.h>

#include <clocale>

namespace spiegel::platform {
namespace {

struct Case {
  const char* dateFormat;
  const char* timeFormat;
  int dateOrder;
  char dateSep;
  char timeSep;
  int clock24;
};

TEST(CountryInfo, FromTheLocalesDateAndTimeFormats) {
  const Case table[] = {
      {"%m/%d/%y", "%H:%M:%S", 0, '/', ':', 1},     // C, POSIX
      {"%d.%m.%Y", "%T", 1, '.', ':', 1},           // de_DE
      {"%m/%d/%Y", "%r", 0, '/', ':', 0},           // en_US
      {"%Y-%m-%d", "%H:%M:%S", 2, '-', ':', 1},     // sv_SE
      {"%d/%m/%y", "%I.%M.%S %p", 1, '/', '.', 0},  //
      {"%F", "%R", 2, '-', ':', 1},                 // composites spelt out
      {"%D", "%l:%M %p", 0, '/', ':', 0},           //
      {"%e. %B %Y", "%k.%M", 1, '.', '.', 1},       // names, padded fields
      {"%-d.%-m.%Y", "%OH:%M", 1, '.', ':', 1},     // flags and modifiers
      {"%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5", "%H\xe6\x99\x82%M\xe5\x88\x86", 2, '-', ':',
       1},                                                       // no 437 separator
      {"%d\xc2\xb7%m\xc2\xb7%Y", "%H:%M", 1, '\xfa', ':', 1},    // a separator from the code page
      {"%d\xe2\x80\xa2%m", "%H\xe2\x98\xba%M", 1, '.', ':', 1},  // pictures of control bytes are none
      {"%d\xe0\x83\x84%m", "%H\xc3:%M", 1, '.', ':', 1},         // an overlong form, a lone lead
      {"%d\xc3\x44%m", "%H\xf8\x80\x83\x84%M", 1, '.', ':', 1},  // a lone lead, one above F4h
      {"", "", 0, '/', ':', 0},
  };
  for (const Case& c : table) {
    const auto info = CountryInfoFromFormats(c.dateFormat, c.timeFormat);
    const std::string what = std::string(c.dateFormat) + " / " + c.timeFormat;
    EXPECT_EQ(info[0x00] | info[0x01] << 8, c.dateOrder) << what;
    EXPECT_EQ(info[0x0B], static_cast<std::uint8_t>(c.dateSep)) << what;
    EXPECT_EQ(info[0x0C], 0) << what;
    EXPECT_EQ(info[0x0D], static_cast<std::uint8_t>(c.timeSep)) << what;
    EXPECT_EQ(info[0x11], c.clock24) << what;
  }
}

TEST(CountryInfo, TheCLocaleGivesMonthFirstAnd24Hours) {
  const std::string before = std::setlocale(LC_TIME, nullptr);
  std::setlocale(LC_TIME, "C");
  const auto info = CountryInfoFromLocale();
  std::setlocale(LC_TIME, before.c_str());
  EXPECT_EQ(info[0x00], 0);
  EXPECT_EQ(info[0x0B], '/');
  EXPECT_EQ(info[0x0D], ':');
  EXPECT_EQ(info[0x11], 1);
}

}  // namespace
}  // namespace spiegel::platform
