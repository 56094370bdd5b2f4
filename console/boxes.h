// The cell screen's dialog pieces: the framed, shadowed box, the centred
// line and the error box with its wait for a key or a click.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace spiegel {

struct ConsoleContext;

// The widest box whose frame and shadow fit on the 80-column screen.
inline constexpr std::size_t kWidestBox = 76;

// A text longer than room keeps its start and its end around "...", so a
// long file name still shows which file it is; a shorter one is unchanged.
std::string FitText(std::string_view text, std::size_t room);

// Draws a box of width a and height b centred on the screen, makes it the
// text window and leaves the cursor on its top frame row.
void OpenBox(const ConsoleContext& io, std::int16_t a, std::int16_t b);
void RestoreWindow(const ConsoleContext& io);
// Gives the cell and the one to its right the shadow colour.
void ShadeCells(const ConsoleContext& io, std::int16_t column, std::int16_t row);
void CentreLine(const ConsoleContext& io, std::string_view text);
void ShowError(const ConsoleContext& io, std::string_view first, std::string_view second);
void WaitKeyOrClick(const ConsoleContext& io);

}  // namespace spiegel
