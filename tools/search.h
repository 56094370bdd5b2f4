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

}  // namespace spiegel
