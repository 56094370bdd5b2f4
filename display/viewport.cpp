#include "display/viewport.h"

#include <algorithm>

#include "console/colour_table.h"
#include "console/mouse_services.h"
#include "display/display_context.h"
#include "display/line_renderer.h"
#include "display/view_settings.h"

namespace spiegel {

namespace {

// The part of a rendered line that lies in view.
std::span<const std::uint8_t> Slice(const CellLine& cells, std::int64_t columnOffset, const TextWindow& window) {
  const std::size_t start =
      std::min<std::size_t>(static_cast<std::size_t>(columnOffset - 2 * cells.firstCell), cells.length);
  const std::size_t length = std::min<std::size_t>(cells.length - start, (window.right + 1u) * 2u);
  return {cells.bytes.data() + start, length};
}

void DrawRow(const DisplayContext& display, std::int64_t line, int row) {
  CellLine cells;
  RenderLine(display, line, cells, display.viewport.columnOffset / 2);
  const TextWindow& window = display.io.console.window;
  PutRowCells(display, static_cast<std::size_t>(platform::CellOffset(0, row)),
              Slice(cells, display.viewport.columnOffset, window));
}

// One line up or down: the text rows scroll by one and only the line that
// came into view is rendered.
void ScrollOneLine(const DisplayContext& display, bool down) {
  TextConsole& console = display.io.console;
  const TextWindow full = console.window;
  const int h = full.bottom;
  console.window.top = static_cast<std::uint8_t>(full.top + 1);
  console.window.bottom = static_cast<std::uint8_t>(full.bottom - 1);
  console.SetCursor(1, 1);
  WaitRetrace(display);
  if (down) {
    console.DeleteLine();
    DrawRow(display, display.viewport.topLine + h - 2, h - 1);
  } else {
    console.InsertLine();
    DrawRow(display, display.viewport.topLine, 1);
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
  const int w = display.io.console.window.right;
  LongestLine& longest = display.viewCache.longest;
  const ViewSettings& settings = display.settings;
  const LongestLine key{display.lines.Count(), settings.charSet, settings.tabWidth, settings.showControls, 0};
  if (longest.cells < 0 || !longest.SameAs(key)) {
    longest = key;
    for (std::int64_t n = 0; n < display.lines.Count(); ++n)
      longest.cells = std::max(longest.cells, LineCells(display, display.lines.Line(n)));
  }
  return std::max<std::int64_t>(254 - 2 * w, 2 * (longest.cells - w));
}

std::int64_t LineEndsOffset(const DisplayContext& display) {
  const int w = display.io.console.window.right;
  const int h = display.io.console.window.bottom;
  std::int64_t cells = 0;
  const std::int64_t top = display.viewport.topLine;
  for (std::int64_t n = top; n <= top + h - 2 && n < display.lines.Count(); ++n)
    cells = std::max(cells, LineCells(display, display.lines.Line(n)));
  return std::max<std::int64_t>(0, 2 * (cells - w));
}

Viewport Clamped(const DisplayContext& display, Viewport view) {
  const TextWindow& window = display.io.console.window;
  const int w = window.right;
  const int h = window.bottom;
  // The rightmost cell that comes into view: 128 of a limited line, one
  // past the end of the longest line without limits.
  const std::int64_t mostOffset = 254 - 2 * w;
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
  {
    const PointerHidden hidden(display.io);
    display.io.console.attribute = display.io.colours[ColourRole::Blank];
    const bool sameColumns = view.drawnColumnOffset == view.columnOffset;
    if (sameColumns && view.drawnTopLine + 1 == view.topLine) {
      ScrollOneLine(display, true);
    } else if (sameColumns && view.drawnTopLine - 1 == view.topLine) {
      ScrollOneLine(display, false);
    } else {
      for (int k = 0; k <= h - 2; ++k) DrawRow(display, view.topLine + k, k + 1);
    }
  }
  view.drawnColumnOffset = view.columnOffset;
  view.drawnTopLine = view.topLine;
}

void PutRowCells(const DisplayContext& display, std::size_t rowOffset, std::span<const std::uint8_t> slice) {
  std::uint8_t* row = display.io.pc.VideoMemory().data() + rowOffset;
  const std::size_t cells = slice.size() / 2;
  std::copy_n(slice.begin(), cells * 2, row);
  const std::size_t width = display.io.console.window.right + 1u;
  for (std::size_t c = cells; c < width; ++c) {
    row[2 * c] = ' ';
    row[2 * c + 1] = display.io.colours[ColourRole::Blank];
  }
}

void WaitRetrace(const DisplayContext& display) {
  if (display.io.vgaPresent != VgaPresence::Present) return;
  while (display.io.pc.ReadStatusPort() & 0x08) {
  }
  while (!(display.io.pc.ReadStatusPort() & 0x08)) {
  }
}

}  // namespace spiegel
