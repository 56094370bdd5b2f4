#include "display/viewport.h"

#include <algorithm>

#include "console/colour_table.h"
#include "console/mouse_services.h"
#include "display/display_context.h"
#include "display/line_renderer.h"
#include "display/view_settings.h"

namespace spiegel {

namespace {

// How the rows of one refresh are laid out: the gutter's cells, then the
// text's.
struct RowLayout {
  int gutter;
  int columns;
};

RowLayout LayoutOf(const DisplayContext& display) {
  const int gutter = GutterWidth(display);
  return {gutter, display.io.console.window.right + 1 - gutter};
}

// The column offset that puts the cell after the first `cells` of a line
// at the right edge of the text columns.
std::int64_t OffsetForCellsEnding(std::int64_t cells, int columns) { return 2 * (cells + 1 - columns); }

// The part of a rendered line that lies in view.
std::span<const std::uint8_t> Slice(const CellLine& cells, std::int64_t columnOffset, int columns) {
  const std::size_t start =
      std::min<std::size_t>(static_cast<std::size_t>(columnOffset - 2 * cells.firstCell), cells.length);
  const std::size_t length = std::min<std::size_t>(cells.length - start, 2u * static_cast<std::size_t>(columns));
  return {cells.bytes.data() + start, length};
}

// The line's number (from 1) right-aligned before one blank; a row past the
// end of the file keeps the gutter's strip, blank.
void PutGutter(std::uint8_t* row, std::int64_t line, std::int64_t count, int gutter, std::uint8_t attribute) {
  for (int c = 0; c < gutter; ++c) {
    row[2 * c] = ' ';
    row[2 * c + 1] = attribute;
  }
  if (line < 0 || line >= count) return;
  int c = gutter - 2;
  for (std::int64_t number = line + 1; number > 0 && c >= 0; number /= 10, --c)
    row[2 * c] = static_cast<std::uint8_t>('0' + number % 10);
}

void DrawRow(const DisplayContext& display, const RowLayout& layout, std::int64_t line, int row) {
  CellLine cells;
  RenderLine(display, line, cells, display.viewport.columnOffset / 2);
  const auto rowOffset = static_cast<std::size_t>(platform::CellOffset(0, row));
  if (layout.gutter > 0)
    PutGutter(display.io.pc.VideoMemory().data() + rowOffset, line, display.lines.Count(), layout.gutter,
              display.io.colours[ColourRole::KeyNumber]);
  PutRowCells(display, rowOffset, Slice(cells, display.viewport.columnOffset, layout.columns), layout.gutter);
}

// One line up or down: the text rows scroll by one, their numbers with
// them, and only the line that came into view is rendered.
void ScrollOneLine(const DisplayContext& display, const RowLayout& layout, bool down) {
  TextConsole& console = display.io.console;
  const TextWindow full = console.window;
  const int h = full.bottom;
  console.window.top = static_cast<std::uint8_t>(full.top + 1);
  console.window.bottom = static_cast<std::uint8_t>(full.bottom - 1);
  console.SetCursor(1, 1);
  WaitRetrace(display);
  if (down) {
    console.DeleteLine();
    DrawRow(display, layout, display.viewport.topLine + h - 2, h - 1);
  } else {
    console.InsertLine();
    DrawRow(display, layout, display.viewport.topLine, 1);
  }
  console.window = full;
}

}  // namespace

int GutterWidth(const DisplayContext& display) {
  if (display.settings.lineNumbers == LineNumbers::Hidden) return 0;
  int digits = 1;
  for (std::int64_t count = display.lines.Count(); count >= 10; count /= 10) ++digits;
  return digits + 1;
}

int TextColumns(const DisplayContext& display) { return display.io.console.window.right + 1 - GutterWidth(display); }

std::int64_t MostColumnOffset(const DisplayContext& display) {
  const int columns = TextColumns(display);
  LongestLine& longest = display.viewCache.longest;
  const ViewSettings& settings = display.settings;
  const LongestLine key{display.lines.Count(), settings.charSet, settings.tabWidth, settings.showControls, 0};
  if (longest.cells < 0 || !longest.SameAs(key)) {
    longest = key;
    for (std::int64_t n = 0; n < display.lines.Count(); ++n)
      longest.cells = std::max(longest.cells, LineCells(display, display.lines.Line(n)));
  }
  return std::max(OffsetForCellsEnding(CellLine::kMaxCells, columns), OffsetForCellsEnding(longest.cells, columns));
}

std::int64_t LineEndsOffset(const DisplayContext& display) {
  const int columns = TextColumns(display);
  const int h = display.io.console.window.bottom;
  std::int64_t cells = 0;
  const std::int64_t top = display.viewport.topLine;
  for (std::int64_t n = top; n <= top + h - 2 && n < display.lines.Count(); ++n)
    cells = std::max(cells, LineCells(display, display.lines.Line(n)));
  return std::max<std::int64_t>(0, OffsetForCellsEnding(cells, columns));
}

Viewport Clamped(const DisplayContext& display, Viewport view) {
  const int h = display.io.console.window.bottom;
  // The rightmost cell that comes into view at the right edge: 128 of a
  // limited line, one past the end of the longest line without limits.
  const std::int64_t mostOffset = OffsetForCellsEnding(CellLine::kMaxCells, TextColumns(display));
  if (view.columnOffset >= mostOffset) {
    view.columnOffset = display.document.noLimits ? std::min(view.columnOffset, MostColumnOffset(display)) : mostOffset;
  }
  if (view.columnOffset < 0) view.columnOffset = 0;
  const std::int64_t lastTop = display.lines.Count() - h + 1;
  if (view.topLine > lastTop) view.topLine = lastTop;
  if (view.topLine < 0) view.topLine = 0;
  return view;
}

void RefreshText(const DisplayContext& display) {
  Viewport& view = display.viewport;
  view = Clamped(display, view);
  const int h = display.io.console.window.bottom;
  const RowLayout layout = LayoutOf(display);
  {
    const PointerHidden hidden(display.io);
    display.io.console.attribute = display.io.colours[ColourRole::Blank];
    // A gutter that changed its width (the line count grew since the last
    // drawing, or the numbers were switched) leaves no row to keep.
    const bool sameColumns = view.drawnColumnOffset == view.columnOffset && view.drawnGutter == layout.gutter;
    if (sameColumns && view.drawnTopLine + 1 == view.topLine) {
      ScrollOneLine(display, layout, true);
    } else if (sameColumns && view.drawnTopLine - 1 == view.topLine) {
      ScrollOneLine(display, layout, false);
    } else {
      for (int k = 0; k <= h - 2; ++k) DrawRow(display, layout, view.topLine + k, k + 1);
    }
  }
  view.drawnColumnOffset = view.columnOffset;
  view.drawnTopLine = view.topLine;
  view.drawnGutter = layout.gutter;
}

void PutRowCells(const DisplayContext& display, std::size_t rowOffset, std::span<const std::uint8_t> slice,
                 int firstColumn) {
  std::uint8_t* row = display.io.pc.VideoMemory().data() + rowOffset;
  const std::size_t width = display.io.console.window.right + 1u;
  const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(std::max(firstColumn, 0)), width);
  const std::size_t cells = std::min(slice.size() / 2, width - first);
  std::copy_n(slice.begin(), cells * 2, row + 2 * first);
  for (std::size_t c = first + cells; c < width; ++c) {
    row[2 * c] = ' ';
    row[2 * c + 1] = display.io.colours[ColourRole::Blank];
  }
}

void WaitRetrace(const DisplayContext& display) {
  if (display.io.vgaPresent != VgaPresence::Present) return;
  // Lets a retrace already under way finish, so that the second loop catches the start of a new
  // one.
  while (display.io.pc.ReadStatusPort() & 0x08) {
  }
  while (!(display.io.pc.ReadStatusPort() & 0x08)) {
  }
}

}  // namespace spiegel
