// Going to a line, or to a line and a column, as compilers and grep name
// them: "1234", "1234,5", "1234:5", "(1234,5)".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "display/search_state.h"

namespace spiegel {

struct DisplayContext;

// A place as the user names it, both counted from 1; column 0 when none
// was given.
struct LinePosition {
  std::int64_t line = 1;
  std::int64_t column = 0;
  bool operator==(const LinePosition&) const = default;
};

// Reads N, "N,M", "N:M" or "(N,M)" (also "(N)"), blanks allowed around the
// numbers; nothing for any other text, a 0 or a sign. A number too large
// to hold is the largest.
std::optional<LinePosition> ParseLinePosition(std::string_view text);

// Asks for a line, or a line and a column, in a box that offers the top
// line's number, and goes there; an entry it cannot read gets a message and
// leaves the view.
void GoToLineDialog(const DisplayContext& display, SearchState& search);

// Puts the line on top as a match lands, marked from the column (or its
// first character that is not a blank) to the end of its text. A line past
// the last means the last, a column past the end of the text its end. The
// mark is no search's match.
void GoToPosition(const DisplayContext& display, SearchState& search, LinePosition position);

}  // namespace spiegel
