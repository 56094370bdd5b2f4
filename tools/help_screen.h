// The box that lists the keys.
#pragma once

namespace spiegel {

struct Viewer;

// Shows the key list until a key or a click, then redraws the text.
void HelpScreen(Viewer& viewer);

}  // namespace spiegel
