// The idle timer: polled on every pass of every wait loop of the system.
#pragma once

#include <cstdint>

namespace spiegel {

struct Viewer;

struct IdleTimer {
  std::uint8_t lastTick = 0;
  std::uint8_t lastButtons = 0;
  std::uint16_t lastColumn = 0;
  std::uint16_t lastRow = 0;
  std::uint16_t idleTicks = 0;
};

// Refreshes the mouse state; the place where idle time is counted.
void IdlePoll(Viewer& viewer);

}  // namespace spiegel
