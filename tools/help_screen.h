// The box that lists the keys.
#pragma once

#include <span>
#include <string_view>

namespace spiegel {

struct DisplayContext;

// Shows the key list until a key or a click, then redraws the text.
void HelpScreen(const DisplayContext& display);

// Shows the lines centred one a row in the help box until a key or a
// click, then redraws the text: the frame of every list of keys.
void ShowKeyBox(const DisplayContext& display, std::span<const std::string_view> lines);

}  // namespace spiegel
