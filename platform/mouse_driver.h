// An emulated interrupt 33h mouse driver in text mode.
//
// Both PCs use it: the terminal feeds it the terminal's mouse reports, the
// scripted PC the test's script. It keeps what a real driver keeps: the
// position in pixels (8 per cell), the button bits, a press and a release
// counter per button with the position of the last one, the hide counter and
// the software text pointer's masks.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc.h"

namespace spiegel::platform {

class MouseDriver {
 public:
  // Function 00h. Centres the pointer, hides it, clears the counters and
  // sets the ranges to the whole screen of the given number of rows.
  MouseResetResult Reset(int rows);
  void Show();                                                          // 01h
  void Hide();                                                          // 02h
  MouseReport State() const;                                            // 03h
  MouseReport PressInfo(std::uint16_t button);                          // 05h
  MouseReport ReleaseInfo(std::uint16_t button);                        // 06h
  void SetVerticalRange(std::uint16_t minimum, std::uint16_t maximum);  // 08h
  void SetTextPointer(std::uint16_t type, std::uint16_t screenMask,
                      std::uint16_t cursorMask);  // 0Ah

  // Input from the hardware side, in pixels and button numbers (0 left,
  // 1 right). A press or release that does not change the button's state
  // is not counted.
  void MoveTo(int x, int y);
  void Press(int button);
  void Release(int button);

  bool PointerVisible() const { return hideCounter_ >= 0; }
  // 0 while shown, one less for every hide not yet undone by a show.
  int HideCounter() const { return hideCounter_; }
  int PointerColumn() const { return x_ / 8; }
  int PointerRow() const { return y_ / 8; }
  // The character-and-attribute word of the cell under the pointer as the
  // software pointer shows it (AND screen mask, XOR cursor mask).
  std::uint16_t ApplyPointer(std::uint16_t cell) const {
    return static_cast<std::uint16_t>((cell & screenMask_) ^ cursorMask_);
  }
  std::uint8_t ButtonBits() const { return buttons_; }

 private:
  struct Counter {
    std::uint16_t count = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
  };
  int ClampY(int y) const;

  int x_ = 320;
  int y_ = 100;
  int minY_ = 0;
  int maxY_ = 199;
  std::uint8_t buttons_ = 0;
  int hideCounter_ = -1;
  std::uint16_t screenMask_ = 0x77FF;
  std::uint16_t cursorMask_ = 0x7700;
  std::array<Counter, 2> presses_{};
  std::array<Counter, 2> releases_{};
};

}  // namespace spiegel::platform
