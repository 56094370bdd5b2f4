// Which lines and columns of the file are on screen, and the refresh that
// puts them there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace spiegel {

struct DisplayContext;

struct Viewport {
  std::int16_t topLine = 0;
  std::int16_t columnOffset = 0;  // bytes of a rendered line, two per cell
  std::int16_t drawnTopLine = 0;
  std::int16_t drawnColumnOffset = 0;
};

// No clamped offset has this value: setting drawnColumnOffset to it makes
// the next refresh redraw every row.
inline constexpr std::int16_t kForceRedraw = 0x7FFF;

// Clamps the viewport, draws the text rows (scrolling for a one-line move)
// and records what was drawn.
void RefreshText(const DisplayContext& display);
// Copies whole cells to the row starting at the video-memory offset and
// blanks the rest of the row in the Blank colour.
void PutRowCells(const DisplayContext& display, std::size_t rowOffset, std::span<const std::uint8_t> slice);
// Waits for the start of the next vertical retrace on a VGA.
void WaitRetrace(const DisplayContext& display);

}  // namespace spiegel
