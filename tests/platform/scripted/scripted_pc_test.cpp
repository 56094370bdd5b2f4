#include "platform/scripted/scripted_pc.h"

#include <gtest/gtest.h>

#include <vector>

namespace spiegel::platform {
namespace {

// Reads the tick byte alone, as a wait for the next tick does, until the
// count has reached the given value or the reads run out.
int SpinUntil(ScriptedPc& pc, std::uint32_t ticks, int reads) {
  int taken = 0;
  while (pc.TickCount() < ticks && taken < reads) {
    pc.TickCountLow();
    ++taken;
  }
  return taken;
}

TEST(ScriptedPcTicks, ASpinOnTheTickByteTakesQueuedTicksAndThenMovesTheClockItself) {
  ScriptedPc pc;
  pc.Ticks(3);
  pc.Key('k');
  pc.KeyWaiting();  // the viewer asked something else before it spins
  SpinUntil(pc, 3, 50);
  EXPECT_EQ(pc.TickCount(), 3u);
  EXPECT_TRUE(pc.KeyWaiting());  // the key after the ticks is handed over
  EXPECT_TRUE(pc.ScriptDone());
  pc.TickCountLow();
  SpinUntil(pc, 5, 50);
  EXPECT_EQ(pc.TickCount(), 5u);
}

TEST(ScriptedPcTicks, APollReadingTheByteTwiceTakesOneQueuedTickPerPass) {
  ScriptedPc pc;
  pc.Ticks(2);
  for (std::uint32_t pass = 1; pass <= 2; ++pass) {
    pc.KeyWaiting();
    EXPECT_EQ(pc.TickCountLow(), pass);
    EXPECT_EQ(pc.TickCountLow(), pass);
  }
  EXPECT_TRUE(pc.ScriptDone());
  pc.KeyWaiting();
  EXPECT_EQ(pc.TickCountLow(), 2u);  // no script, no spin: time stands still
}

TEST(ScriptedPcRandom, QueuedResultsComeFirstWithinTheBoundThenTheGeneratorsOwn) {
  ScriptedPc pc;
  ScriptedPc fresh;
  pc.QueueRandom(5);
  pc.QueueRandom(13);
  EXPECT_EQ(pc.Random(100), 5);
  EXPECT_EQ(pc.Random(8), 5);
  EXPECT_EQ(pc.Random(4000), fresh.Random(4000));
  EXPECT_EQ(pc.RandomBounds(), (std::vector<std::uint16_t>{100, 8, 4000}));
}

}  // namespace
}  // namespace spiegel::platform
