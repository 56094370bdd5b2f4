// What a host program sends when it hands a file to the viewer. The values
// are shared with the host programs; see the README.
#pragma once

#include <string_view>

namespace spiegel {

// Second argument of the three-argument form: a word of five letters.
inline constexpr std::string_view kHandOffWord = "EXTRN";
// Third argument of the three-argument form: one character.
inline constexpr std::string_view kHandOffToken = "*";
// The fourth string of a hand-off block in the host's memory.
inline constexpr std::string_view kHandOffMarker = "QSP";

}  // namespace spiegel
