// The program's version, the one place the usage, the help and --version
// take it from.
#pragma once

#include <string_view>

namespace spiegel {

inline constexpr std::string_view kVersion = "1.5";

}  // namespace spiegel
