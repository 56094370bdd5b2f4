/*
 * Checks the texts and colours of the status bar in the top row and the key bar in the bottom row,
 * and the drag limits derived from the screen size. Date and time texts are tested directly on a
 * country record; the bars are tested by loading bytes into a viewer and reading rows back from
 * its scripted screen. Loading already draws, but a later change to the viewer shows only after
 * the matching draw call.
 */
#include "display/bars.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;
using testing::BytesOf;
using testing::NumberedLines;
using testing::SettingBytes;
using testing::SettingsOf;
using testing::ViewerWithFile;

// Fills just the fields the bars read. Order 0 is month first, 1 day first, 2 year first; format 0
// is the 12-hour clock, 1 the 24-hour clock. Only the low byte of the order is stored, enough for
// these values.
CountryFormat Country(std::uint16_t order, char dateSep, char timeSep, std::uint8_t format) {
  CountryFormat country;
  country.buffer[0x00] = static_cast<std::uint8_t>(order);
  country.buffer[0x0B] = static_cast<std::uint8_t>(dateSep);
  country.buffer[0x0D] = static_cast<std::uint8_t>(timeSep);
  country.buffer[0x11] = format;
  return country;
}

TEST(DateAndTime, FollowTheCountryOrderSeparatorsAndClock) {
  const FileDateTime newYearsEve{1995, 12, 31, 21, 5, 0};
  EXPECT_EQ(DateText(Country(1, '.', ':', 1), newYearsEve), "31.12.95");
  EXPECT_EQ(DateText(Country(0, '/', ':', 1), newYearsEve), "12/31/95");
  EXPECT_EQ(DateText(Country(2, '-', ':', 1), newYearsEve), "95-12-31");
  EXPECT_EQ(DateText(Country(1, '.', ':', 1), {2005, 3, 7, 0, 0, 0}), "07.03.05");
  struct Case {
    int hour, minute;
    std::uint8_t format;
    std::string text;
  };
  // On the 12-hour clock both hour 0 and hour 12 show as 12, and 13 becomes 01; the hour keeps its
  // leading zero.
  for (const Case& c : {Case{9, 5, 1, "09:05"},
                        {9, 5, 0, "09:05am"},
                        {21, 5, 0, "09:05pm"},
                        {0, 30, 0, "12:30am"},
                        {12, 15, 0, "12:15pm"},
                        {13, 45, 0, "01:45pm"},
                        {23, 59, 1, "23:59"}}) {
    const FileDateTime time{1995, 1, 1, static_cast<std::uint16_t>(c.hour), static_cast<std::uint16_t>(c.minute), 0};
    EXPECT_EQ(TimeText(Country(1, '.', ':', c.format), time), c.text) << c.hour << ":" << c.minute;
  }
  // Without country information: month first, 12-hour clock, separators 0.
  const CountryFormat none;
  // The length is given because a plain C string would end at the first 0 separator. The literal
  // is split because "\031" would read as one octal escape.
  EXPECT_EQ(DateText(none, newYearsEve), std::string("12\0"
                                                     "31\0"
                                                     "95",
                                                     8));
  EXPECT_EQ(TimeText(none, newYearsEve), std::string("09\0"
                                                     "05pm",
                                                     7));
}

TEST(StatusBar, NamesTheFileDateTimeSizeAndLines) {
  ViewerWithFile on(NumberedLines(3));
  on.viewer.document.fileTime = {1995, 12, 31, 23, 59, 58};
  on.viewer.country = Country(1, '.', ':', 1);
  DrawScreen(on.viewer.display);
  // Converted to one byte per character, so that size() is also the number of screen columns.
  const std::string expected = "PASCAL: TEST.PAS │ 31.12.95 23:59 │ 24 Bytes │ 4 Zeilen │"_cp437.str();
  EXPECT_EQ(on.pc.RowText(0).substr(0, expected.size()), expected);
  EXPECT_EQ(on.pc.RowText(0).substr(expected.size(), 75 - expected.size()), std::string(75 - expected.size(), ' '));
  EXPECT_EQ(on.pc.RowText(0).substr(75), "100% ");
  for (int column = 0; column < 80; ++column)
    EXPECT_EQ(on.pc.Attr(column, 0), on.viewer.colours[ColourRole::StatusText]);
}

TEST(KeyBar, LayoutLabelsAndColours) {
  ViewerWithFile on("x");
  const std::string row = on.pc.RowText(24);
  // Labels are six wide, and that of key n starts at column 8 * (n - 1) + 1, so key 4 has 25 to
  // 30. Key 10 has two digits, which push its label to 74.
  EXPECT_EQ(row, "1Hilfe  2Sich   3Sichtb 4Groß   5Farben 6TabW 8 7Suchen 8ASCII  9       10Quit  "_cp437.str());
  const std::uint8_t number = on.viewer.colours[ColourRole::KeyNumber];
  const std::uint8_t label = on.viewer.colours[ColourRole::KeyLabel];
  EXPECT_EQ(on.pc.Attr(0, 24), number);
  EXPECT_EQ(on.pc.Attr(1, 24), label);
  EXPECT_EQ(on.pc.Attr(7, 24), number);  // the blank before "2"
  EXPECT_EQ(on.pc.Attr(8, 24), number);
  EXPECT_EQ(on.pc.Attr(71, 24), number);  // the blank before "10"
  EXPECT_EQ(on.pc.Attr(73, 24), number);
  EXPECT_EQ(on.pc.Attr(74, 24), label);
  EXPECT_EQ(on.pc.Attr(79, 24), label);

  on.viewer.settings = SettingsOf({2, 1, 0, 4});
  DrawKeyBar(on.viewer.display);
  const std::string changed = on.pc.RowText(24);
  EXPECT_EQ(changed.substr(25, 6), "Gr./Kl");
  EXPECT_EQ(changed.substr(41, 6), "TabW 4");
  EXPECT_EQ(changed.substr(57, 6), "ANSI  ");
}

TEST(DragZones, FollowTheScreenSize) {
  ViewerWithFile on25("x");
  // The second limit is twice the rounded-down third: 80 / 3 is 26, giving 52 and not 53. Likewise
  // 50 rows give 16 and 32.
  EXPECT_EQ(on25.viewer.dragZones.columnThird, 26);
  EXPECT_EQ(on25.viewer.dragZones.columnTwoThirds, 52);
  EXPECT_EQ(on25.viewer.dragZones.rowThird, 8);
  EXPECT_EQ(on25.viewer.dragZones.rowTwoThirds, 16);
  ViewerWithFile on50("x", 50);
  EXPECT_EQ(on50.viewer.dragZones.rowThird, 16);
  EXPECT_EQ(on50.viewer.dragZones.rowTwoThirds, 32);
}

// The percentage after the view is moved to a top line and drawn.
std::string PercentAt(ViewerWithFile& on, std::int16_t topLine) {
  on.viewer.viewport.topLine = topLine;
  RefreshText(on.viewer.display);
  ShowPercent(on.viewer.display);
  return on.pc.RowText(0).substr(75, 4);
}

TEST(Percent, TheLineEndsCountAsTheyAreAndTheEndIsAHundred) {
  // 100 lines of 7 characters; the first screen ends after line 23, one
  // page down after line 46 (with a byte per line end: 25% and 51% at the
  // top, 112% at the end, if each end counted two).
  const auto lines = [](const std::string& even, const std::string& odd, bool finalEnd) {
    std::string bytes;
    // The number stays within 10 to 99, so the text is always 7 characters long.
    for (int i = 0; i < 100; ++i) bytes += "zeile" + std::to_string(10 + i % 90) + (i % 2 == 0 ? even : odd);
    if (!finalEnd) bytes.resize(bytes.size() - odd.size());  // line 100 is odd
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* top;
    const char* pageDown;
  };
  // In the mixed file the first 23 lines are 12 of 9 bytes and 11 of 8, hence 196. The last case
  // has 207 and 414 of 898.
  const Case cases[] = {
      {"CR LF", lines("\r\n", "\r\n", true), " 23%", " 46%"},     // 207 and 414 of 900
      {"LF", lines("\n", "\n", true), " 23%", " 46%"},            // 184 and 368 of 800
      {"mixed", lines("\r\n", "\n", true), " 23%", " 46%"},       // 196 and 391 of 850
      {"no final LF", lines("\n", "\n", false), " 23%", " 46%"},  // 184 and 368 of 799
      {"no final CR LF", lines("\r\n", "\r\n", false), " 23%", " 46%"},
  };
  for (const Case& c : cases) {
    ViewerWithFile on(c.bytes);
    EXPECT_EQ(on.pc.RowText(0).substr(75, 4), c.top) << c.what;
    EXPECT_EQ(PercentAt(on, 23), c.pageDown) << c.what;
    EXPECT_EQ(PercentAt(on, 16380), "100%") << c.what;
  }
  // A small file: its last line and line end no longer pass the size.
  ViewerWithFile small(NumberedLines(24, "\n") + "x");
  EXPECT_EQ(PercentAt(small, 16380), "100%");
}

TEST(Percent, CrLfFilesShowWhatTheyAlwaysShowed) {
  const std::string line48(48, 'p');
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += line48 + "\r\n";
  ViewerWithFile crlf(lines);
  EXPECT_EQ(crlf.pc.RowText(0).substr(75, 4), " 23%");  // line 22 ends at 1150 of 5000
  EXPECT_EQ(PercentAt(crlf, 16380), "100%");

  std::string lf;
  // These lines take 49 bytes, 4900 in all; counting two bytes per line end would reach 5000, or
  // 102%.
  for (int i = 0; i < 100; ++i) lf += line48 + "\n";
  ViewerWithFile unix(lf);
  EXPECT_EQ(PercentAt(unix, 16380), "100%");
}

TEST(Percent, ATenLineFileShowsAHundredAndTheFieldClearsColumnEighty) {
  ViewerWithFile on(NumberedLines(10));
  // A leftover in the last column, which the four characters of the percentage don't reach: the
  // field must blank it and recolour it too.
  on.pc.SetCell(79, 0, 'X', 0x4F);
  ShowPercent(on.viewer.display);
  EXPECT_EQ(on.pc.RowText(0).substr(75), "100% ");
  EXPECT_EQ(on.pc.Attr(79, 0), on.viewer.colours[ColourRole::StatusText]);
}

}  // namespace
}  // namespace spiegel
