// The box that lists the keys.
#pragma once

namespace spiegel {

struct DisplayContext;

// Shows the key list until a key or a click, then redraws the text.
void HelpScreen(const DisplayContext& display);

}  // namespace spiegel
