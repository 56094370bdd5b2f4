#include "display/viewport.h"

#include <algorithm>

#include "app/viewer.h"
#include "console/mouse_services.h"
#include "display/line_renderer.h"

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

void DrawRow(Viewer& viewer, std::uint16_t line, int row) {
  CellLine cells;
  RenderLine(viewer, line, cells);
  const TextWindow& window = viewer.console.window;
  PutRowCells(viewer, RowOffset(window, row), Slice(cells, viewer.viewport.columnOffset, window));
}

// One line up or down: the text rows scroll by one and only the line that
// came into view is rendered.
void ScrollOneLine(Viewer& viewer, bool down) {
  TextConsole& console = viewer.console;
  const TextWindow full = console.window;
  const int h = full.bottom;
  console.window.top = static_cast<std::uint8_t>(full.top + 1);
  console.window.bottom = static_cast<std::uint8_t>(full.bottom - 1);
  console.SetCursor(1, 1);
  WaitRetrace(viewer);
  if (down) {
    console.DeleteLine();
    DrawRow(viewer, static_cast<std::uint16_t>(viewer.viewport.topLine + h - 2), h - 1);
  } else {
    console.InsertLine();
    DrawRow(viewer, static_cast<std::uint16_t>(viewer.viewport.topLine), 1);
  }
  console.window = full;
}

}  // namespace

void RefreshText(Viewer& viewer) {
  Viewport& view = viewer.viewport;
  const TextWindow& window = viewer.console.window;
  const int w = window.right;
  const int h = window.bottom;
  if (view.columnOffset >= 254 - 2 * w) view.columnOffset = static_cast<std::int16_t>(254 - 2 * w);
  if (view.columnOffset < 0) view.columnOffset = 0;
  const int lastTop = viewer.lines.Count() - h + 1;
  if (view.topLine > lastTop) view.topLine = static_cast<std::int16_t>(lastTop);
  if (view.topLine < 0) view.topLine = 0;

  MouseHide(viewer);
  viewer.console.attribute = viewer.colours[Blank];
  const bool sameColumns = view.drawnColumnOffset == view.columnOffset;
  if (sameColumns && view.drawnTopLine + 1 == view.topLine) {
    ScrollOneLine(viewer, true);
  } else if (sameColumns && view.drawnTopLine - 1 == view.topLine) {
    ScrollOneLine(viewer, false);
  } else {
    for (int k = 0; k <= h - 2; ++k) DrawRow(viewer, static_cast<std::uint16_t>(view.topLine + k), k + 1);
  }
  MouseShow(viewer);
  view.drawnColumnOffset = view.columnOffset;
  view.drawnTopLine = view.topLine;
}

void PutRowCells(Viewer& viewer, std::size_t rowOffset, std::span<const std::uint8_t> slice) {
  std::uint8_t* row = viewer.pc.VideoMemory().data() + rowOffset;
  const std::size_t cells = slice.size() / 2;
  std::copy_n(slice.begin(), cells * 2, row);
  const std::size_t width = viewer.console.window.right + 1u;
  for (std::size_t c = cells; c < width; ++c) {
    row[2 * c] = ' ';
    row[2 * c + 1] = viewer.colours[Blank];
  }
}

void WaitRetrace(Viewer& viewer) {
  if (viewer.vgaPresent != 1) return;
  while (viewer.pc.ReadStatusPort() & 0x08) {
  }
  while (!(viewer.pc.ReadStatusPort() & 0x08)) {
  }
}

}  // namespace spiegel
