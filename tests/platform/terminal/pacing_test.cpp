#include "platform/terminal/pacing.h"

#include <gtest/gtest.h>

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
