#include "console/pick_list.h"

#include <cstdint>

#include "app/viewer.h"
#include "console/key_codes.h"
#include "console/mouse_services.h"
#include "tools/idle_timer.h"

namespace spiegel {

namespace {

using namespace key;

// The list's place in the window (1-based) and its size.
struct List {
  int x0;
  int y0;
  std::int16_t w;
  std::int16_t count;
  bool Holds(std::uint16_t column, std::uint16_t row) const {
    return row >= y0 && row < y0 + count && column >= x0 && column < x0 + w;
  }
};

void PaintRow(Viewer& viewer, const List& list, std::int16_t index, ColourRole role) {
  SetRowAttr(viewer, static_cast<std::int16_t>(list.x0), static_cast<std::int16_t>(list.y0 + index), list.w,
             viewer.colours[role]);
}

void SetBar(Viewer& viewer, const List& list, std::int16_t index) { PaintRow(viewer, list, index, ListSelect); }

void ClearBar(Viewer& viewer, const List& list, std::int16_t index) { PaintRow(viewer, list, index, ListText); }

struct ClickOutcome {
  bool accepted = false;
  bool cancelled = false;
};

// Follows a press to its release: the bar follows the pointer over the
// rows and goes out while the pointer is outside the box.
ClickOutcome FollowPress(Viewer& viewer, const List& list, std::int16_t& index, const ButtonEvents& press) {
  const TextWindow& window = viewer.console.window;
  bool pointerInside = InWindow(window, press.column, press.row);
  if (!pointerInside) ClearBar(viewer, list, index);
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  const auto pointerAt = [&](std::uint16_t absoluteColumn, std::uint16_t absoluteRow) {
    if (InWindow(window, absoluteColumn, absoluteRow)) {
      if (!pointerInside) {
        SetBar(viewer, list, index);
        pointerInside = true;
      }
      column = absoluteColumn;
      row = absoluteRow;
      ToWindowCoords(window, column, row);
      if (list.Holds(column, row) && row - list.y0 != index) {
        ClearBar(viewer, list, index);
        index = static_cast<std::int16_t>(row - list.y0);
        SetBar(viewer, list, index);
      }
    } else if (pointerInside) {
      ClearBar(viewer, list, index);
      pointerInside = false;
    }
  };
  const ButtonEvents release = FollowButton(viewer, pointerAt);
  return {pointerInside && list.Holds(column, row), !InWindow(window, release.column, release.row)};
}

// Reads one key and moves the bar by it; Enter chooses, Esc cancels.
void ApplyKey(Viewer& viewer, const List& list, std::int16_t& index, bool& accepted, bool& cancelled) {
  const std::uint8_t code = viewer.console.ReadKey();
  const std::uint8_t scan = code == 0 ? viewer.console.ReadKey() : 0;
  ClearBar(viewer, list, index);
  if (code == kEnter) {
    accepted = true;
  } else if (code == kEsc) {
    cancelled = true;
  } else if (code == 0) {
    switch (scan) {
      case kUp:
        if (index > 0) --index;
        break;
      case kDown:
        if (index < list.count - 1) ++index;
        break;
      case kHome:
        index = 0;
        break;
      case kEnd:
        index = static_cast<std::int16_t>(list.count - 1);
        break;
      default:
        break;
    }
  }
  SetBar(viewer, list, index);
}

}  // namespace

void SetRowAttr(Viewer& viewer, std::int16_t column, std::int16_t row, std::int16_t count, std::uint8_t attribute) {
  MouseHide(viewer);
  const TextWindow& window = viewer.console.window;
  const auto video = viewer.pc.VideoMemory();
  std::int32_t offset = ((window.top + row - 1) * platform::kScreenColumns + window.left + column - 1) * 2 + 1;
  for (std::int16_t n = count; n > 0; --n, offset += 2) {
    if (offset >= static_cast<std::int32_t>(video.size())) break;
    if (offset >= 0) video[static_cast<std::size_t>(offset)] = attribute;
  }
  MouseShow(viewer);
}

bool PickFromList(Viewer& viewer, std::int16_t& index, std::int16_t w, std::int16_t count) {
  TextConsole& console = viewer.console;
  const List list{console.CursorColumn(), console.CursorRow(), w, count};
  bool accepted = false;
  bool cancelled = false;
  SetBar(viewer, list, index);
  while (!accepted && !cancelled) {
    const ButtonEvents press = WaitForPressOrKey(viewer);
    if (press.count > 0) {
      const ClickOutcome click = FollowPress(viewer, list, index, press);
      accepted = click.accepted;
      cancelled = click.cancelled;
    }
    if (console.KeyPressed()) ApplyKey(viewer, list, index, accepted, cancelled);
  }
  // A press and a key in the same pass may set both: the choice wins.
  return accepted;
}

}  // namespace spiegel
