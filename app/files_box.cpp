/*
 * Builds the box that lists the session's files and switches to the one chosen. FilesBox hands the
 * list two callbacks, one for what a row shows and one for the text the filter matches, and both
 * read the viewer's session by row index. The choice is acted on only after the box has gone and
 * the text is drawn again.
 */
#include "app/files_box.h"

#include <optional>
#include <string_view>

#include "app/session.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "console/boxes.h"
#include "console/scroll_list.h"
#include "display/viewport.h"
#include "platform/file_name.h"

namespace spiegel {

namespace {

constexpr std::string_view kShownMark = "\xAF ";  // » in code page 437
constexpr std::string_view kOtherMark = "  ";

}  // namespace

FileRow FileRowOf(const Viewer& viewer, std::size_t k) {
  const Session& session = viewer.session;
  const SessionFile& file = session.Files()[k];
  const bool shown = k == session.Current();
  std::optional<JumpPlace> place = file.leftAt;
  if (shown) place = PlaceOf(viewer.display);
  // Lines count from 0 inside and from 1 on the screen: topLine 0 is shown as "1".
  return {std::string(shown ? kShownMark : kOtherMark),
          file.standardInput ? std::string(kStandardInputName) : platform::ShownFileName(file.fileName),
          place ? std::to_string(place->topLine + 1) : std::string()};
}

std::size_t FirstFileRow(const Viewer& viewer) {
  const std::size_t count = viewer.session.Files().size();
  // With three files and the last one shown, (2 + 1) % 3 gives row 0. The test for zero keeps the
  // remainder from dividing by zero.
  return count == 0 ? 0 : (viewer.session.Current() + 1) % count;
}

void FilesBox(Viewer& viewer) {
  const ConsoleContext& io = viewer.io;
  ListRows rows;
  rows.count = viewer.session.Files().size();
  rows.show = [&viewer](std::size_t k, std::string& text, std::string& note) {
    FileRow row = FileRowOf(viewer, k);
    text = row.mark + row.name;
    note = std::move(row.line);
  };
  // The returned view may point into scratch, so it holds only until scratch is changed.
  rows.filterText = [&viewer](std::size_t k, std::string& scratch) -> std::string_view {
    const SessionFile& file = viewer.session.Files()[k];
    if (file.standardInput) return kStandardInputName;
    scratch = platform::ShownFileName(file.fileName);
    return scratch;
  };
  io.console.attribute = io.colours[ColourRole::ListText];
  OpenBox(io, 76, static_cast<std::int16_t>(io.console.window.bottom + 1 - 3));
  CentreLine(io, " Dateien ");
  const std::optional<std::size_t> chosen = ChooseFromList(io, rows, FirstFileRow(viewer));
  RestoreWindow(io);
  RefreshText(viewer.display);
  if (chosen) OpenSessionFile(viewer, *chosen);
}

}  // namespace spiegel
