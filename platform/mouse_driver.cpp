#include "platform/mouse_driver.h"

#include <algorithm>

namespace spiegel::platform {

MouseResetResult MouseDriver::Reset(int rows) {
  minY_ = 0;
  maxY_ = rows * 8 - 1;
  x_ = 320;
  y_ = (rows / 2) * 8;
  hideCounter_ = -1;
  screenMask_ = 0x77FF;
  cursorMask_ = 0x7700;
  presses_ = {};
  releases_ = {};
  return {0xFFFF, 2};
}

void MouseDriver::Show() {
  if (hideCounter_ < 0) ++hideCounter_;
}

void MouseDriver::Hide() { --hideCounter_; }

MouseReport MouseDriver::State() const {
  return {buttons_, static_cast<std::uint16_t>(x_), static_cast<std::uint16_t>(y_)};
}

MouseReport MouseDriver::PressInfo(std::uint16_t button) {
  if (button > 1) return {};
  Counter taken = presses_[button];
  presses_[button].count = 0;
  return {taken.count, taken.x, taken.y};
}

MouseReport MouseDriver::ReleaseInfo(std::uint16_t button) {
  if (button > 1) return {};
  Counter taken = releases_[button];
  releases_[button].count = 0;
  return {taken.count, taken.x, taken.y};
}

void MouseDriver::SetVerticalRange(std::uint16_t minimum, std::uint16_t maximum) {
  minY_ = std::min(minimum, maximum);
  maxY_ = std::max(minimum, maximum);
  y_ = ClampY(y_);
}

void MouseDriver::SetTextPointer(std::uint16_t type, std::uint16_t screenMask, std::uint16_t cursorMask) {
  if (type != 0) return;  // only the software pointer is emulated
  screenMask_ = screenMask;
  cursorMask_ = cursorMask;
}

int MouseDriver::ClampY(int y) const { return std::clamp(y, minY_, maxY_) / 8 * 8; }

void MouseDriver::MoveTo(int x, int y) {
  x_ = std::clamp(x, 0, 639) / 8 * 8;
  y_ = ClampY(y);
}

void MouseDriver::Press(int button) {
  const auto bit = static_cast<std::uint8_t>(1u << button);
  if (buttons_ & bit) return;
  buttons_ |= bit;
  Counter& c = presses_[static_cast<std::size_t>(button)];
  ++c.count;
  c.x = static_cast<std::uint16_t>(x_);
  c.y = static_cast<std::uint16_t>(y_);
}

void MouseDriver::Release(int button) {
  const auto bit = static_cast<std::uint8_t>(1u << button);
  if (!(buttons_ & bit)) return;
  buttons_ &= static_cast<std::uint8_t>(~bit);
  Counter& c = releases_[static_cast<std::size_t>(button)];
  ++c.count;
  c.x = static_cast<std::uint16_t>(x_);
  c.y = static_cast<std::uint16_t>(y_);
}

}  // namespace spiegel::platform
