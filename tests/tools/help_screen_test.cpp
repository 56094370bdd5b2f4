#include "tools/help_screen.h"

#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "platform/key_codes.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::NumberedLines;
using testing::ViewerWithFile;

// Every line byte for byte at its column and row, in code page 437 (the
// arrows are 1Bh, 1Ah, 18h and 19h, the a-umlaut 84h), whatever character set
// the text is shown in: the box is the program's own text.
TEST(HelpScreen, EveryLineAtItsColumnAndRow) {
  struct Line {
    std::size_t column;
    std::size_t row;
    std::string_view text;
  };
  const Line lines[] = {
      {35, 2, " Hilfe "},
      {22, 3, "Der Quelltext-Spiegel, Version 1.5"},
      {6, 6, "BEWEGEN:                         FUNKTIONSTASTEN:                "},
      {8, 7, "Spalte links    ^S  o. \x1B             F1  Hilfe                "},
      {8, 8, "Spalte rechts   ^D  o. \x1A             F2  Konfiguration sichern"},
      {8, 9, "Zeile oben      ^E  o. \x18             F3  Steuerzeichen sichtb."},
      {8, 10, "Zeile unten     ^X  o. \x19             F4  Schreibweise \x84ndern  "},
      {8, 11, "Seite oben      ^R  o. PgUp          F5  Syntaxfarben \x84ndern  "},
      {8, 12, "Seite unten     ^C  o. PgDn    Shift-F5  Hintergrundfarbe     "},
      {8, 13, "Dateianfang   Home  o.^PgUp          F6  Tabulatorweite \x84ndern"},
      {8, 14, "Dateiende      End  o.^PgDn          F7  Suchen               "},
      {8, 15, "Schnell links         ^\x1B       Shift-F7  Weitersuchen         "},
      {8, 16, "Schnell rechts        ^\x1A             F8  ASCII/ANSI Modus     "},
      {8, 17, "                                    F10  Ende                "},
  };
  for (const CharSet charSet : {CharSet::Ascii, CharSet::Ansi, CharSet::Utf8}) {
    ViewerWithFile on(NumberedLines(40));
    on.viewer.settings.charSet = charSet;
    std::vector<std::string> rows;
    on.pc.Checkpoint([&] {
      for (int row = 0; row < 25; ++row) rows.push_back(on.pc.RowText(row));
    });
    on.pc.Key('x');
    HelpScreen(on.viewer.display);
    // Box 74 x 20 on 25 rows: window columns 2-76, rows 2-22.
    const std::size_t left = 2;
    const std::size_t top = 2;
    for (const Line& line : lines)
      EXPECT_EQ(rows[top + line.row - 1].substr(left + line.column - 1, line.text.size()), line.text)
          << "row " << line.row << ", character set " << static_cast<int>(charSet);
    // The notice (36 characters) centred: window column (74 - 36) / 2 + 2.
    EXPECT_EQ(rows[top + 4 - 1].find_first_not_of(' ', left + 4), left + 21 - 1);
    EXPECT_EQ(rows[top + 5 - 1].substr(left + 4, 65), std::string(65, ' '));
    EXPECT_EQ(rows[top + 18 - 1].substr(left + 4, 65), std::string(65, ' '));
  }
}

TEST(HelpScreen, AnyKeyOrClickClosesItWithNoOtherEffect) {
  for (const int way : {0, 1, 2}) {
    ViewerWithFile on(NumberedLines(40));
    const std::string status = on.pc.RowText(0);
    on.pc.SetCell(3, 24, '*', 0x4F);
    on.pc.ExtendedKey(key::kF1);
    if (way == 0) on.pc.ExtendedKey(key::kDown);  // consumed, does not move
    if (way == 1) on.pc.Key(key::kEsc);           // consumed, does not quit
    if (way == 2) {
      on.pc.Press(40, 12);
      on.pc.Release(40, 12);
    }
    on.pc.MouseMove(0, 12);  // lets the help box's wait end before the look
    on.pc.Checkpoint([&] {
      EXPECT_EQ(on.viewer.viewport.topLine, 0);
      EXPECT_EQ(on.pc.RowText(10).substr(0, 6), "line 9");  // the box is gone
      EXPECT_EQ(on.pc.Char(3, 24), '*');                    // the key bar is not redrawn
      EXPECT_EQ(on.pc.RowText(0), status);
    });
    on.pc.Key(key::kEsc);
    MainLoop(on.viewer);
    EXPECT_TRUE(on.pc.ScriptDone()) << way;
  }
}

}  // namespace
}  // namespace spiegel
