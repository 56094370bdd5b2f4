/*
 * Lets the user move a highlight over rows that already stand in the window, by recolouring them.
 * The loop in PickFromList waits for input, hands a press to FollowPress and a waiting key to
 * ApplyKey, and both change the caller's index. SetBar and ClearBar repaint through SetRowAttr,
 * which writes attribute bytes straight to video memory. The old row has to be cleared before
 * index changes, because index is the sole record of where the bar is.
 */
#include "console/pick_list.h"

#include <cstdint>

#include "console/colour_table.h"
#include "console/mouse_services.h"
#include "platform/key_codes.h"

namespace spiegel {

namespace {

using namespace key;

// The list's place in the window (1-based) and its size.
struct List {
  int x0;
  int y0;
  std::int16_t w;
  std::int16_t count;
  // Expects 1-based window positions, not absolute cells. With y0 = 5 and count = 3, rows 5, 6 and
  // 7 pass and row 8 does not.
  bool Holds(std::uint16_t column, std::uint16_t row) const {
    return row >= y0 && row < y0 + count && column >= x0 && column < x0 + w;
  }
};

void PaintRow(const ConsoleContext& io, const List& list, std::int16_t index, ColourRole role) {
  SetRowAttr(io, static_cast<std::int16_t>(list.x0), static_cast<std::int16_t>(list.y0 + index), list.w,
             io.colours[role]);
}

void SetBar(const ConsoleContext& io, const List& list, std::int16_t index) {
  PaintRow(io, list, index, ColourRole::ListSelect);
}

void ClearBar(const ConsoleContext& io, const List& list, std::int16_t index) {
  PaintRow(io, list, index, ColourRole::ListText);
}

struct ClickOutcome {
  bool accepted = false;
  bool cancelled = false;
};

// Follows a press to its release: the bar follows the pointer over the
// rows and goes out while the pointer is outside the box.
ClickOutcome FollowPress(const ConsoleContext& io, const List& list, std::int16_t& index, const ButtonEvents& press) {
  const TextWindow& window = io.console.window;
  bool pointerInside = InWindow(window, press.column, press.row);
  // The index survives while the bar is out, so the bar comes back on the same row when the
  // pointer returns.
  if (!pointerInside) ClearBar(io, list, index);
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  const auto pointerAt = [&](std::uint16_t absoluteColumn, std::uint16_t absoluteRow) {
    if (InWindow(window, absoluteColumn, absoluteRow)) {
      if (!pointerInside) {
        SetBar(io, list, index);
        pointerInside = true;
      }
      column = absoluteColumn;
      row = absoluteRow;
      ToWindowCoords(window, column, row);
      // Inside the window but off the rows the bar stays put, and movement within one row repaints
      // nothing. Row 7 with y0 = 5 gives index 2.
      if (list.Holds(column, row) && row - list.y0 != index) {
        ClearBar(io, list, index);
        index = static_cast<std::int16_t>(row - list.y0);
        SetBar(io, list, index);
      }
    } else if (pointerInside) {
      ClearBar(io, list, index);
      pointerInside = false;
    }
  };
  const ButtonEvents release = FollowButton(io, pointerAt);
  // FollowButton passes the release cell to pointerAt last, so column and row describe the release
  // whenever pointerInside is true. A release in the window but off the rows sets neither result,
  // and the list goes on waiting.
  return {pointerInside && list.Holds(column, row), !InWindow(window, release.column, release.row)};
}

// Reads one key and moves the bar by it; Enter chooses, Esc cancels.
void ApplyKey(const ConsoleContext& io, const List& list, std::int16_t& index, bool& accepted, bool& cancelled) {
  const std::uint8_t code = io.console.ReadKey();
  // The scan code has to be taken now; left pending, it would pass for an ordinary character at
  // the next read.
  const std::uint8_t scan = code == 0 ? io.console.ReadKey() : 0;
  ClearBar(io, list, index);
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
  SetBar(io, list, index);
}

}  // namespace

void SetRowAttr(const ConsoleContext& io, std::int16_t column, std::int16_t row, std::int16_t count,
                std::uint8_t attribute) {
  const PointerHidden hidden(io);
  const TextWindow& window = io.console.window;
  const auto video = io.pc.VideoMemory();
  std::int32_t offset = platform::CellOffset(window.left + column - 1, window.top + row - 1) + 1;
  for (std::int16_t n = count; n > 0; --n, offset += 2) {
    // Past the end no later cell can fit, so the run stops; a negative offset may still climb into
    // range and is only skipped.
    if (offset >= static_cast<std::int32_t>(video.size())) break;
    if (offset >= 0) video[static_cast<std::size_t>(offset)] = attribute;
  }
}

bool PickFromList(const ConsoleContext& io, std::int16_t& index, std::int16_t w, std::int16_t count) {
  TextConsole& console = io.console;
  const List list{console.CursorColumn(), console.CursorRow(), w, count};
  bool accepted = false;
  bool cancelled = false;
  SetBar(io, list, index);
  while (!accepted && !cancelled) {
    const ButtonEvents press = WaitForPressOrKey(io);
    if (press.count > 0) {
      const ClickOutcome click = FollowPress(io, list, index, press);
      accepted = click.accepted;
      cancelled = click.cancelled;
    }
    if (console.KeyPressed()) ApplyKey(io, list, index, accepted, cancelled);
  }
  // A press and a key in the same pass may set both: the choice wins.
  return accepted;
}

}  // namespace spiegel
