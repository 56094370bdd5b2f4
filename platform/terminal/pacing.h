// The PC's clocks on a monotonic clock: the BIOS timer tick and the display's
// vertical retrace. Both take the time as an argument (nanoseconds since an
// arbitrary start), so that tests need no clock and no sleep.
#pragma once

#include <cstdint>
#include <optional>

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

// The tick count as the system reads it: the timer's count on the running
// clock (which stops while the machine is suspended) plus the time the
// machine was suspended, so that three minutes are three minutes on the wall.
// The system's loops read only the low byte and count the difference between
// two readings modulo 256, and suspended time comes all at once: it is handed
// over in steps that keep two readings within 255 ticks of each other, one
// step in each round of a loop (a reading after the loop asked something
// else), as a timer's missed interrupts would be. Input ends the handing
// over: time before it no longer counts for anything.
class TickClock {
 public:
  // A reading at `running`, with the machine suspended for `suspended` in
  // all so far; `newRound`: the loop asked something else since its last
  // reading.
  std::uint32_t Read(Nanoseconds running, Nanoseconds suspended, bool newRound);
  // The count at `running`, handing nothing over.
  std::uint32_t At(Nanoseconds running) const { return BiosTicks::At(running + credited_); }
  // When the count next changes after `running`, on the running clock.
  Nanoseconds NextChange(Nanoseconds running) const;
  // The loop acts on the count only once it has moved on by `ticks` from
  // the last reading; beyond 255 the low byte could not tell, so a sleep
  // ends there.
  void Interest(std::uint16_t ticks, Nanoseconds running);
  // When that count comes, on the running clock, until it has come or input
  // has.
  std::optional<Nanoseconds> InterestDeadline(Nanoseconds running);
  void Input();

 private:
  Nanoseconds credited_ = 0;  // suspended time handed over
  Nanoseconds pending_ = 0;   // suspended time still to hand over
  Nanoseconds suspendedSeen_ = 0;
  std::optional<std::uint32_t> lastRead_;
  std::optional<std::uint32_t> interest_;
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
