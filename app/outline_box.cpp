/*
 * Lets the user pick a declaration from a list and moves the view there. OutlineBox completes the
 * outline first, then hands the list callbacks that build a row's text on demand, so the rows must
 * stay unchanged while the list is open. The window is restored before the choice is acted on,
 * since that may load another file.
 */
#include "app/outline_box.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "app/session.h"
#include "app/viewer.h"
#include "console/boxes.h"
#include "console/scroll_list.h"
#include "display/outline.h"
#include "display/viewport.h"
#include "platform/cp437.h"

namespace spiegel {

namespace {

using platform::operator""_cp437;

// Two blanks a level of nesting.
constexpr std::size_t kIndent = 2;
constexpr auto kTitle = " Übersicht "_cp437;
// A file without declarations shows one row that says so.
constexpr auto kNoRows = "(keine Deklarationen)"_cp437;

}  // namespace

OutlineBoxRow OutlineBoxRowOf(const Viewer& viewer, std::size_t k) {
  // No bounds check: k must be below the row count, so OutlineBox answers for an empty outline
  // itself.
  const OutlineRow& row = viewer.outline.Rows()[k];
  return {std::string(kIndent * row.Depth(), ' ') + RowText(viewer.display, row), std::to_string(row.Line() + 1)};
}

std::size_t FirstOutlineRow(const Viewer& viewer) {
  const auto rows = viewer.outline.Rows();
  const std::int64_t top = viewer.viewport.topLine;
  const auto after = std::upper_bound(rows.begin(), rows.end(), top,
                                      [](std::int64_t line, const OutlineRow& row) { return line < row.Line(); });
  return after == rows.begin() ? 0 : static_cast<std::size_t>(after - rows.begin() - 1);
}

void OutlineBox(Viewer& viewer) {
  const ConsoleContext& io = viewer.io;
  viewer.outline.CatchUp(viewer.display, viewer.lines.Count() - 1);
  const std::size_t count = viewer.outline.Rows().size();
  // Enter on the row of a file without declarations only closes the box.
  ListRows rows;
  rows.count = count == 0 ? 1 : count;
  rows.show = [&viewer, count](std::size_t k, std::string& text, std::string& note) {
    if (count == 0) {
      text = kNoRows.str();
      return;
    }
    OutlineBoxRow row = OutlineBoxRowOf(viewer, k);
    text = std::move(row.text);
    note = std::move(row.line);
  };
  // The filter looks at the row's text, not at its indentation.
  rows.filterText = [&viewer, count](std::size_t k, std::string& scratch) -> std::string_view {
    if (count == 0) return kNoRows;
    scratch = RowText(viewer.display, viewer.outline.Rows()[k]);
    return scratch;
  };
  io.console.attribute = io.colours[ColourRole::ListText];
  OpenBox(io, 76, static_cast<std::int16_t>(io.console.window.bottom + 1 - 3));
  CentreLine(io, kTitle);
  const std::optional<std::size_t> chosen = ChooseFromList(io, rows, FirstOutlineRow(viewer));
  RestoreWindow(io);
  RefreshText(viewer.display);
  // The placeholder row can be chosen too, as index 0, and there is no outline row behind it to
  // read.
  if (!chosen || count == 0) return;
  const OutlineRow row = viewer.outline.Rows()[*chosen];
  if (row.Kind() == OutlineKind::Uses) {
    const RowFile file = FileOfRow(viewer.display, row);
    OpenUnit(viewer, file.name, file.path);  // opening another file is a jump of its own
    return;
  }
  if (row.Kind() == OutlineKind::Include) {
    OpenInclude(viewer, FileOfRow(viewer.display, row).name);
    return;
  }
  // Taken before the move, which changes the place that PlaceOf reports.
  const JumpPlace from = PlaceOf(viewer.display);
  GoToPosition(viewer.display, viewer.search, {row.Line() + 1, static_cast<std::int64_t>(row.Column()) + 1});
  viewer.jumps.Record(from, PlaceOf(viewer.display));
}

}  // namespace spiegel
