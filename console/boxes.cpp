/*
 * Draws shadowed dialog boxes on the text screen and runs the error message on top of them.
 * Opening a box makes it the console's window, so the lines that follow are placed relative to it,
 * from its top frame row down. A caller opens the box, writes its lines and then restores the
 * window saved at start. The shadow bypasses the console and changes attributes in video memory.
 */
#include "console/boxes.h"

#include <algorithm>
#include <string>

#include "console/colour_table.h"
#include "console/mouse_services.h"
#include "platform/cp437.h"

namespace spiegel {

using platform::operator""_cp437;

std::string FitText(std::string_view text, std::size_t room) {
  if (text.size() <= room) return std::string(text);
  if (room < 3) return std::string(text.substr(0, room));
  // With 20 characters and room 10, head is 3 and tail 4, which with the dots makes exactly 10; an
  // odd remainder goes to the end of the text.
  const std::size_t head = (room - 3) / 2;
  const std::size_t tail = room - 3 - head;
  return std::string(text.substr(0, head)) + "..." + std::string(text.substr(text.size() - tail));
}

void OpenBox(const ConsoleContext& io, std::int16_t a, std::int16_t b) {
  TextConsole& console = io.console;
  const PointerHidden hidden(io);
  // Centring takes the current window to be the whole screen: with right 79 and a 76, x0 is 1 and
  // the shadow ends in column 79.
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
  // A row is a + 1 characters, the full window width, so no line ends are written. The b rows
  // leave row y0 + b to the shadow.
  console.Write(margin);
  console.Write(frame("╔"_cp437, "═"_cp437, "╗"_cp437));
  for (int i = 0; i < b - 4; ++i) console.Write(frame("║"_cp437, " ", "║"_cp437));
  console.Write(frame("╚"_cp437, "═"_cp437, "╝"_cp437));
  console.Write(margin);

  for (int i = x0 + 2; i <= x0 + a; ++i)
    ShadeCells(io, static_cast<std::int16_t>(i), static_cast<std::int16_t>(y0 + b));
  for (int j = y0 + 1; j <= y0 + b; ++j)
    ShadeCells(io, static_cast<std::int16_t>(x0 + a + 1), static_cast<std::int16_t>(j));
  console.SetCursor(1, 2);
}

// Goes back to the start window, not to the one before the box, and does not repaint the cells the
// box covered.
void RestoreWindow(const ConsoleContext& io) { io.console.window = io.startWindow; }

void ShadeCells(const ConsoleContext& io, std::int16_t column, std::int16_t row) {
  std::uint8_t* video = io.pc.VideoMemory().data();
  // The attribute follows the character in a cell, so the text under the shadow stays. Column and
  // row count from the screen's corner, not the window's.
  const int offset = platform::CellOffset(column, row) + 1;
  video[offset] = io.colours[ColourRole::Shadow];
  video[offset + 2] = io.colours[ColourRole::Shadow];
}

void CentreLine(const ConsoleContext& io, std::string_view text) {
  TextConsole& console = io.console;
  const PointerHidden hidden(io);
  // The text may not be longer than right - left, since the difference is held unsigned. For 21
  // and 8 characters free is 13 and the column 8, with seven blanks on either side.
  const auto free = static_cast<std::uint16_t>(console.window.right - console.window.left - text.size());
  const int column = (free >> 1) + 2;
  console.SetCursor(column, console.CursorRow());
  console.Write(text);
  console.WriteLineEnd();
}

void ShowError(const ConsoleContext& io, std::string_view first, std::string_view second) {
  // Texts too long for the screen are shortened for the box alone.
  const std::size_t room = kWidestBox - 14;
  const std::string firstShown = FitText(first, room);
  const std::string secondShown = FitText(second, room);
  const std::size_t m = std::max(firstShown.size(), secondShown.size());
  io.console.attribute = io.colours[ColourRole::ErrorText];
  const auto w = static_cast<std::int16_t>(m + 14);
  OpenBox(io, w, 7);
  CentreLine(io, " Fehler ");
  CentreLine(io, firstShown);
  CentreLine(io, secondShown);
  io.console.attribute = io.colours[ColourRole::BoxText];
  io.console.SetCursor(w / 2 - 1, io.console.CursorRow());
  io.console.Write(" OK ");
  WaitKeyOrClick(io);
  RestoreWindow(io);
}

void WaitKeyOrClick(const ConsoleContext& io) {
  const ButtonEvents press = WaitForPressOrKey(io);
  while (io.console.KeyPressed()) io.console.ReadKey();
  // A key ends the wait at once; after a press the release is taken here too, so that it is not
  // left for the next dialog.
  if (press.count > 0)
    while (MouseReleases(io).count == 0) {
    }
}

}  // namespace spiegel
