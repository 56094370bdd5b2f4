// The idle timer and the screen saver: polled on every pass of every wait
// loop of the system, so the star field can take over from any of them and
// hand the screen back unchanged.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace spiegel {

struct ConsoleContext;

// Ticks without input before the saver starts: 180 seconds at 18.2 ticks a
// second.
inline constexpr std::uint16_t kIdleDelay = 0x0CCC;

struct IdleTimer {
  std::uint8_t lastTick = 0;     // low byte of the tick count when the poll last saw it change
  std::uint8_t lastButtons = 0;  // mouse state at its last change
  std::uint16_t lastColumn = 0;
  std::uint16_t lastRow = 0;
  std::uint16_t idleTicks = 0;  // ticks counted since the last input
};

// One star of the saver: the offset of its cell's character byte in segment
// B800h and how far its animation has come.
struct StarSlot {
  std::uint16_t address = 0;
  std::uint16_t state = 0;
};

// Counts the ticks since the last mouse activity, on the mouse state as last
// read (the main loop resets the count on keys), and runs the saver once the
// count passes kIdleDelay. The pointer in the top-right corner starts it
// almost at once; resting in the bottom-right corner keeps it off. Every
// wait loop, the main loop's too, calls it through the console's idle poll
// (ConsoleContext::IdlePoll), which reads the mouse first.
void IdleCount(IdleTimer& idle, const ConsoleContext& io);

// Shows the star field on display page 1 until the mouse moves, a button is
// down or a key waits; waiting keys are discarded, button presses are left
// for the caller. Page 0 is never written.
void RunScreenSaver(const ConsoleContext& io);

// Advances one star by one frame on the active page.
void AnimateStar(platform::Pc& pc, StarSlot& slot);

}  // namespace spiegel
