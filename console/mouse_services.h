// The system's layer over the mouse driver, the video BIOS and the country
// information, the coordinate helpers of every mouse loop, and the click
// tracker for rows of equal buttons.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "console/console_context.h"
#include "console/text_console.h"

namespace spiegel {

struct MouseState {
  std::uint8_t present = 0;  // 0: no mouse; every mouse operation is skipped
  std::uint8_t buttons = 0;  // bit 0 left, bit 1 right
  std::uint16_t column = 0;  // absolute 0-based cells
  std::uint16_t row = 0;
};

// The operating system's country information, in its own 34-byte layout.
struct CountryFormat {
  std::array<std::uint8_t, 34> buffer{};
  std::uint16_t dateOrder() const { return static_cast<std::uint16_t>(buffer[0x00] | buffer[0x01] << 8); }
  char dateSep() const { return static_cast<char>(buffer[0x0B]); }
  char timeSep() const { return static_cast<char>(buffer[0x0D]); }
  std::uint8_t timeFormat() const { return buffer[0x11]; }
};

// Software text pointer forms: screen mask, cursor mask.
struct PointerForm {
  std::uint16_t screenMask;
  std::uint16_t cursorMask;
};
inline constexpr PointerForm kNormalPointer{0xFFFF, 0x7700};
inline constexpr PointerForm kPressedPointer{0xFF00, 0x77FB};

// Count and cell (absolute, 0-based) of the left-button presses or releases
// since the previous query of the same kind.
struct ButtonEvents {
  std::uint16_t count = 0;
  std::uint16_t column = 0;
  std::uint16_t row = 0;
};

void CursorOff(const ConsoleContext& io);
void CursorOn(const ConsoleContext& io);
void SelectPage(const ConsoleContext& io, std::uint8_t page);
void DetectVga(const ConsoleContext& io);
void ReadCountryFormat(const ConsoleContext& io);

void MouseDetect(const ConsoleContext& io);
void MouseShow(const ConsoleContext& io);
void MouseHide(const ConsoleContext& io);

// Hides the pointer for the drawing of a scope and shows it again however
// the scope is left, so that hide and show stay paired.
class PointerHidden {
 public:
  explicit PointerHidden(const ConsoleContext& io) : io_(io) { MouseHide(io_); }
  ~PointerHidden() { MouseShow(io_); }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;

 private:
  const ConsoleContext& io_;
};

void MouseRefresh(const ConsoleContext& io);
ButtonEvents MousePresses(const ConsoleContext& io);
ButtonEvents MouseReleases(const ConsoleContext& io);
void SetMousePointer(const ConsoleContext& io, PointerForm form);

// Absolute 0-based cells to 1-based positions in the current window, in
// 16-bit arithmetic: a cell left of or above the window wraps to a large
// value that never equals a field's position.
void ToWindowCoords(const TextWindow& window, std::uint16_t& column, std::uint16_t& row);
// The window's bottom row (a box's shadow row) counts as outside.
bool InWindow(const TextWindow& window, std::uint16_t column, std::uint16_t row);

// Waits, polling the idle timer, for a left-button press or a key; returns
// the presses read (count 0 when a key came).
ButtonEvents WaitForPressOrKey(const ConsoleContext& io);

// Follows a held left button to its release, polling the idle timer: each
// pass hands the pointer's cell (absolute) to pointerAt, and so does the
// release cell at the end, since the button may go up elsewhere than the
// last poll saw the pointer. Returns the release.
ButtonEvents FollowButton(const ConsoleContext& io, const std::function<void(std::uint16_t, std::uint16_t)>& pointerAt);

// Follows a left-button click on a row of n buttons of width w starting at
// window column f on window row y: 0 no press on a button, k for press and
// release on button k, 255 for a release elsewhere.
std::uint8_t TrackButtonRow(const ConsoleContext& io, std::int16_t f, std::int16_t y, std::int16_t w, std::int16_t n);

}  // namespace spiegel
