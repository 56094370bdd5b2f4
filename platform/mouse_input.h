// One mouse report from the hardware side, in cells, as the terminal's
// reports and the tests' scripts give it to the emulated driver.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

namespace spiegel::platform {

struct MouseInput {
  enum class Action : std::uint8_t { Move, Press, Release, WheelUp, WheelDown };
  // The old report form does not say which button was released.
  static constexpr std::uint8_t kAllButtons = 0xFF;

  Action action = Action::Move;
  std::uint8_t button = 0;  // the driver's numbering: 0 left, 1 right
  int column = 0;           // 0-based cell
  int row = 0;
  bool operator==(const MouseInput&) const = default;
};

// A wheel notch puts this many Up or Down keys into the keyboard buffer, as
// wheel-aware drivers did for programs that knew no wheel.
inline constexpr int kKeysPerWheelNotch = 3;
inline constexpr std::uint16_t kWheelUpKey = key::Ax(key::kUp, 0);
inline constexpr std::uint16_t kWheelDownKey = key::Ax(key::kDown, 0);

// The key a wheel notch repeats; 0 for any other report.
constexpr std::uint16_t WheelKey(const MouseInput& input) {
  if (input.action == MouseInput::Action::WheelUp) return kWheelUpKey;
  if (input.action == MouseInput::Action::WheelDown) return kWheelDownKey;
  return 0;
}

}  // namespace spiegel::platform
