// What the setting commands, the configuration file and the colour dialog
// work on: the settings and colours they change, the colour dialog's last
// category, and the display that shows the change.
#pragma once

#include <cstdint>

#include "console/colour_table.h"
#include "display/display_context.h"
#include "display/view_settings.h"

namespace spiegel {

// A set of references, like DisplayContext: the viewer holds the state.
struct SettingsContext {
  ViewSettings& settings;
  ColourTable& colours;
  std::int16_t& colourCategoryRow;
  const DisplayContext& display;
};

}  // namespace spiegel
