#include "tools/other_keys.h"

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "platform/key_codes.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::NumberedLines;
using testing::ViewerWithFile;

// Every line byte for byte at its column and row of the box's window, in
// code page 437 (the u-umlaut 81h, octal 201), in every character set: the box is the
// program's own text. The keys line up with the help box's, at column 8.
TEST(OtherKeys, EveryLineAtItsColumnAndRow) {
  struct Line {
    std::size_t column;
    std::size_t row;
    std::string_view text;
  };
  const Line lines[] = {
      {31, 2, " Weitere Tasten "},
      {6, 4, "BEWEGEN:                         BEFEHLE:                        "},
      {8, 5, "Gehe zu Zeile   ^G             Shift-F1  Diese Hilfe (o. F11) "},
      {8, 6, "Zur\201ck        ^Q P                 ^Q F  Suchen mit Optionen  "},
      {8, 7, "Dateianfang   ^Q R             Shift-F7  Weitersuchen (^Q F)  "},
      {8, 8, "Dateiende     ^Q C               Alt-F5  Farbschema wechseln  "},
      {8, 9, "Zeilenanfang ^Home             Shift-F6  Tabulatorweite senken"},
      {8, 10, "Zeilenende    ^End              1 bis 8  Tabulatorweite setzen"},
      {8, 11, "Rollen     Mausrad                   ^N  Zeilennummern        "},
      {8, 12, "                                     ^L  Bild neu aufbauen    "},
      {8, 13, "                                     ^Z  Anhalten, fg: weiter "},
      {8, 14, "                                     ^\\  Sofortiger Abbruch   "},
      {8, 15, "                                    Esc  Ende                 "},
      {22, 17, "^Home und ^End nur mit --no-limits"},
  };
  for (const CharSet charSet : {CharSet::Ascii, CharSet::Ansi, CharSet::Utf8}) {
    ViewerWithFile on(NumberedLines(40));
    on.viewer.settings.charSet = charSet;
    std::vector<std::string> rows;
    on.pc.Checkpoint([&] {
      for (int row = 0; row < 25; ++row) rows.push_back(on.pc.RowText(row));
    });
    on.pc.Key('x');
    OtherKeysScreen(on.viewer.display);
    // Box 74 x 20 on 25 rows, as the help box: window columns 2-76, rows 2-22.
    const std::size_t left = 2;
    const std::size_t top = 2;
    for (const Line& line : lines)
      EXPECT_EQ(rows[top + line.row - 1].substr(left + line.column - 1, line.text.size()), line.text)
          << "row " << line.row << ", character set " << static_cast<int>(charSet);
    for (const std::size_t row : {3u, 16u, 18u})
      EXPECT_EQ(rows[top + row - 1].substr(left + 4, 65), std::string(65, ' ')) << "row " << row;
  }
}

// Shift-F1, and F11, which the Linux console and rxvt send for it, open the
// box from the main loop; a key or a click closes it and does nothing else.
TEST(OtherKeys, ShiftF1OrF11OpensItAndAKeyOrAClickClosesItWithNoOtherEffect) {
  for (const std::uint8_t opener : {key::kShiftF1, key::kF11}) {
    for (const int way : {0, 1, 2}) {
      ViewerWithFile on(NumberedLines(40));
      const std::string status = on.pc.RowText(0);
      const std::int16_t tabWidth = on.viewer.settings.tabWidth;
      on.pc.SetCell(3, 24, '*', 0x4F);
      on.pc.ExtendedKey(opener);
      on.pc.SettledCheckpoint([&] { EXPECT_NE(on.pc.RowText(3).find(" Weitere Tasten "), std::string::npos); });
      if (way == 0) on.pc.Key('3');        // consumed, no tab width 3
      if (way == 1) on.pc.Key(key::kEsc);  // consumed, does not quit
      if (way == 2) {
        on.pc.Press(40, 12);
        on.pc.Release(40, 12);
      }
      on.pc.MouseMove(0, 12);  // lets the box's wait end before the look
      on.pc.Checkpoint([&] {
        EXPECT_EQ(on.viewer.viewport.topLine, 0);
        EXPECT_EQ(on.viewer.settings.tabWidth, tabWidth);
        EXPECT_EQ(on.pc.RowText(10).substr(0, 6), "line 9");  // the box is gone
        EXPECT_EQ(on.pc.Char(3, 24), '*');                    // the key bar is not redrawn
        EXPECT_EQ(on.pc.RowText(0), status);
      });
      on.pc.Key(key::kEsc);
      MainLoop(on.viewer);
      EXPECT_TRUE(on.pc.ScriptDone()) << int{opener} << " " << way;
    }
  }
}

}  // namespace
}  // namespace spiegel
