/*
 * Runs a one-line input field as a loop of draw, wait and apply. The state of one call lives in a
 * Field on the stack, while the text is the caller's string and is changed directly. A pass
 * redraws the field, waits for a press or a key, and hands it to the mouse or the keyboard
 * helpers, which move the position, change the text or set one of the two flags that end the loop.
 */
#include "console/line_input.h"

#include <algorithm>

#include "console/colour_table.h"
#include "console/mouse_services.h"
#include "platform/key_codes.h"

namespace spiegel {

namespace {

using namespace key;

constexpr std::uint8_t kFirstPrintable = 0x20;

// One call's editing state; x0 and y0 are window-relative, 1-based.
struct Field {
  int x0;
  int y0;
  std::uint16_t n;
  // Stays between 0 and text.size(); the movement and erase steps test these bounds before they
  // change it.
  std::uint16_t position = 0;  // characters before the text cursor
  bool fresh = true;           // the next printable key replaces the text
  bool accepted = false;
  bool cancelled = false;
};

void DrawField(const ConsoleContext& io, const Field& field, const std::string& text) {
  TextConsole& console = io.console;
  console.attribute = io.colours[ColourRole::InputText];
  console.SetCursor(field.x0, field.y0);
  std::string cells = text.substr(0, std::min<std::size_t>(text.size(), field.n));
  // Padding to n cells wipes characters left on the screen from a longer text.
  cells.resize(field.n, ' ');
  {
    const PointerHidden hidden(io);
    console.Write(cells);
  }
  console.SetCursor(field.x0 + field.position, field.y0);
}

// A press in the box: the text cursor follows the pointer along the field
// until the button is released.
void FollowPressInside(const ConsoleContext& io, Field& field, const std::string& text) {
  const auto pointerAt = [&](std::uint16_t column, std::uint16_t row) {
    ToWindowCoords(io.console.window, column, row);
    if (row == field.y0 && column >= field.x0 && column < field.x0 + field.n) {
      // A pointer beyond the text puts the cursor at its end: with x0 5 and the text "abc", column
      // 12 gives 7, cut to 3. Outside the field the position stays as it was.
      field.position =
          static_cast<std::uint16_t>(std::min<std::size_t>(static_cast<std::size_t>(column - field.x0), text.size()));
      io.console.SetCursor(field.x0 + field.position, field.y0);
    }
  };
  FollowButton(io, pointerAt);
}

// A press beside the box: the cursor is hidden while the pointer is outside
// the box. Returns whether the button was released outside (a cancel).
bool FollowPressOutside(const ConsoleContext& io) {
  const TextWindow& window = io.console.window;
  CursorOff(io);
  bool pointerInside = false;
  const auto pointerAt = [&](std::uint16_t column, std::uint16_t row) {
    const bool inWindow = InWindow(window, column, row);
    // The cursor shape is set only when the pointer crosses the box's edge, not on each pass.
    if (inWindow && !pointerInside) {
      CursorOn(io);
      pointerInside = true;
    } else if (!inWindow && pointerInside) {
      CursorOff(io);
      pointerInside = false;
    }
  };
  FollowButton(io, pointerAt);
  // FollowButton ends by reporting the release position, so the flag tells where the button came
  // up. Dragging into the box before releasing continues the edit.
  return !pointerInside;
}

void ApplyExtendedKey(Field& field, std::string& text, std::uint8_t scan) {
  switch (scan) {
    case kF10:
      field.cancelled = true;
      break;
    case kDel:
      if (field.position < text.size()) text.erase(field.position, 1);
      break;
    case kLeft:
      if (field.position > 0) --field.position;
      break;
    case kRight:
      if (field.position < text.size()) ++field.position;
      break;
    case kHome:
      field.position = 0;
      break;
    case kEnd:
      field.position = static_cast<std::uint16_t>(text.size());
      break;
    default:
      break;
  }
}

void ApplyKey(const ConsoleContext& io, Field& field, std::string& text) {
  const std::uint8_t code = io.console.ReadKey();
  switch (code) {
    case 0:
      // The scan code must be taken in the same step; left in the buffer, the 47h of Home would be
      // typed as a G.
      ApplyExtendedKey(field, text, io.console.ReadKey());
      return;
    case kEnter:
      field.accepted = true;
      return;
    case kEsc:
      field.cancelled = true;
      return;
    case kBackspace:
      // The position moves first and then names the character to erase: "abc" at 2 goes to 1 and
      // becomes "ac".
      if (field.position > 0) text.erase(--field.position, 1);
      return;
    case kCtrlS:
      if (field.position > 0) --field.position;
      return;
    case kCtrlD:
      if (field.position < text.size()) ++field.position;
      return;
    default:
      break;
  }
  if (code < kFirstPrintable) return;
  if (field.fresh) {
    text.clear();
    field.position = 0;
  }
  // In a full field the key is dropped. Otherwise the character goes in before the cursor: b typed
  // into "ac" at 1 gives "abc" at 2.
  if (text.size() < field.n) text.insert(field.position++, 1, static_cast<char>(code));
}

}  // namespace

bool EditLine(const ConsoleContext& io, std::string& text, std::uint16_t n) {
  TextConsole& console = io.console;
  Field field{console.CursorColumn(), console.CursorRow(), n};
  CursorOn(io);
  while (!field.accepted && !field.cancelled) {
    DrawField(io, field, text);
    const ButtonEvents press = WaitForPressOrKey(io);
    if (press.count > 0) {
      if (InWindow(console.window, press.column, press.row))
        FollowPressInside(io, field, text);
      else
        field.cancelled = FollowPressOutside(io);
      // A click counts as the start of editing, so the next printable key inserts instead of
      // replacing the text.
      field.fresh = false;
    }
    // The wait may have ended with a press alone, so a key is read only if one is there; a press
    // and a key can both be handled in one pass.
    if (console.KeyPressed()) {
      ApplyKey(io, field, text);
      field.fresh = false;
    }
  }
  CursorOff(io);
  return field.accepted;
}

}  // namespace spiegel
