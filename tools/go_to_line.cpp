/*
 * Reads a typed line and column and moves the view there. ParseLinePosition judges only the form
 * of the text, and GoToPosition fits the numbers to the file, so a line past the end is no error.
 * Positions count from 1 as typed, while the line handed to Land counts from 0.
 */
#include "tools/go_to_line.h"

#include <algorithm>
#include <limits>
#include <string>

#include "console/boxes.h"
#include "console/colour_table.h"
#include "console/line_input.h"
#include "console/text_console.h"
#include "display/display_context.h"
#include "display/line_renderer.h"
#include "display/viewport.h"
#include "platform/cp437.h"
#include "tools/landing.h"

namespace spiegel {

namespace {

using platform::operator""_cp437;

constexpr std::uint16_t kEntryCells = 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A number from 1, digits only. One too large to hold is past every line
// and column all the same, so it stops at the largest.
std::optional<std::int64_t> PositiveNumber(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Tested before multiplying, so value * 10 + 9 cannot overflow. Once at the largest, the value
    // stays there, but the loop runs on so that a later non-digit is still refused.
    value = value > (kLargest - 9) / 10 ? kLargest : value * 10 + (c - '0');
  }
  if (value == 0) return std::nullopt;
  return value;
}

}  // namespace

// Parentheses count only as an outer pair: "(12" is refused here, and "((12))" fails later on its
// inner ones.
std::optional<LinePosition> ParseLinePosition(std::string_view text) {
  text = TrimBlanks(text);
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    text = text.substr(1, text.size() - 2);
  } else if (text.find_first_of("()") != std::string_view::npos) {
    return std::nullopt;
  }
  // Splits at the first separator only, so "1,2,3" leaves "2,3" as the column and is refused, as
  // is "12," with its empty column.
  const std::size_t split = text.find_first_of(",:");
  const std::optional<std::int64_t> line = PositiveNumber(text.substr(0, split));
  if (!line) return std::nullopt;
  if (split == std::string_view::npos) return LinePosition{*line, 0};
  const std::optional<std::int64_t> column = PositiveNumber(text.substr(split + 1));
  if (!column) return std::nullopt;
  return LinePosition{*line, *column};
}

void GoToLineDialog(const DisplayContext& display, SearchState& search) {
  const ConsoleContext& io = display.io;
  TextConsole& console = io.console;
  std::string entry = std::to_string(Clamped(display, display.viewport).topLine + 1);
  console.attribute = io.colours[ColourRole::BoxText];
  OpenBox(io, 69, 6);
  CentreLine(io, " Gehe zu Zeile ");
  console.SetCursor(6, console.CursorRow());
  console.Write("Zeile oder Zeile,Spalte:");
  console.WriteLineEnd();
  console.SetCursor(6, console.CursorRow());
  const bool accepted = EditLine(io, entry, kEntryCells);
  RestoreWindow(io);
  RefreshText(display);
  // A blank entry counts as giving up, without a message.
  if (!accepted || TrimBlanks(entry).empty()) return;
  const std::optional<LinePosition> position = ParseLinePosition(entry);
  if (!position) {
    ShowError(io, "Ungültige Zeilenangabe:"_cp437, "\"" + entry + "\"");
    RefreshText(display);
    return;
  }
  GoToPosition(display, search, *position);
}

void GoToPosition(const DisplayContext& display, SearchState& search, LinePosition position) {
  const std::int64_t count = display.lines.Count();
  const std::int64_t line = std::clamp<std::int64_t>(position.line, 1, std::max<std::int64_t>(count, 1)) - 1;
  const std::string_view text = line < count ? LineView(display, display.lines.Line(line)) : std::string_view{};
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t column = 0;
  if (position.column > 0) {
    column = std::min(position.column, length);
  } else {
    const std::size_t first = text.find_first_not_of(" \t");
    // Column 0 stands for a line with nothing to mark, here one that is empty or all blanks.
    column = first == std::string_view::npos ? 0 : static_cast<std::int64_t>(first) + 1;
  }
  // Both ends count: in a text of 10, column 4 marks 10 - 4 + 1 = 7 characters.
  const std::int64_t marked = column > 0 ? length - column + 1 : 0;
  // The place to land on is at least column 1, while the mark keeps its column 0 when it is empty.
  Land(display, search, {line, std::max<std::int64_t>(column, 1), marked, column, false});
}

}  // namespace spiegel
