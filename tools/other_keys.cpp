#include "tools/other_keys.h"

#include <string_view>

#include "console/boxes.h"
#include "console/colour_table.h"
#include "console/text_console.h"
#include "display/display_context.h"
#include "display/viewport.h"
#include "platform/cp437.h"

namespace spiegel {

using platform::operator""_cp437;

namespace {

// The help box's two columns, the keys aligned as there: movements on the
// left, commands on the right. The left column's free rows are kept for the
// movements still to come.
constexpr auto kHeading = "BEWEGEN:                         BEFEHLE:                        "_cp437;
constexpr auto kKeys1 = "Gehe zu Zeile   ^G             Shift-F1  Diese Hilfe (o. F11) "_cp437;
constexpr auto kKeys2 = "Zurück        ^Q P                 ^Q F  Suchen mit Optionen  "_cp437;
constexpr auto kKeys3 = "Dateianfang   ^Q R             Shift-F7  Weitersuchen (^Q F)  "_cp437;
constexpr auto kKeys4 = "Dateiende     ^Q C               Alt-F5  Farbschema wechseln  "_cp437;
constexpr auto kKeys5 = "Zeilenanfang ^Home             Shift-F6  Tabulatorweite senken"_cp437;
constexpr auto kKeys6 = "Zeilenende    ^End              1 bis 8  Tabulatorweite setzen"_cp437;
constexpr auto kKeys7 = "Rollen     Mausrad                   ^N  Zeilennummern        "_cp437;
constexpr auto kKeys8 = "                                     ^L  Bild neu aufbauen    "_cp437;
constexpr auto kKeys9 = "                                     ^Z  Anhalten, fg: weiter "_cp437;
constexpr auto kKeys10 = "                                     ^\\  Sofortiger Abbruch   "_cp437;
constexpr auto kKeys11 = "                                    Esc  Ende                 "_cp437;
constexpr auto kNoLimitsNote = "^Home und ^End nur mit --no-limits"_cp437;

}  // namespace

void OtherKeysScreen(const DisplayContext& display) {
  const ConsoleContext& io = display.io;
  io.console.attribute = io.colours[ColourRole::BoxText];
  OpenBox(io, 74, 20);
  CentreLine(io, " Weitere Tasten ");
  CentreLine(io, "");
  for (const std::string_view line :
       {std::string_view(kHeading), std::string_view(kKeys1), std::string_view(kKeys2), std::string_view(kKeys3),
        std::string_view(kKeys4), std::string_view(kKeys5), std::string_view(kKeys6), std::string_view(kKeys7),
        std::string_view(kKeys8), std::string_view(kKeys9), std::string_view(kKeys10), std::string_view(kKeys11)})
    CentreLine(io, line);
  CentreLine(io, "");
  CentreLine(io, kNoLimitsNote);
  WaitKeyOrClick(io);
  RestoreWindow(io);
  RefreshText(display);
}

}  // namespace spiegel
