// Choosing the colour of each syntax category from sixteen named colours.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace spiegel {

struct SettingsContext;

// A name in a list and the value it stands for.
struct NamedEntry {
  std::string_view name;
  std::int16_t value;
};

// Runs the category list, and for each chosen category the colour list,
// until the category list is cancelled.
void ColourDialog(const SettingsContext& context);

}  // namespace spiegel
