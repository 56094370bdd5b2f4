// Ctrl-F: the session's files in a box, the one shown marked, each with
// the line it was left at; the bar starts on the file after the one shown,
// so that Ctrl-F Enter is the next file.
#pragma once

#include <cstddef>
#include <string>

namespace spiegel {

struct Viewer;

// Row k of the box: the file's name (the filter looks at it alone) after
// the mark of the file shown, and the line it was left at (the line shown
// on top for the file shown; none before it was shown).
struct FileRow {
  std::string mark;
  std::string name;
  std::string line;
};
FileRow FileRowOf(const Viewer& viewer, std::size_t k);
// The row the bar starts on: the file after the one shown, after the last
// the first.
std::size_t FirstFileRow(const Viewer& viewer);

// Lets the user choose one of the session's files and opens it where it
// was left; Esc closes the box without a change.
void FilesBox(Viewer& viewer);

}  // namespace spiegel
