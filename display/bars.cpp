/*
 * Draws the rows above and below the text, and the whole screen in a fixed order: status bar, key
 * bar, text, percentage. DrawScreen then derives the drag thresholds from the window's size.
 * ShowPercent also works alone, as it rewrites just the end of the top row. The drawing functions
 * share the console's attribute and cursor and leave them changed, so each sets its own before it
 * writes.
 */
#include "display/bars.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "console/colour_table.h"
#include "console/mouse_services.h"
#include "display/display_context.h"
#include "display/view_settings.h"
#include "display/viewport.h"
#include "platform/cp437.h"

namespace spiegel {

using platform::operator""_cp437;

namespace {

constexpr auto kUpperCaseName = "Groß  "_cp437;
// Each name fills six cells, so a change of setting does not shift the keys to its right.
constexpr std::array<std::string_view, 4> kCaseStyleNames = {kUpperCaseName, "Klein ", "Gr./Kl", "Orig. "};
constexpr auto kBar = "│"_cp437;
constexpr std::array<std::string_view, 3> kCharSetNames = {"ASCII ", "ANSI  ", "UTF-8 "};

// Positions (1..8) of year, month and day tens and units, by date order.
struct DateDigits {
  int year;
  int month;
  int day;
};
// Order 1 puts the day at 1, the month at 4 and the year at 7: 5 March 2024 with "." as separator
// reads 05.03.24.
constexpr std::array<DateDigits, 3> kDateDigitTable = {{{7, 1, 4}, {7, 4, 1}, {1, 4, 7}}};

// The position is 1-based and the value must lie in 0..99, or the tens character is no digit;
// callers reduce it modulo 100 first.
void PutTwoDigits(std::string& text, int position, int value) {
  text[static_cast<std::size_t>(position - 1)] = static_cast<char>('0' + value / 10);
  text[static_cast<std::size_t>(position)] = static_cast<char>('0' + value % 10);
}

std::string TwoDigits(int value) {
  std::string text = "00";
  PutTwoDigits(text, 1, value % 100);
  return text;
}

std::string LabelOf(const DisplayContext& display, int key) {
  switch (key) {
    case 1:
      return "Hilfe ";
    case 2:
      return "Sich  ";
    case 3:
      return "Sichtb";
    case 4:
      // The mask keeps the index within the four names whatever the setting holds; 5, for example,
      // selects entry 1.
      return std::string(kCaseStyleNames[static_cast<std::size_t>(display.settings.caseStyle) & 3]);
    case 5:
      return "Farben";
    case 6: {
      const int width = display.settings.tabWidth;
      // A one-digit width gets a space, as in "TabW 8", to keep the label at six cells.
      return std::string("TabW") + (width < 10 ? " " : "") + std::to_string(width);
    }
    case 7:
      return "Suchen";
    case 8:
      return std::string(kCharSetNames[static_cast<std::size_t>(display.settings.charSet) % kCharSetNames.size()]);
    case 9:
      return "      ";
    default:
      return "Quit";
  }
}

// File name, date, time, size and line count; the percentage follows. A
// text longer than the row (large counts) ends at the row's end instead of
// running on into the text rows.
void WriteStatusBar(const DisplayContext& display) {
  TextConsole& console = display.io.console;
  const std::string bar(kBar);
  const std::string text = "PASCAL: " + display.document.displayName + " " + bar + " " +
                           DateText(display.io.country, display.document.fileTime) + " " +
                           TimeText(display.io.country, display.document.fileTime) + " " + bar + " " +
                           std::to_string(display.document.fileSize) + " Bytes " + bar + " " +
                           std::to_string(display.lines.Count()) + " Zeilen " + bar;
  const std::size_t width = console.window.right - console.window.left + 1u;
  console.Write(std::string_view(text).substr(0, width));
  // A text that fills the row has already wrapped the cursor to the next one, where clearing would
  // wipe the text there.
  if (text.size() < width) console.ClearToEndOfLine();
}

}  // namespace

std::string DateText(const CountryFormat& country, const FileDateTime& time) {
  std::string text(8, ' ');
  text[2] = text[5] = country.dateSep();
  // Only orders 0 to 2 exist; anything else is shown month first.
  const DateDigits& at = kDateDigitTable[country.dateOrder() <= 2 ? country.dateOrder() : 0];
  PutTwoDigits(text, at.year, time.year % 100);
  PutTwoDigits(text, at.month, time.month % 100);
  PutTwoDigits(text, at.day, time.day % 100);
  return text;
}

std::string TimeText(const CountryFormat& country, const FileDateTime& time) {
  int hour = time.hour;
  const std::string minute = TwoDigits(time.minute);
  // Bit 0 set means the 24-hour form, which has no suffix.
  if (country.timeFormat() & 1) return TwoDigits(hour) + country.timeSep() + minute;
  const char* suffix = "am";
  if (hour >= 12) {
    hour -= 12;
    suffix = "pm";
  }
  // Coming after the subtraction, this serves noon and midnight alike: 12:30 gives 12:30pm, 0:30
  // gives 12:30am, and 13:05 gives 01:05pm.
  if (hour == 0) hour = 12;
  return TwoDigits(hour) + country.timeSep() + minute + suffix;
}

void DrawScreen(const DisplayContext& display) {
  TextConsole& console = display.io.console;
  console.attribute = display.io.colours[ColourRole::StatusText];
  console.SetCursor(1, 1);
  {
    const PointerHidden hidden(display.io);
    WriteStatusBar(display);
  }
  DrawKeyBar(display);
  RefreshText(display);
  ShowPercent(display);
  // These are the last 0-based column and row, not sizes. 79 and 24 give column thresholds 26 and
  // 52 and row thresholds 8 and 16.
  const std::uint16_t w = console.window.right;
  const std::uint16_t h = console.window.bottom;
  display.dragZones = DragZones{static_cast<std::uint16_t>(w / 3), static_cast<std::uint16_t>(w * 2 / 3),
                                static_cast<std::uint16_t>(h / 3), static_cast<std::uint16_t>(h * 2 / 3)};
}

void ShowPercent(const DisplayContext& display) {
  TextConsole& console = display.io.console;
  const PointerHidden hidden(display.io);
  console.attribute = display.io.colours[ColourRole::StatusText];
  // On an 80-column row four characters from here end in column 79, so the cursor does not wrap
  // and the closing clear blanks column 80.
  console.SetCursor(76, 1);
  const int h = console.window.bottom;
  std::int64_t value = 100;
  // The two bars leave h - 1 text rows, 23 when h is 24; a file that fits in them shows 100.
  if (display.lines.Count() > h - 1) {
    // The last visible line. With topLine 0 and h 24 it is item 22, the 23rd line. The index
    // exists only while topLine is at most Count() - h + 1.
    const std::int64_t end = display.lines.Item(display.viewport.topLine + h - 2).endOffset;
    // A file whose size reads 0 (a pipe) is measured by what was loaded.
    const std::int64_t size = display.document.fileSize > 0
                                  ? display.document.fileSize
                                  : std::max<std::int64_t>(display.lines.Item(display.lines.Count() - 1).endOffset, 1);
    value = end * 100 / size;
  }
  // Four cells hold the field; a file that grew while loading must not
  // spill the figure into the text rows.
  console.WriteInt(std::min<std::int64_t>(value, 999), 3);
  console.Write("%");
  console.ClearToEndOfLine();
}

void DrawKeyBar(const DisplayContext& display) {
  TextConsole& console = display.io.console;
  const PointerHidden hidden(display.io);
  console.SetCursor(1, console.window.bottom + 1);
  // With a tab width below 100 the ten keys take 78 cells: 7 for the first, 8 for each of the next
  // eight, and 7 for the last. On 80 columns that stays clear of the right edge, where a wrap on
  // the bottom row would scroll the screen.
  for (int key = 1; key <= 10; ++key) {
    console.attribute = display.io.colours[ColourRole::KeyNumber];
    if (key > 1) console.Write(" ");
    console.WriteInt(key);
    console.attribute = display.io.colours[ColourRole::KeyLabel];
    console.Write(LabelOf(display, key));
  }
  console.ClearToEndOfLine();
}

}  // namespace spiegel
