// One stored line rendered into coloured cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/line_store.h"

namespace spiegel {

struct Viewer;

// A rendered line: at most 127 cells of (character, attribute), stored as
// bytes with an even length; no allocation per line.
struct CellLine {
  static constexpr int kMaxCells = 127;
  std::uint8_t length = 0;  // bytes, twice the cells
  std::array<std::uint8_t, 2 * kMaxCells> bytes{};
  int Cells() const { return length / 2; }
};

// The text of the line whose view was made last, keyed by its endOffset.
struct LineViewCache {
  std::int32_t endOffset = -1;  // -1: no line
  std::uint8_t charSet = 0;
  std::string ansiBuffer;
};

// The line's text as shown (translated in ANSI mode); empty for a line
// without text. Valid until the next call for another line.
std::string_view LineView(Viewer& viewer, const SourceLine& line);
// Renders the line from its stored start state; leaves the state after the
// last character processed in viewer.currentState.
void CellsOfLine(Viewer& viewer, CellLine& cells, const SourceLine& line);
// Brings the start states up to date through line n, renders it and paints
// the search match.
void RenderLine(Viewer& viewer, std::uint16_t n, CellLine& cells);

}  // namespace spiegel
