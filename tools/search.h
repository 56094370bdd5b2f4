// Searching the file for a text: F7 without regard to case, Ctrl-Q F with
// options (backwards, whole words, exact case, a regular expression, the
// whole text), and Shift-F7 again as the box last accepted asked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/search_state.h"
#include "platform/cp437.h"
#include "tools/search_pattern.h"

namespace spiegel {

struct DisplayContext;

using platform::UpperCase437;

// The 1-based position of the first place where the text, upper-cased,
// holds the already upper-cased pattern; 0 when there is none.
std::int64_t FindUpperCase437(std::string_view text, std::string_view upperPattern);

// Which command searches: F7 anew from the view, Shift-F7 on from the match
// it shows.
enum class SearchCommand : std::uint8_t { Search, SearchAgain };

// What the box last accepted asked for, which Shift-F7 repeats: F7's
// search, or the search with these options.
struct LastSearch {
  bool withOptions = false;
  SearchOptions options;
  std::string optionsText;  // the letters as typed, offered by the next box
};

// F7: asks for a text in a box and searches for it.
void SearchDialog(const DisplayContext& display, SearchState& search, LastSearch& last);
// Ctrl-Q F: asks for a text and the options, and searches.
void SearchWithOptionsDialog(const DisplayContext& display, SearchState& search, LastSearch& last);
// Shift-F7: the last accepted search once more, from its match.
void SearchAgain(const DisplayContext& display, SearchState& search, const LastSearch& last);

// Finds the next line below the top line that holds the search text and
// shows it highlighted on the top line; reports a miss. Searching again
// while the match is still shown starts below the match, which the last
// screenful can show below the top line.
void SearchNext(const DisplayContext& display, SearchState& search, SearchCommand command);
// The search with options: from the view (the line below the top line, or
// above it backwards), from the whole text's first or last line (G, never
// when searching again), or on from the match shown: when searching again
// the next occurrence from its second character on, and backwards always
// the one before it.
void SearchWithOptions(const DisplayContext& display, SearchState& search, const SearchOptions& options,
                       SearchCommand command);

}  // namespace spiegel
