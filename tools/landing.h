// Where a search's match or a jump puts the view: its line on top, the
// marked characters in view, and the mark shown until the view moves.
#pragma once

#include <cstdint>

#include "display/search_state.h"

namespace spiegel {

struct DisplayContext;

struct Landing {
  std::int64_t line = 0;    // 0-based; becomes the top line
  std::int64_t column = 1;  // 1-based first marked character
  std::int64_t length = 0;  // marked characters; 0 marks nothing
  // The last column that must be in view: the match's end for a search,
  // the column asked for by a jump to a line.
  std::int64_t reach = 0;
  bool bySearch = false;  // a repeated search goes on from a search's mark
};

// Moves the view as a search's match does and draws it with the mark: the
// view scrolls sideways only when `reach` lies right of the text columns,
// the refresh keeps the last screenful full.
void Land(const DisplayContext& display, SearchState& search, const Landing& landing);

}  // namespace spiegel
