// What the search leaves for the renderer: the text sought and the match it
// marks. The search fills it; the display only reads it.
#pragma once

#include <cstdint>
#include <string>

namespace spiegel {

struct SearchState {
  std::string searchText;  // at most 60 characters, as typed
  std::uint8_t highlight = 0;
  std::int64_t matchColumn = 0;  // 1-based; 0 when nothing was found
  std::int64_t matchLine = 0;
};

}  // namespace spiegel
