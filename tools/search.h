// Searching the file for a text without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/search_state.h"
#include "platform/cp437.h"

namespace spiegel {

struct DisplayContext;

using platform::UpperCase437;

// The 1-based position of the first place where the text, upper-cased,
// holds the already upper-cased pattern; 0 when there is none.
std::int64_t FindUpperCase437(std::string_view text, std::string_view upperPattern);

// Which command searches: F7 anew from the view, Shift-F7 on from the match
// it shows.
enum class SearchCommand : std::uint8_t { Search, SearchAgain };

// Asks for a text in a box and searches for it.
void SearchDialog(const DisplayContext& display, SearchState& search);
// Finds the next line below the top line that holds the search text and
// shows it highlighted on the top line; reports a miss. Searching again
// while the match is still shown starts below the match, which the last
// screenful can show below the top line.
void SearchNext(const DisplayContext& display, SearchState& search, SearchCommand command);

}  // namespace spiegel
