// Which lines and columns of the file are on screen, and the refresh that
// puts them there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace spiegel {

struct DisplayContext;

// Held wider than the 16 bits of a DOS program, for a file loaded without
// limits; its clamps keep the values of a limited file where they were.
struct Viewport {
  std::int64_t topLine = 0;
  std::int64_t columnOffset = 0;  // bytes of a rendered line, two per cell
  std::int64_t drawnTopLine = 0;
  std::int64_t drawnColumnOffset = 0;
  // The gutter's cells on the rows drawn: a scroll keeps rows only while
  // they have the width of the gutter to come.
  int drawnGutter = 0;
};

// No clamped offset has this value (they are even): setting
// drawnColumnOffset to it makes the next refresh redraw every row.
inline constexpr std::int64_t kForceRedraw = 0x7FFF;

// The cells of the line-number gutter left of the text: as many as the
// status bar's line count has digits, and a blank; none while it is hidden.
int GutterWidth(const DisplayContext& display);
// The cells of a row that show text: the screen's width less the gutter.
int TextColumns(const DisplayContext& display);

// Without limits: the furthest column offset, where the longest line of the
// file ends one cell left of the right edge (never nearer than a limited
// line's cell 128 at the edge).
std::int64_t MostColumnOffset(const DisplayContext& display);
// The column offset that brings the end of the longest line on the text
// rows to the same place, or column 1 when every one fits.
std::int64_t LineEndsOffset(const DisplayContext& display);
// The viewport with its top line and column offset in range, as every
// refresh brings them first: the last page stays full, and no offset lies
// past the rightmost cell that can come into view.
Viewport Clamped(const DisplayContext& display, Viewport view);
// Clamps the viewport, draws the text rows (scrolling for a one-line move)
// and records what was drawn.
void RefreshText(const DisplayContext& display);
// Copies whole cells to the row starting at the video-memory offset, from
// its cell firstColumn on (right of a gutter), and blanks the rest of the
// row in the Blank colour.
void PutRowCells(const DisplayContext& display, std::size_t rowOffset, std::span<const std::uint8_t> slice,
                 int firstColumn = 0);
// Waits for the start of the next vertical retrace on a VGA.
void WaitRetrace(const DisplayContext& display);

}  // namespace spiegel
