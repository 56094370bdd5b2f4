// An emulated interrupt 33h mouse driver in text mode.
//
// Both PCs use it: the terminal feeds it the terminal's mouse reports, the
// scripted PC the test's script. It keeps what a real driver keeps: the
// position in pixels (8 per cell), the button bits, a press and a release
// counter per button with the position of the last one, the hide counter and
// the software text pointer's masks.
//
// Reports come through a small queue. A terminal may deliver a press and its
// release in one read, where a PC's driver would have shown the button down
// to every poll of the program for a tenth of a second. So a change of a
// button's state waits until the state before it has been seen: answered by
// function 03h and by the counter query that reports the change before
// (05h after a press, 06h after a release), each where the program asks it
// at all, or by a few queries of any kind, for a loop that asks neither.
// Moves wait only for what is queued before them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "platform/mouse_input.h"
#include "platform/pc.h"

namespace spiegel::platform {

class MouseDriver {
 public:
  // Function 00h. Centres the pointer, hides it, clears the counters and
  // sets the ranges to the whole screen of the given number of rows.
  MouseResetResult Reset(int rows);
  void Show();                                                          // 01h
  void Hide();                                                          // 02h
  MouseReport State();                                                  // 03h
  MouseReport PressInfo(std::uint16_t button);                          // 05h
  MouseReport ReleaseInfo(std::uint16_t button);                        // 06h
  void SetVerticalRange(std::uint16_t minimum, std::uint16_t maximum);  // 08h
  void SetTextPointer(std::uint16_t type, std::uint16_t screenMask,
                      std::uint16_t cursorMask);  // 0Ah

  // A report from the hardware side, queued behind the ones before it and
  // applied as soon as the rule above allows (at once when nothing waits).
  // Wheel notches are the PC's to turn into keys; here they only move.
  void Input(const MouseInput& input);
  // Reports wait in the queue: a query may change its answer without new
  // input.
  bool InputWaiting() const { return !queue_.empty(); }
  // Nothing waits and the last change of a button has been seen.
  bool Settled() const { return queue_.empty() && ChangeSeen(); }

  // Input applied at once, in pixels and button numbers (0 left, 1 right).
  // A press or release that does not change the button's state is not
  // counted.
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
  // The queries a program polls the driver with, as the rule counts them.
  enum class Query : std::uint8_t { State, Press0, Press1, Release0, Release1 };
  static constexpr std::size_t kQueries = 5;

  int ClampY(int y) const;
  bool ChangesButtons(const MouseInput& input) const;
  bool ChangeSeen() const;
  void ApplyDue();
  void Apply(const MouseInput& input);
  void Changed(Query reportedBy);
  void Answered(Query query);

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

  std::deque<MouseInput> queue_;
  // Since the last change of a button: the counter query that reports it,
  // which queries have answered and how many answers came.
  Query changeReportedBy_ = Query::State;
  bool changeUnseen_ = false;
  std::array<bool, kQueries> answeredSinceChange_{};
  int answersSinceChange_ = 0;
  std::array<bool, kQueries> asked_{};  // the queries the program makes at all
};

}  // namespace spiegel::platform
