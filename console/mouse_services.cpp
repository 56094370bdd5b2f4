#include "console/mouse_services.h"

#include "app/viewer.h"
#include "tools/idle_timer.h"

namespace spiegel {

void CursorOff(Viewer& viewer) { viewer.pc.SetCursorShape(0x2020); }

void CursorOn(Viewer& viewer) {
  viewer.pc.AlternateSelect(0x34, 0x00);  // AX = 1200h, BL = 34h: cursor emulation on
  viewer.pc.SetCursorShape(0x0607);
}

void SelectPage(Viewer& viewer, std::uint8_t page) { viewer.pc.SelectPage(page); }

void DetectVga(Viewer& viewer) { viewer.vgaPresent = viewer.pc.ReadDisplayCombination() == 0x1A ? 1 : 0; }

void ReadCountryFormat(Viewer& viewer) {
  // The error result is not examined: on failure the buffer keeps its zeros.
  viewer.pc.GetCountryInfo(viewer.country.buffer);
}

void MouseDetect(Viewer& viewer) {
  const platform::InterruptVector vector = viewer.pc.GetInterruptVector(0x33);
  if (vector.es == 0 && vector.bx == 0) {
    viewer.mouse.present = 0;
    return;
  }
  const platform::MouseResetResult reset = viewer.pc.MouseReset();
  if (reset.ax == 0) {
    viewer.mouse.present = 0;
    return;
  }
  viewer.pc.MouseVerticalRange(0, static_cast<std::uint16_t>(viewer.console.window.bottom * 8));
  viewer.pc.MousePressInfo(0);
  viewer.pc.MouseReleaseInfo(0);
  viewer.mouse.present = static_cast<std::uint8_t>(reset.bx & 0xFF);
}

ButtonEvents WaitForPressOrKey(Viewer& viewer) {
  ButtonEvents press;
  do {
    IdlePoll(viewer);
    press = MousePresses(viewer);
  } while (press.count == 0 && !viewer.console.KeyPressed());
  return press;
}

ButtonEvents FollowButton(Viewer& viewer, const std::function<void(std::uint16_t, std::uint16_t)>& pointerAt) {
  ButtonEvents release;
  do {
    IdlePoll(viewer);
    pointerAt(viewer.mouse.column, viewer.mouse.row);
    release = MouseReleases(viewer);
  } while (release.count == 0);
  pointerAt(release.column, release.row);
  return release;
}

void MouseShow(Viewer& viewer) {
  if (viewer.mouse.present) viewer.pc.MouseShowPointer();
}

void MouseHide(Viewer& viewer) {
  if (viewer.mouse.present) viewer.pc.MouseHidePointer();
}

void MouseRefresh(Viewer& viewer) {
  if (!viewer.mouse.present) return;
  const platform::MouseReport state = viewer.pc.MouseGetState();
  viewer.mouse.buttons = static_cast<std::uint8_t>(state.bx & 3);
  viewer.mouse.column = static_cast<std::uint16_t>(state.cx >> 3);
  viewer.mouse.row = static_cast<std::uint16_t>(state.dx >> 3);
}

namespace {

ButtonEvents InCells(const platform::MouseReport& report) {
  return {report.bx, static_cast<std::uint16_t>(report.cx >> 3), static_cast<std::uint16_t>(report.dx >> 3)};
}

}  // namespace

ButtonEvents MousePresses(Viewer& viewer) {
  if (!viewer.mouse.present) return {};
  return InCells(viewer.pc.MousePressInfo(0));
}

ButtonEvents MouseReleases(Viewer& viewer) {
  if (!viewer.mouse.present) return {};
  return InCells(viewer.pc.MouseReleaseInfo(0));
}

void SetMousePointer(Viewer& viewer, PointerForm form) {
  if (viewer.mouse.present) viewer.pc.MouseTextPointer(0, form.screenMask, form.cursorMask);
}

void ToWindowCoords(const TextWindow& window, std::uint16_t& column, std::uint16_t& row) {
  column = static_cast<std::uint16_t>(column - window.left + 1);
  row = static_cast<std::uint16_t>(row - window.top + 1);
}

bool InWindow(const TextWindow& window, std::uint16_t column, std::uint16_t row) {
  return window.left <= column && column <= window.right && window.top <= row && row < window.bottom;
}

namespace {

// The button under a window-relative cell, or none (n or more).
std::uint16_t ButtonAt(std::uint16_t column, std::int16_t f, std::int16_t w) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(column - f) / static_cast<std::uint16_t>(w));
}

}  // namespace

std::uint8_t TrackButtonRow(Viewer& viewer, std::int16_t f, std::int16_t y, std::int16_t w, std::int16_t n) {
  if (!viewer.mouse.present) return 0;
  MouseReleases(viewer);  // releases from before this call are forgotten
  ButtonEvents press = MousePresses(viewer);
  ToWindowCoords(viewer.console.window, press.column, press.row);
  if (press.count == 0 || static_cast<std::int32_t>(press.row) != y) return 0;
  const std::uint16_t k = ButtonAt(press.column, f, w);
  if (k >= static_cast<std::uint16_t>(n)) return 0;

  bool first = true;
  std::uint16_t lastColumn = 0;
  std::uint16_t lastRow = 0;
  ButtonEvents release;
  for (;;) {
    IdlePoll(viewer);
    std::uint16_t column = viewer.mouse.column;
    std::uint16_t row = viewer.mouse.row;
    ToWindowCoords(viewer.console.window, column, row);
    if (first || column != lastColumn || row != lastRow) {
      const bool onButton = static_cast<std::int32_t>(row) == y && ButtonAt(column, f, w) == k;
      SetMousePointer(viewer, onButton ? PressedPointer : NormalPointer);
      first = false;
      lastColumn = column;
      lastRow = row;
    }
    release = MouseReleases(viewer);
    ToWindowCoords(viewer.console.window, release.column, release.row);
    if (release.count > 0) break;
  }
  SetMousePointer(viewer, NormalPointer);
  if (static_cast<std::int32_t>(release.row) == y && ButtonAt(release.column, f, w) == k)
    return static_cast<std::uint8_t>(k + 1);
  return 255;
}

}  // namespace spiegel
