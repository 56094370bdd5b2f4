// Searching the file for a text without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spiegel {

struct Viewer;

struct SearchState {
  std::string searchText;  // at most 60 characters, as typed
  std::uint8_t highlight = 0;
  std::int16_t matchColumn = 0;  // 1-based; 0 when nothing was found
  std::int16_t matchLine = 0;
};

// Upper-cases a code page 437 text: a-z and the lower-case letters that
// have a capital in the code page.
std::string UpperCase437(std::string_view text);

// The 1-based position of the first place where the text, upper-cased,
// holds the already upper-cased pattern; 0 when there is none.
int FindUpperCase437(std::string_view text, std::string_view upperPattern);

// Asks for a text in a box and searches for it.
void SearchDialog(Viewer& viewer);
// Finds the next line below the top line that holds the search text and
// shows it highlighted on the top line; reports a miss.
void SearchNext(Viewer& viewer);

}  // namespace spiegel
