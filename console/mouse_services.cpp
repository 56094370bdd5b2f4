/*
 * Wraps the PC's cursor, display and mouse calls for the dialogs and supplies their wait loops.
 * MouseDetect must run first, because the other mouse functions do nothing or report no events
 * while the present field is zero. Positions arrive in mouse units, are turned into screen cells
 * counted from 0, and become window coordinates counted from 1 only where a caller asks. The wait
 * loops poll through IdlePoll, which refreshes the shared mouse state before the idle hook runs.
 */
#include "console/mouse_services.h"

namespace spiegel {

void CursorOff(const ConsoleContext& io) { io.pc.SetCursorShape(0x2020); }

void CursorOn(const ConsoleContext& io) {
  // The emulation is switched on first, so that it is in force when the shape is set.
  io.pc.AlternateSelect(0x34, 0x00);  // AX = 1200h, BL = 34h: cursor emulation on
  io.pc.SetCursorShape(0x0607);
}

void SelectPage(const ConsoleContext& io, std::uint8_t page) { io.pc.SelectPage(page); }

void DetectVga(const ConsoleContext& io) {
  io.vgaPresent = io.pc.ReadDisplayCombination() == 0x1A ? VgaPresence::Present : VgaPresence::Absent;
}

void ReadCountryFormat(const ConsoleContext& io) {
  // The error result is not examined: on failure the buffer keeps its zeros.
  io.pc.GetCountryInfo(io.country.buffer);
}

void MouseDetect(const ConsoleContext& io) {
  const platform::InterruptVector vector = io.pc.GetInterruptVector(0x33);
  // With a null vector there is no handler to call, so the reset is not tried.
  if (vector.es == 0 && vector.bx == 0) {
    io.mouse.present = 0;
    return;
  }
  const platform::MouseResetResult reset = io.pc.MouseReset();
  if (reset.ax == 0) {
    io.mouse.present = 0;
    return;
  }
  io.pc.MouseVerticalRange(0, static_cast<std::uint16_t>(io.console.window.bottom * 8));
  // Reading the counts clears them, so clicks from before the start are not reported later. The PC
  // is called directly because MousePresses returns nothing until present is set.
  io.pc.MousePressInfo(0);
  io.pc.MouseReleaseInfo(0);
  // Holds the low byte of the driver's button count, not a plain 1; other functions test it only
  // for zero.
  io.mouse.present = static_cast<std::uint8_t>(reset.bx & 0xFF);
}

ButtonEvents WaitForPressOrKey(const ConsoleContext& io) {
  ButtonEvents press;
  do {
    io.IdlePoll();
    // A press is taken from the driver here, but a key stays in the buffer for the caller to read.
    // A count of 0 in the result means that a key ended the wait.
    press = MousePresses(io);
  } while (press.count == 0 && !io.console.KeyPressed());
  return press;
}

// Call it only after a press has been counted: without a mouse no release is ever reported and the
// loop does not end.
ButtonEvents FollowButton(const ConsoleContext& io,
                          const std::function<void(std::uint16_t, std::uint16_t)>& pointerAt) {
  ButtonEvents release;
  do {
    io.IdlePoll();
    pointerAt(io.mouse.column, io.mouse.row);
    release = MouseReleases(io);
  } while (release.count == 0);
  // The button may come up in another cell than the last one polled, so the callback gets the
  // release position last.
  pointerAt(release.column, release.row);
  return release;
}

void MouseShow(const ConsoleContext& io) {
  if (io.mouse.present) io.pc.MouseShowPointer();
}

void MouseHide(const ConsoleContext& io) {
  if (io.mouse.present) io.pc.MouseHidePointer();
}

void MouseRefresh(const ConsoleContext& io) {
  if (!io.mouse.present) return;
  const platform::MouseReport state = io.pc.MouseGetState();
  io.mouse.buttons = static_cast<std::uint8_t>(state.bx & 3);
  io.mouse.column = static_cast<std::uint16_t>(state.cx >> 3);
  io.mouse.row = static_cast<std::uint16_t>(state.dx >> 3);
}

namespace {

ButtonEvents InCells(const platform::MouseReport& report) {
  // A cell is eight mouse units each way: 323 across and 100 down give column 40 and row 12.
  return {report.bx, static_cast<std::uint16_t>(report.cx >> 3), static_cast<std::uint16_t>(report.dx >> 3)};
}

}  // namespace

ButtonEvents MousePresses(const ConsoleContext& io) {
  if (!io.mouse.present) return {};
  return InCells(io.pc.MousePressInfo(0));
}

ButtonEvents MouseReleases(const ConsoleContext& io) {
  if (!io.mouse.present) return {};
  return InCells(io.pc.MouseReleaseInfo(0));
}

void SetMousePointer(const ConsoleContext& io, PointerForm form) {
  if (io.mouse.present) io.pc.MouseTextPointer(0, form.screenMask, form.cursorMask);
}

void ToWindowCoords(const TextWindow& window, std::uint16_t& column, std::uint16_t& row) {
  // With left 10, column 10 becomes 1 and column 9 becomes 0; further left the unsigned value
  // wraps to a large number.
  column = static_cast<std::uint16_t>(column - window.left + 1);
  row = static_cast<std::uint16_t>(row - window.top + 1);
}

bool InWindow(const TextWindow& window, std::uint16_t column, std::uint16_t row) {
  // The right column belongs to the window but the bottom row does not: in a box from OpenBox that
  // row holds the shadow.
  return window.left <= column && column <= window.right && window.top <= row && row < window.bottom;
}

namespace {

// The button under a window-relative cell, or none (n or more).
std::uint16_t ButtonAt(std::uint16_t column, std::int16_t f, std::int16_t w) {
  // Left of f the difference wraps, so the result is too large for a real button: with f 5 and w
  // 8, column 3 gives 8191, while column 20 gives button 1. The width w must not be 0.
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(column - f) / static_cast<std::uint16_t>(w));
}

}  // namespace

std::uint8_t TrackButtonRow(const ConsoleContext& io, std::int16_t f, std::int16_t y, std::int16_t w, std::int16_t n) {
  if (!io.mouse.present) return 0;
  MouseReleases(io);  // releases from before this call are forgotten
  // The press is used up even when it misses the row, so a later MousePresses will not report it.
  ButtonEvents press = MousePresses(io);
  ToWindowCoords(io.console.window, press.column, press.row);
  if (press.count == 0 || static_cast<std::int32_t>(press.row) != y) return 0;
  const std::uint16_t k = ButtonAt(press.column, f, w);
  if (k >= static_cast<std::uint16_t>(n)) return 0;

  bool first = true;
  std::uint16_t lastColumn = 0;
  std::uint16_t lastRow = 0;
  ButtonEvents release;
  for (;;) {
    io.IdlePoll();
    std::uint16_t column = io.mouse.column;
    std::uint16_t row = io.mouse.row;
    ToWindowCoords(io.console.window, column, row);
    // The pointer form is set again only when the cell changes; first forces it on the opening
    // pass, whatever the position.
    if (first || column != lastColumn || row != lastRow) {
      const bool onButton = static_cast<std::int32_t>(row) == y && ButtonAt(column, f, w) == k;
      SetMousePointer(io, onButton ? kPressedPointer : kNormalPointer);
      first = false;
      lastColumn = column;
      lastRow = row;
    }
    release = MouseReleases(io);
    ToWindowCoords(io.console.window, release.column, release.row);
    if (release.count > 0) break;
  }
  SetMousePointer(io, kNormalPointer);
  // The click counts if the button comes up on the one it went down on, numbered from 1. A result
  // of 0 means no button was pressed and 255 that the release was elsewhere, so n must stay below
  // 255.
  if (static_cast<std::int32_t>(release.row) == y && ButtonAt(release.column, f, w) == k)
    return static_cast<std::uint8_t>(k + 1);
  return 255;
}

}  // namespace spiegel
