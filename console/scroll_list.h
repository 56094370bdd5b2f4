// The scrolling list of the boxes that list many rows (a file's outline, the
// session's files): a bar over as many rows as the box's inner area holds,
// moved with the keys and the mouse over any number of rows, and a filter
// typed into it. The rows are asked for one at a time, so a long list is
// never held as texts.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace spiegel {

struct ConsoleContext;

// The caller's rows, numbered 0 to count - 1; texts in code page 437.
struct ListRows {
  std::size_t count = 0;
  // Row k as shown: its text from the left, cut to the list, and a note
  // shown whole at the right end (a line number, say), which the filter
  // never looks at. Both strings arrive empty.
  std::function<void(std::size_t k, std::string& text, std::string& note)> show;
  // The part of row k that the filter looks at; the view may point into
  // scratch and is read before the next call. Without it the filter looks
  // at the whole text that show gives.
  std::function<std::string_view(std::size_t k, std::string& scratch)> filterText;
};

// Lets the user choose a row in the box that is the text window (opened by
// the caller, its title written), on the rows of its inner area. The bar
// starts on row start and the view shows it. Typed characters (20h to FFh)
// filter: the rows left are those whose filter text holds the typed text
// as one piece, letter case aside; Backspace takes one back. Returns the
// chosen row's number, or none for Esc or a click released outside the box.
// The box stays drawn; the caller closes it.
std::optional<std::size_t> ChooseFromList(const ConsoleContext& io, const ListRows& rows, std::size_t start);

}  // namespace spiegel
