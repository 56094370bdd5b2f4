#include "platform/terminal/pacing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace spiegel::platform {
namespace {

constexpr Nanoseconds kSecond = 1'000'000'000;

TEST(BiosTicks, RunAt1193182Over65536PerSecond) {
  EXPECT_EQ(BiosTicks::At(0), 0u);
  EXPECT_EQ(BiosTicks::At(kSecond), 18u);
  EXPECT_EQ(BiosTicks::At(180 * kSecond), 3277u);  // just past the screen saver's delay
  // Exact well beyond the first hours (no 64-bit overflow on the way).
  EXPECT_EQ(BiosTicks::At(10 * 3600 * kSecond), 655434u);
  EXPECT_EQ(BiosTicks::At(24 * 3600 * kSecond), 1573042u);
  for (const Nanoseconds t : {Nanoseconds{0}, Nanoseconds{54'000'000}, 3 * kSecond, 7 * 3600 * kSecond + 12345}) {
    const Nanoseconds next = BiosTicks::NextChange(t);
    EXPECT_GT(next, t);
    EXPECT_EQ(BiosTicks::At(next), BiosTicks::At(t) + 1) << t;
    EXPECT_EQ(BiosTicks::At(next - 1), BiosTicks::At(t)) << t;
  }
}

// The idle timer's way of counting: each round adds the low byte's move
// since the last round modulo 256, then takes the byte anew (a second
// reading in the same round) as the base for the next.
struct LowByteCounter {
  std::uint8_t last = 0;
  std::uint32_t counted = 0;
  int longestStep = 0;
  void Round(TickClock& clock, Nanoseconds running, Nanoseconds suspended) {
    const auto tick = static_cast<std::uint8_t>(clock.Read(running, suspended, true));
    const auto step = static_cast<std::uint8_t>(tick - last);
    counted += step;
    longestStep = std::max<int>(longestStep, step);
    last = static_cast<std::uint8_t>(clock.Read(running, suspended, false));
  }
};

TEST(TickClock, ALoopWaitingForInputSleepsUntilItsTickButAtMost255Ticks) {
  TickClock clock;
  const Nanoseconds now = 10 * kSecond;  // tick 182
  clock.Read(now, 0, true);
  clock.Interest(4, now);  // the pointer in the top-right corner
  EXPECT_EQ(clock.InterestDeadline(now), BiosTicks::Start(186));
  clock.Interest(3277, now);  // the saver's whole delay: the low byte tells 255
  EXPECT_EQ(clock.InterestDeadline(now), BiosTicks::Start(182 + 255));
  EXPECT_EQ(clock.InterestDeadline(BiosTicks::Start(182 + 255)), std::nullopt) << "it has come";
  clock.Interest(100, now);
  clock.Input();
  EXPECT_EQ(clock.InterestDeadline(now), std::nullopt) << "input came first";
}

TEST(TickClock, TimeSuspendedIsHandedOverARoundAtATimeAndCountedWhole) {
  TickClock clock;
  LowByteCounter idle;
  idle.Round(clock, 0, 0);
  // Ten seconds awake, then an hour suspended, found at the next reading.
  const Nanoseconds awake = 10 * kSecond;
  const Nanoseconds hour = 3600 * kSecond;
  int rounds = 0;
  while (clock.At(awake) < BiosTicks::At(awake + hour) && rounds < 1000) {
    idle.Round(clock, awake, hour);
    ++rounds;
  }
  EXPECT_EQ(clock.At(awake), BiosTicks::At(awake + hour)) << "the count is right again";
  EXPECT_EQ(idle.counted, BiosTicks::At(awake + hour)) << "and every tick of it was counted";
  EXPECT_EQ(idle.longestStep, 255);
  EXPECT_EQ(rounds, static_cast<int>((BiosTicks::At(awake + hour) + 254) / 255));
  // Deadlines and the next change stay on the running clock, past the hour.
  EXPECT_EQ(clock.At(clock.NextChange(awake)), clock.At(awake) + 1);
  clock.Interest(4, awake);
  EXPECT_EQ(clock.At(*clock.InterestDeadline(awake)), clock.At(awake) + 4);

  // Input ends the handing over: the rest of a second hour is dropped.
  idle.Round(clock, awake, 2 * hour);
  clock.Input();
  const std::uint32_t before = idle.counted;
  idle.Round(clock, awake + kSecond, 2 * hour);
  EXPECT_LE(idle.counted - before, 19u) << "a second awake (18.2 ticks), and nothing more";

  // The first reading has nothing to miss: it takes all at once.
  TickClock fresh;
  EXPECT_EQ(fresh.Read(kSecond, hour, true), BiosTicks::At(kSecond + hour));
}

// A wait for the start of a retrace as the viewer makes it (while set, then
// until set), reading the port as a PC that sleeps until the value can
// change; returns when it ends.
Nanoseconds WaitRetrace(RetracePacer& pacer, Nanoseconds now) {
  const auto next = [&](Nanoseconds t) { return std::max(t + 1000, pacer.NextChange(t)); };
  while (pacer.Read(now) & 0x08) now = next(now);
  while (!(pacer.Read(now) & 0x08)) now = next(now);
  return now;
}

TEST(RetracePacer, ALoneScrollGoesAtOnce) {
  RetracePacer pacer;
  EXPECT_EQ(WaitRetrace(pacer, 5 * kSecond), 5 * kSecond);
  // After a pause of more than a frame, again at once.
  EXPECT_EQ(WaitRetrace(pacer, 6 * kSecond), 6 * kSecond);
}

TEST(RetracePacer, ContinuousScrollingRunsAt70LinesPerSecond) {
  RetracePacer pacer;
  Nanoseconds now = 2 * kSecond;
  const Nanoseconds start = WaitRetrace(pacer, now);
  now = start;
  for (int line = 0; line < 70; ++line) now = WaitRetrace(pacer, now + 2'000'000);  // 2 ms to draw a line
  EXPECT_NEAR(static_cast<double>(now - start) / kSecond, 1.0, 0.01);
}

TEST(RetracePacer, AReaderHeldUpDoesNotMissTheRetrace) {
  RetracePacer pacer;
  EXPECT_EQ(pacer.Read(kSecond), 0);
  EXPECT_EQ(pacer.Read(kSecond + RetracePacer::kFrame / 2), 0x08);  // late, but the retrace is there
}

}  // namespace
}  // namespace spiegel::platform
