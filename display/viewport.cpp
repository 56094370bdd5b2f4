#include "display/viewport.h"

#include <algorithm>

#include "console/mouse_services.h"
#include "display/display_context.h"
#include "display/line_renderer.h"
#include "settings/view_settings.h"

namespace spiegel {

namespace {

std::size_t RowOffset(const TextWindow& window, int row) {
  return static_cast<std::size_t>(row * (window.right + 1) * 2);
}

// The part of a rendered line that lies in view.
std::span<const std::uint8_t> Slice(const CellLine& cells, std::int16_t columnOffset, const TextWindow& window) {
  const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(columnOffset), cells.length);
  const std::size_t length = std::min<std::size_t>(cells.length - start, (window.right + 1u) * 2u);
  return {cells.bytes.data() + start, length};
}

void DrawRow(const DisplayContext& display, std::uint16_t line, int row) {
  CellLine cells;
  RenderLine(display, line, cells);
  const TextWindow& window = display.io.console.window;
  PutRowCells(display, RowOffset(window, row), Slice(cells, display.viewport.columnOffset, window));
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
    DrawRow(display, static_cast<std::uint16_t>(display.viewport.topLine + h - 2), h - 1);
  } else {
    console.InsertLine();
    DrawRow(display, static_cast<std::uint16_t>(display.viewport.topLine), 1);
  }
  console.window = full;
}

}  // namespace

void RefreshText(const DisplayContext& display) {
  Viewport& view = display.viewport;
  const TextWindow& window = display.io.console.window;
  const int w = window.right;
  const int h = window.bottom;
  if (view.columnOffset >= 254 - 2 * w) view.columnOffset = static_cast<std::int16_t>(254 - 2 * w);
  if (view.columnOffset < 0) view.columnOffset = 0;
  const int lastTop = display.lines.Count() - h + 1;
  if (view.topLine > lastTop) view.topLine = static_cast<std::int16_t>(lastTop);
  if (view.topLine < 0) view.topLine = 0;

  {
    const PointerHidden hidden(display.io);
    display.io.console.attribute = display.io.colours[ColourRole::Blank];
    const bool sameColumns = view.drawnColumnOffset == view.columnOffset;
    if (sameColumns && view.drawnTopLine + 1 == view.topLine) {
      ScrollOneLine(display, true);
    } else if (sameColumns && view.drawnTopLine - 1 == view.topLine) {
      ScrollOneLine(display, false);
    } else {
      for (int k = 0; k <= h - 2; ++k) DrawRow(display, static_cast<std::uint16_t>(view.topLine + k), k + 1);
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
