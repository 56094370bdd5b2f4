#include "tools/search.h"

#include <algorithm>
#include <string>
#include <variant>

#include "console/boxes.h"
#include "console/colour_table.h"
#include "console/line_input.h"
#include "console/mouse_services.h"
#include "console/text_console.h"
#include "display/bars.h"
#include "display/display_context.h"
#include "display/viewport.h"
#include "tools/landing.h"
#include "tools/line_scan.h"

namespace spiegel {

namespace {

using platform::operator""_cp437;

constexpr std::uint16_t kMaxSearchText = 60;
constexpr std::uint16_t kMaxOptions = 5;
// The rows and columns of the box with options (of the window of
// OpenBox(69, 9)): the text as in F7's box, the options below it.
constexpr int kTextColumn = 6;
constexpr int kOptionsRow = 6;
constexpr int kOptionsColumn = 16;
constexpr int kLegendRow = 7;
constexpr std::string_view kOptionsLabel = "Optionen:";
// What each letter means, within the 60 columns the text field takes.
constexpr auto kLegend = "R=rückwärts W=Wörter K=Groß/klein A=Ausdruck G=ganzer Text"_cp437;
static_assert(kLegend.size <= kMaxSearchText);

constexpr std::string_view kMiss = "Konnte Zeichenkette nicht finden:";
constexpr std::string_view kUnknownOption = "Unbekannte Suchoption:";
constexpr auto kBadExpression = "Fehler im regulären Ausdruck:"_cp437;
constexpr std::string_view kCostlyExpression = "Ausdruck zu aufwendig:";

}  // namespace

std::int64_t FindUpperCase437(std::string_view text, std::string_view upperPattern) {
  const std::size_t at = FindText(text, 0, text.size(), upperPattern, false);
  return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

namespace {

// Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a
// literal put before a temporary string.
std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

// A message over the view, which stays as it was.
void Report(const DisplayContext& display, std::string_view first, std::string_view second) {
  RefreshText(display);
  ShowError(display.io, first, second);
  RefreshText(display);
}

// The search's end: the match on the top line, or a message. A stop by the
// user leaves everything as it was.
void Show(const DisplayContext& display, SearchState& search, const ScanResult& result, bool backwards) {
  switch (result.outcome) {
    case ScanOutcome::Stopped:
      return;
    case ScanOutcome::TooComplex:
      Report(display, kCostlyExpression, Quoted(search.searchText));
      return;
    case ScanOutcome::None:
      // The match line lies past the text on the side searched, so that no
      // row keeps a highlight and searching again misses again until the
      // view moves; highlight itself keeps its value.
      search.matchColumn = 0;
      search.matchLine = backwards ? -1 : display.lines.Count();
      Report(display, kMiss, Quoted(search.searchText));
      return;
    case ScanOutcome::Found:
      break;
  }
  const auto column = static_cast<std::int64_t>(result.at.column) + 1;
  const auto length = static_cast<std::int64_t>(result.at.length);
  Land(display, search, {result.line, column, length, column + length, true});
}

// The text field, then the options field; false when either was left
// without Enter or the text is empty.
bool AskWithOptions(const DisplayContext& display, SearchState& search, std::string& letters) {
  const ConsoleContext& io = display.io;
  TextConsole& console = io.console;
  console.attribute = io.colours[ColourRole::BoxText];
  OpenBox(io, 69, 9);
  CentreLine(io, " Suchen ");
  const int textRow = console.CursorRow();
  console.SetCursor(kTextColumn, textRow);
  console.Write("Suche nach der Zeichenkette:");
  console.SetCursor(kTextColumn, kOptionsRow);
  console.Write(kOptionsLabel);
  console.SetCursor(kTextColumn, kLegendRow);
  console.Write(kLegend);
  {
    // The options field shows what it offers while the text is edited.
    console.attribute = io.colours[ColourRole::InputText];
    console.SetCursor(kOptionsColumn, kOptionsRow);
    std::string cells = letters.substr(0, kMaxOptions);
    cells.resize(kMaxOptions, ' ');
    const PointerHidden hidden(io);
    console.Write(cells);
  }
  console.SetCursor(kTextColumn, textRow + 1);
  if (!EditLine(io, search.searchText, kMaxSearchText) || search.searchText.empty()) return false;
  console.SetCursor(kOptionsColumn, kOptionsRow);
  return EditLine(io, letters, kMaxOptions);
}

}  // namespace

void SearchDialog(const DisplayContext& display, SearchState& search, LastSearch& last) {
  const ConsoleContext& io = display.io;
  TextConsole& console = io.console;
  console.attribute = io.colours[ColourRole::BoxText];
  OpenBox(io, 69, 6);
  CentreLine(io, " Suchen ");
  console.SetCursor(kTextColumn, console.CursorRow());
  console.Write("Suche nach der Zeichenkette:");
  console.WriteLineEnd();
  console.SetCursor(kTextColumn, console.CursorRow());
  const bool accepted = EditLine(io, search.searchText, kMaxSearchText);
  RestoreWindow(io);
  RefreshText(display);
  if (!accepted || search.searchText.empty()) return;
  last.withOptions = false;
  SearchNext(display, search, SearchCommand::Search);
}

void SearchWithOptionsDialog(const DisplayContext& display, SearchState& search, LastSearch& last) {
  std::string letters = last.optionsText;
  const bool accepted = AskWithOptions(display, search, letters);
  RestoreWindow(display.io);
  RefreshText(display);
  if (!accepted) return;
  const std::variant<SearchOptions, char> options = ParseSearchOptions(letters);
  if (const char* unknown = std::get_if<char>(&options)) {
    Report(display, kUnknownOption, Quoted(std::string_view(unknown, 1)));
    return;
  }
  last = {true, std::get<SearchOptions>(options), letters};
  SearchWithOptions(display, search, last.options, SearchCommand::Search);
}

void SearchAgain(const DisplayContext& display, SearchState& search, const LastSearch& last) {
  if (last.withOptions)
    SearchWithOptions(display, search, last.options, SearchCommand::SearchAgain);
  else
    SearchNext(display, search, SearchCommand::SearchAgain);
}

void SearchNext(const DisplayContext& display, SearchState& search, SearchCommand command) {
  if (search.searchText.empty()) return;
  std::variant<SearchPattern, ExpressionError> made = SearchPattern::Make(search.searchText, {});
  SearchPattern& pattern = std::get<SearchPattern>(made);
  const Viewport& viewport = display.viewport;
  // A match in the last screenful stays below the top line; after a miss the
  // match line lies past the end, so searching again misses again until the
  // view moves. A jump's mark is no match to go on from.
  const bool fromMatch = command == SearchCommand::SearchAgain && search.highlight != 0 && search.markedBySearch;
  const std::int64_t line = (fromMatch ? std::max(viewport.topLine, search.matchLine) : viewport.topLine) + 1;
  SearchWatch watch(display.io);
  Show(display, search, ScanDown(display, pattern, line, 0, watch), false);
}

void SearchWithOptions(const DisplayContext& display, SearchState& search, const SearchOptions& options,
                       SearchCommand command) {
  if (search.searchText.empty()) return;
  std::variant<SearchPattern, ExpressionError> made = SearchPattern::Make(search.searchText, options);
  if (const ExpressionError* error = std::get_if<ExpressionError>(&made)) {
    Report(display, kBadExpression, "Stelle " + std::to_string(error->offset + 1) + ": " + error->reason);
    return;
  }
  SearchPattern& pattern = std::get<SearchPattern>(made);
  const Viewport& viewport = display.viewport;
  const bool again = command == SearchCommand::SearchAgain;
  const bool marked = search.highlight != 0 && search.markedBySearch;
  // A match on the screen; after a miss the mark stays, with no match.
  const bool matchShown = marked && search.matchColumn > 0;
  const bool wholeText = options.wholeText && !again;
  SearchWatch watch(display.io);
  ScanResult result;
  if (again && marked && !matchShown) {
    // After a miss: again a miss, until the view moves.
  } else if (!options.backwards) {
    std::int64_t line = viewport.topLine + 1;
    std::size_t from = 0;
    if (wholeText) {
      line = 0;
    } else if (again && matchShown) {
      // From the character after the match's first.
      line = search.matchLine;
      from = static_cast<std::size_t>(search.matchColumn);
    }
    result = ScanDown(display, pattern, line, from, watch);
  } else {
    std::int64_t line = viewport.topLine - 1;
    std::size_t before = std::string_view::npos;
    if (wholeText) {
      line = display.lines.Count() - 1;
    } else if (matchShown) {
      // The occurrences before the match in its line, then the lines above:
      // a match the last screenful shows below the top line is passed by
      // none of them.
      line = search.matchLine;
      before = static_cast<std::size_t>(search.matchColumn - 1);
    }
    result = ScanUp(display, pattern, line, before, watch);
  }
  Show(display, search, result, options.backwards);
}

}  // namespace spiegel
