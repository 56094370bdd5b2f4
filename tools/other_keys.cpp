/*
 * Supplies the rows of a second key list and leaves the box, the waiting and the redraw to
 * ShowKeyBox, which the help box uses too.
 */
#include "tools/other_keys.h"

#include <string_view>

#include "platform/cp437.h"
#include "tools/help_screen.h"

namespace spiegel {

using platform::operator""_cp437;

namespace {

constexpr std::string_view kTitle = " Weitere Tasten ";

// The help box's two columns, the keys aligned as there: movements on the
// left, commands on the right.
constexpr auto kHeading = "BEWEGEN:                         BEFEHLE:                        "_cp437;
// The key rows share one width of 62 characters, trailing blanks included, because they are
// centred singly and their columns would otherwise not line up.
constexpr auto kKeys1 = "Gehe zu Zeile   ^G             Shift-F1  Diese Hilfe (o. F11) "_cp437;
constexpr auto kKeys2 = "Zurück        ^Q P                 ^Q F  Suchen mit Optionen  "_cp437;
constexpr auto kKeys3 = "Dateianfang   ^Q R             Shift-F7  Weitersuchen (^Q F)  "_cp437;
constexpr auto kKeys4 = "Dateiende     ^Q C               Alt-F5  Farbschema wechseln  "_cp437;
constexpr auto kKeys5 = "Zeilenanfang ^Home             Shift-F6  Tabulatorweite senken"_cp437;
constexpr auto kKeys6 = "Zeilenende    ^End              1 bis 8  Tabulatorweite setzen"_cp437;
constexpr auto kKeys7 = "Rollen     Mausrad                   ^N  Zeilennummern        "_cp437;
constexpr auto kKeys8 = "Übersicht       ^O                   ^L  Bild neu aufbauen    "_cp437;
constexpr auto kKeys9 = "Dateien         ^F                   ^Z  Anhalten, fg: weiter "_cp437;
// The doubled backslash is one character on screen, so this row has to look one longer in the
// source than its neighbours.
constexpr auto kKeys10 = "                                     ^\\  Sofortiger Abbruch   "_cp437;
constexpr auto kKeys11 = "                                    Esc  Ende                 "_cp437;
constexpr auto kNoLimitsNote = "^Home und ^End nur mit --no-limits"_cp437;

}  // namespace

void OtherKeysScreen(const DisplayContext& display) {
  // The empty entries take a row each; with them the list has 16 lines, as many as the help box,
  // whose fixed size it shares.
  const std::string_view lines[] = {kTitle, "",     kHeading, kKeys1, kKeys2,  kKeys3,  kKeys4, kKeys5,
                                    kKeys6, kKeys7, kKeys8,   kKeys9, kKeys10, kKeys11, "",     kNoLimitsNote};
  ShowKeyBox(display, lines);
}

}  // namespace spiegel
