// Finds the outline of arbitrary bytes as the lines of a file, under a
// character set, tab width, dialect and limit taken from the input, and
// checks what the rows promise: each on a line of the file and a character
// of its display text, in file order, no deeper than the deepest level;
// their texts and files read without fault; the same rows when found again,
// and when the lines are read from copies instead of where the store holds
// them (which reads past a text's end).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "app/viewer.h"
#include "display/line_renderer.h"
#include "display/outline.h"
#include "display/start_states.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<OutlineRow> RowsOf(const Outline& outline) { return {outline.Rows().begin(), outline.Rows().end()}; }

}  // namespace
}  // namespace spiegel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace spiegel;
  // Header byte: bit 0 a modern file, bit 1 without limits, bits 2-3 the
  // character set (3: ASCII), bits 4-6 the tab width less one.
  if (size < 1) return 0;
  const std::uint8_t header = data[0];
  const Dialect dialect = header & 1 ? Dialect::Modern : Dialect::Turbo;
  const bool noLimits = (header & 2) != 0;
  const auto charSet = static_cast<CharSet>((header >> 2 & 3) % 3);
  const auto tabWidth = static_cast<std::uint8_t>(1 + (header >> 4 & 7));
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  platform::ScriptedPc pc;
  pc.SetArguments({"F"});
  Viewer viewer(pc);
  StartUp(viewer, StartUpEnd::BeforeFile);
  viewer.document.noLimits = noLimits;
  viewer.document.dialect = dialect;
  viewer.settings.charSet = charSet;
  viewer.settings.tabWidth = tabWidth;
  viewer.lines.Create(256, 256, !noLimits);
  // The lines as the loader splits them; within the limits cut as a line
  // of 255 bytes is read, whose bytes after the cut the store holds on (a
  // text that the byte after it does not end).
  std::int64_t endOffset = 0;
  for (std::size_t start = 0; start <= bytes.size() && viewer.lines.Count() < 16379;) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    endOffset += static_cast<std::int64_t>(end - start) + 1;
    viewer.lines.Insert(0, endOffset, noLimits ? text : text.substr(0, 255));
    start = end + 1;
  }
  const std::int64_t count = viewer.lines.Count();

  Outline outline;
  outline.CatchUp(viewer.display, count - 1);
  Check(outline.Complete(viewer.lines));
  const std::vector<OutlineRow> rows = RowsOf(outline);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const OutlineRow& row = rows[k];
    Check(row.Line() >= 0 && row.Line() < count);
    Check(row.Depth() <= OutlineRow::kMaxDepth);
    const std::string_view view = LineView(viewer.display, viewer.lines.Line(row.Line()));
    Check(row.Column() < view.size());
    if (k > 0)
      Check(rows[k - 1].Line() < row.Line() ||
            (rows[k - 1].Line() == row.Line() && rows[k - 1].Column() <= row.Column()));
    const std::string text = RowText(viewer.display, row);
    Check(text.find("  ") == std::string::npos);
    const RowFile file = FileOfRow(viewer.display, row);
    Check(file.name.empty() || row.Kind() == OutlineKind::Uses || row.Kind() == OutlineKind::Include);
  }

  outline.Invalidate(0);
  outline.CatchUp(viewer.display, count - 1);
  Check(RowsOf(outline) == rows);

  // Each line from a copy, with the start state the start states gave it.
  Outline copied;
  for (std::int64_t n = 0; n < count; ++n) {
    const std::string view(LineView(viewer.display, viewer.lines.Line(n)));
    const std::size_t processed = noLimits ? view.size() : ProcessedLength(view, tabWidth);
    copied.ReadLine(view, processed, viewer.lines.StateAt(n), dialect);
  }
  copied.EndOfText();
  Check(copied.Scanned() == count);
  Check(RowsOf(copied) == rows);
  return 0;
}
