#include "tools/search.h"

#include <algorithm>
#include <array>

#include "console/boxes.h"
#include "console/line_input.h"
#include "console/text_console.h"
#include "display/bars.h"
#include "display/display_context.h"
#include "display/line_renderer.h"
#include "display/viewport.h"
#include "settings/view_settings.h"

namespace spiegel {

namespace {

constexpr std::uint16_t kMaxSearchText = 60;

using platform::Upper437;

}  // namespace

std::int64_t FindUpperCase437(std::string_view text, std::string_view upperPattern) {
  if (upperPattern.empty() || upperPattern.size() > text.size()) return 0;
  const std::size_t last = text.size() - upperPattern.size();
  for (std::size_t start = 0; start <= last; ++start) {
    if (Upper437(text[start]) != upperPattern[0]) continue;
    std::size_t k = 1;
    while (k < upperPattern.size() && Upper437(text[start + k]) == upperPattern[k]) ++k;
    if (k == upperPattern.size()) return static_cast<std::int64_t>(start) + 1;
  }
  return 0;
}

void SearchDialog(const DisplayContext& display, SearchState& search) {
  const ConsoleContext& io = display.io;
  TextConsole& console = io.console;
  console.attribute = io.colours[ColourRole::BoxText];
  OpenBox(io, 69, 6);
  CentreLine(io, " Suchen ");
  console.SetCursor(6, console.CursorRow());
  console.Write("Suche nach der Zeichenkette:");
  console.WriteLineEnd();
  console.SetCursor(6, console.CursorRow());
  const bool accepted = EditLine(io, search.searchText, kMaxSearchText);
  RestoreWindow(io);
  RefreshText(display);
  if (accepted && !search.searchText.empty()) SearchNext(display, search, SearchCommand::Search);
}

void SearchNext(const DisplayContext& display, SearchState& search, SearchCommand command) {
  if (search.searchText.empty()) return;
  const std::string pattern = UpperCase437(search.searchText);
  const std::int64_t count = display.lines.Count();
  Viewport& viewport = display.viewport;
  // A match in the last screenful stays below the top line; after a miss the
  // match line lies past the end, so searching again misses again until the
  // view moves.
  const bool fromMatch = command == SearchCommand::SearchAgain && search.highlight != 0;
  std::int64_t line = (fromMatch ? std::max(viewport.topLine, search.matchLine) : viewport.topLine) + 1;
  search.matchColumn = 0;
  for (; line < count; ++line) {
    const std::string_view text = LineView(display, display.lines.Line(line));
    search.matchColumn = FindUpperCase437(text, pattern);
    if (search.matchColumn > 0) break;
  }
  search.matchLine = line;
  if (search.matchColumn == 0) {
    RefreshText(display);
    ShowError(display.io, "Konnte Zeichenkette nicht finden:", "\"" + search.searchText + "\"");
    RefreshText(display);
    return;
  }
  const std::int64_t e = static_cast<std::int64_t>(search.searchText.size()) + search.matchColumn;
  viewport.columnOffset = e > 80 ? (e - 80) * 2 : 0;
  viewport.topLine = search.matchLine;
  viewport.drawnColumnOffset = kForceRedraw;
  search.highlight = 1;
  RefreshText(display);
  // The view was drawn here, so the main loop sees no move to show.
  ShowPercent(display);
}

}  // namespace spiegel
