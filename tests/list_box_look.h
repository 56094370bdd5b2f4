// What the scrolling list box (the outline's, the files') shows: its rows'
// characters and which row has the bar, read from the scripted screen.
#pragma once

#include <string>
#include <vector>

#include "app/viewer.h"
#include "console/colour_table.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel::testing {

// The list's cells on the screen: 69 columns from column 5, from row 3.
inline constexpr int kListLeft = 5;
inline constexpr int kListWidth = 69;
inline constexpr int kListTop = 3;

// A row without its trailing blanks.
inline std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

struct ListBoxLook {
  std::vector<std::string> rows;  // trailing blanks dropped
  int bar = -1;                   // the row with the bar
};

// The first `count` rows of the list.
inline ListBoxLook LookAtListBox(const platform::ScriptedPc& pc, const Viewer& viewer, int count) {
  ListBoxLook look;
  for (int i = 0; i < count; ++i) {
    std::string row;
    for (int column = kListLeft; column < kListLeft + kListWidth; ++column)
      row += static_cast<char>(pc.Char(column, kListTop + i));
    look.rows.push_back(Trimmed(row));
    if (pc.Attr(kListLeft, kListTop + i) == viewer.colours[ColourRole::ListSelect]) look.bar = i;
  }
  return look;
}

}  // namespace spiegel::testing
