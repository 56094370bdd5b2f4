// What the search leaves for the renderer: the text sought and the mark it
// shows, a match or the place a jump landed on. The search and the jumps
// fill it; the display only reads it.
#pragma once

#include <cstdint>
#include <string>

namespace spiegel {

struct SearchState {
  std::string searchText;  // at most 60 characters, as typed
  std::uint8_t highlight = 0;
  std::int64_t matchColumn = 0;  // 1-based; 0 when nothing was found
  std::int64_t matchLine = 0;
  // The marked characters from matchColumn on: the text's length for a
  // plain search, the match's for an expression, the rest of the line for
  // a jump to a line.
  std::int64_t matchLength = 0;
  // The mark is a search's match, which a repeat goes on from; a jump's
  // mark is none.
  bool markedBySearch = false;
};

}  // namespace spiegel
