/*
 * Puts the key list together and shows it in a box over the text view. HelpScreen only assembles
 * the rows, one of them carrying the program version, and hands them to ShowKeyBox. That routine
 * knows nothing of their content, so other key lists can use it too, and it returns only after the
 * text has been redrawn.
 */
#include "tools/help_screen.h"

#include <string>
#include <string_view>

#include "console/boxes.h"
#include "console/colour_table.h"
#include "console/text_console.h"
#include "display/display_context.h"
#include "display/viewport.h"
#include "platform/cp437.h"
#include "version.h"

namespace spiegel {

using platform::operator""_cp437;

namespace {

constexpr std::string_view kTitle = " Hilfe ";
constexpr auto kNotice = "ein Betrachter für Pascal-Quelltexte"_cp437;
constexpr auto kHeading = "BEWEGEN:                         FUNKTIONSTASTEN:                "_cp437;
// Each row is centred on its own, so the key rows are all padded to 62 characters; one of another
// width would shift against its neighbours.
constexpr auto kKeys1 = "Spalte links    ^S  o. ←             F1  Hilfe                "_cp437;
constexpr auto kKeys2 = "Spalte rechts   ^D  o. →             F2  Konfiguration sichern"_cp437;
constexpr auto kKeys3 = "Zeile oben      ^E  o. ↑             F3  Steuerzeichen sichtb."_cp437;
constexpr auto kKeys4 = "Zeile unten     ^X  o. ↓             F4  Schreibweise ändern  "_cp437;
constexpr auto kKeys5 = "Seite oben      ^R  o. PgUp          F5  Syntaxfarben ändern  "_cp437;
constexpr auto kKeys6 = "Seite unten     ^C  o. PgDn    Shift-F5  Hintergrundfarbe     "_cp437;
constexpr auto kKeys7 = "Dateianfang   Home  o.^PgUp          F6  Tabulatorweite ändern"_cp437;
constexpr auto kKeys8 = "Dateiende      End  o.^PgDn          F7  Suchen               "_cp437;
constexpr auto kKeys9 = "Schnell links         ^←       Shift-F7  Weitersuchen         "_cp437;
constexpr auto kKeys10 = "Schnell rechts        ^→             F8  ASCII/ANSI Modus     "_cp437;
constexpr auto kKeys11 = "                                    F10  Ende                "_cp437;

}  // namespace

void HelpScreen(const DisplayContext& display) {
  // The row list holds only a view of this string, so it must live until ShowKeyBox returns.
  const std::string version = std::string("Der Quelltext-Spiegel, Version ").append(kVersion);
  const std::string_view lines[] = {kTitle, version, kNotice, "",     kHeading, kKeys1, kKeys2,  kKeys3,
                                    kKeys4, kKeys5,  kKeys6,  kKeys7, kKeys8,   kKeys9, kKeys10, kKeys11};
  ShowKeyBox(display, lines);
}

void ShowKeyBox(const DisplayContext& display, std::span<const std::string_view> lines) {
  const ConsoleContext& io = display.io;
  io.console.attribute = io.colours[ColourRole::BoxText];
  // The size is fixed and not derived from the lines; a longer list or a wider row has to be
  // checked against it.
  OpenBox(io, 74, 20);
  for (const std::string_view line : lines) CentreLine(io, line);
  WaitKeyOrClick(io);
  RestoreWindow(io);
  RefreshText(display);
}

}  // namespace spiegel
