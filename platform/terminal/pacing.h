// The PC's clocks on a monotonic clock: the BIOS timer tick and the display's
// vertical retrace. Both take the time as an argument (nanoseconds since an
// arbitrary start), so that tests need no clock and no sleep.
#pragma once

#include <cstdint>

namespace spiegel::platform {

using Nanoseconds = std::int64_t;

// The timer interrupt runs at 1193182 / 65536 (about 18.2) ticks per second.
struct BiosTicks {
  // The tick count `elapsed` after the count was 0.
  static std::uint32_t At(Nanoseconds elapsed);
  // The time at which the count next changes after `elapsed`.
  static Nanoseconds NextChange(Nanoseconds elapsed);
  // The first time at which the count is `count`.
  static Nanoseconds Start(std::uint32_t count);
};

// Bit 3 of the VGA input status port, paced like a 70 Hz display that begins
// a retrace when asked if none came within the last frame. A wait for the
// start of a retrace (while set, then until set) therefore returns at once
// after a pause, and a scroll in each frame runs at 70 per second.
class RetracePacer {
 public:
  static constexpr Nanoseconds kFrame = 1'000'000'000 / 70;
  static constexpr Nanoseconds kRetrace = 1'000'000;

  // The status port's value at `now` (08h during a retrace, else 0).
  std::uint8_t Read(Nanoseconds now);
  // When the value read at `now` can next differ.
  Nanoseconds NextChange(Nanoseconds now) const;

 private:
  Nanoseconds start_ = -kFrame;  // the last retrace's start
  bool inRetrace_ = false;
  bool seen_ = false;  // the running retrace was read at least once
};

}  // namespace spiegel::platform
