#include "console/boxes.h"

#include <algorithm>
#include <string>

#include "app/viewer.h"
#include "console/mouse_services.h"
#include "platform/cp437.h"
#include "tools/idle_timer.h"

namespace spiegel {

using platform::operator""_cp437;

std::string FitText(std::string_view text, std::size_t room) {
  if (text.size() <= room) return std::string(text);
  if (room < 3) return std::string(text.substr(0, room));
  const std::size_t head = (room - 3) / 2;
  const std::size_t tail = room - 3 - head;
  return std::string(text.substr(0, head)) + "..." + std::string(text.substr(text.size() - tail));
}

void OpenBox(Viewer& viewer, std::int16_t a, std::int16_t b) {
  TextConsole& console = viewer.console;
  MouseHide(viewer);
  const auto x0 = static_cast<std::int16_t>((console.window.right - a) / 2);
  const auto y0 = static_cast<std::int16_t>((console.window.bottom - b) / 2);
  console.window = TextWindow{static_cast<std::uint8_t>(x0), static_cast<std::uint8_t>(y0),
                              static_cast<std::uint8_t>(x0 + a), static_cast<std::uint8_t>(y0 + b)};
  console.SetCursor(1, 1);

  const auto inner = static_cast<std::size_t>(std::max(a - 7, 0));
  const std::string margin(static_cast<std::size_t>(a + 1), ' ');
  const auto frame = [&](std::string_view left, std::string_view fill, std::string_view right) {
    std::string row = "   " + std::string(left);
    for (std::size_t i = 0; i < inner; ++i) row += fill;
    return row + std::string(right) + "   ";
  };
  console.Write(margin);
  console.Write(frame("╔"_cp437, "═"_cp437, "╗"_cp437));
  for (int i = 0; i < b - 4; ++i) console.Write(frame("║"_cp437, " ", "║"_cp437));
  console.Write(frame("╚"_cp437, "═"_cp437, "╝"_cp437));
  console.Write(margin);

  for (int i = x0 + 2; i <= x0 + a; ++i)
    ShadeCells(viewer, static_cast<std::int16_t>(i), static_cast<std::int16_t>(y0 + b));
  for (int j = y0 + 1; j <= y0 + b; ++j)
    ShadeCells(viewer, static_cast<std::int16_t>(x0 + a + 1), static_cast<std::int16_t>(j));
  console.SetCursor(1, 2);
  MouseShow(viewer);
}

void RestoreWindow(Viewer& viewer) { viewer.console.window = viewer.startWindow; }

void ShadeCells(Viewer& viewer, std::int16_t column, std::int16_t row) {
  std::uint8_t* video = viewer.pc.VideoMemory().data();
  const int offset = (row * platform::kScreenColumns + column) * 2 + 1;
  video[offset] = viewer.colours[Shadow];
  video[offset + 2] = viewer.colours[Shadow];
}

void CentreLine(Viewer& viewer, std::string_view text) {
  TextConsole& console = viewer.console;
  MouseHide(viewer);
  const auto free = static_cast<std::uint16_t>(console.window.right - console.window.left - text.size());
  const int column = (free >> 1) + 2;
  console.SetCursor(column, console.CursorRow());
  console.Write(text);
  console.WriteLineEnd();
  MouseShow(viewer);
}

void ShowError(Viewer& viewer, std::string_view first, std::string_view second) {
  // Texts too long for the screen are shortened for the box alone.
  const std::size_t room = kWidestBox - 14;
  const std::string firstShown = FitText(first, room);
  const std::string secondShown = FitText(second, room);
  const std::size_t m = std::max(firstShown.size(), secondShown.size());
  viewer.console.attribute = viewer.colours[ErrorText];
  const auto w = static_cast<std::int16_t>(m + 14);
  OpenBox(viewer, w, 7);
  CentreLine(viewer, " Fehler ");
  CentreLine(viewer, firstShown);
  CentreLine(viewer, secondShown);
  viewer.console.attribute = viewer.colours[BoxText];
  viewer.console.SetCursor(w / 2 - 1, viewer.console.CursorRow());
  viewer.console.Write(" OK ");
  WaitKeyOrClick(viewer);
  RestoreWindow(viewer);
}

void WaitKeyOrClick(Viewer& viewer) {
  const ButtonEvents press = WaitForPressOrKey(viewer);
  while (viewer.console.KeyPressed()) viewer.console.ReadKey();
  if (press.count > 0)
    while (MouseReleases(viewer).count == 0) {
    }
}

}  // namespace spiegel
