// Ctrl-O: the outline of the file shown in a box, each row indented by its
// depth with its line number; Enter goes to the row's declaration, or opens
// the unit or include file it names.
#pragma once

#include <cstddef>
#include <string>

namespace spiegel {

struct Viewer;

// Row k of the box as shown: indented text and the 1-based line number.
struct OutlineBoxRow {
  std::string text;
  std::string line;
};
OutlineBoxRow OutlineBoxRowOf(const Viewer& viewer, std::size_t k);
// The row the bar starts on: the last whose line is at or above the top
// line, else the first.
std::size_t FirstOutlineRow(const Viewer& viewer);

// Finds the rest of the outline, lets the user choose a row and acts on it;
// Esc closes the box without a move.
void OutlineBox(Viewer& viewer);

}  // namespace spiegel
