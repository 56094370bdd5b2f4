// The box that lists the keys the help box leaves out.
#pragma once

namespace spiegel {

struct DisplayContext;

// Shows the other keys until a key or a click, then redraws the text.
void OtherKeysScreen(const DisplayContext& display);

}  // namespace spiegel
