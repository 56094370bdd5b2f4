// The one-line input field of the dialogs: edits a text in place at the
// cursor, with the keyboard and the mouse.
#pragma once

#include <cstdint>
#include <string>

namespace spiegel {

struct ConsoleContext;

// Edits text in a field of n cells that starts at the cursor, inside the
// dialog's box, until Enter (true) or Esc, F10 or a click released outside
// the box (false). The edits are kept either way; the text never grows past
// n characters. The first key of the call, if printable, replaces the text.
bool EditLine(const ConsoleContext& io, std::string& text, std::uint16_t n);

}  // namespace spiegel
