// The selection list of the dialogs: a highlight bar over rows the caller
// has already written, moved with the cursor keys or the mouse. It never
// writes characters, it only recolours rows.
#pragma once

#include <cstdint>

namespace spiegel {

struct ConsoleContext;

// Gives count cells from window position (column, row) the attribute, by the
// 80-column rule of the cell screen: a run is not clipped at the window or
// the screen row. Nothing is written outside video memory.
void SetRowAttr(const ConsoleContext& io, std::int16_t column, std::int16_t row, std::int16_t count,
                std::uint8_t attribute);

// Lets the user choose one of count rows of w cells, the first starting at
// the cursor. index names the row under the bar, on entry and on return;
// true when a row was chosen (Enter, or a click released on a row).
bool PickFromList(const ConsoleContext& io, std::int16_t& index, std::int16_t w, std::int16_t count);

}  // namespace spiegel
