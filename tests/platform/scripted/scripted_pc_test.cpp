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
  pc.MouseGetState();            // takes the last tick in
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

TEST(ScriptedPc, AViewerThatKeepsWaitingAfterTheScriptFailsInsteadOfHanging) {
  ScriptedPc pc;
  pc.Key('a');
  EXPECT_THROW(
      {
        for (;;) {
          if (pc.KeyWaiting()) pc.ReadKey();
          pc.TickCountLow();
        }
      },
      ScriptStalled);
  ScriptedPc empty;
  EXPECT_THROW(empty.ReadKey(), ScriptStalled);
}

TEST(ScriptedPc, EachTickIsSeenOnceByAPollThatReadsTheByteTwice) {
  ScriptedPc pc;
  std::uint8_t last = pc.TickCountLow();
  pc.Ticks(3);
  int counted = 0;
  for (int pass = 0; pass < 20; ++pass) {
    const std::uint8_t now = pc.TickCountLow();
    if (now != last) {
      counted += static_cast<std::uint8_t>(now - last);
      last = pc.TickCountLow();
    }
    pc.KeyWaiting();
  }
  EXPECT_EQ(counted, 3);
  EXPECT_EQ(pc.TickCount(), 3u);
}

TEST(ScriptedPc, TimePassesByItselfWhileTheViewerSpinsOnTheTickByte) {
  ScriptedPc pc;
  const std::uint8_t start = pc.TickCountLow();
  while (pc.TickCountLow() == start) {
  }
  EXPECT_EQ(pc.TickCount(), 1u);
}

TEST(ScriptedPc, ACheckpointRunsWhenTheViewerNextAsksForAKey) {
  ScriptedPc pc;
  std::vector<std::string> seen;
  pc.Key('a');
  pc.Checkpoint([&] { seen.push_back("checkpoint"); });
  pc.MouseGetState();  // hands over the key
  EXPECT_TRUE(seen.empty());
  ASSERT_TRUE(pc.KeyWaiting());
  pc.ReadKey();
  seen.push_back("key read");
  pc.MouseGetState();  // takes the key in
  pc.MouseGetState();  // not a key question: the checkpoint waits
  pc.KeyWaiting();
  EXPECT_EQ(seen, (std::vector<std::string>{"key read", "checkpoint"}));
}

TEST(ScriptedPc, ASettledCheckpointWaitsUntilTheViewerPollsTheTickByteAgain) {
  ScriptedPc pc;
  std::vector<std::string> seen;
  pc.Key('a');
  pc.SettledCheckpoint([&] { seen.push_back("checkpoint"); });
  ASSERT_TRUE(pc.KeyWaiting());  // hands over the key
  pc.ReadKey();
  pc.KeyWaiting();  // takes the key in
  pc.KeyWaiting();  // asked once more, as a loop that empties the keyboard does
  seen.push_back("drained");
  pc.TickCountLow();  // back in a loop that polls the idle timer
  pc.KeyWaiting();
  EXPECT_EQ(seen, (std::vector<std::string>{"drained", "checkpoint"}));

  // While the left button is held, a release query is where it runs.
  ScriptedPc held;
  int runs = 0;
  held.Press(1, 1);
  held.SettledCheckpoint([&] { ++runs; });
  held.MousePressInfo(0);
  held.MouseReleaseInfo(0);
  EXPECT_EQ(runs, 1);
}

TEST(ScriptedPcVideo, StoresPastEitherEndAndCellsOutsideAreCountedNotUndefined) {
  ScriptedPc pc;
  const auto video = pc.VideoMemory();
  video.front() = 1;
  video.back() = 2;
  EXPECT_EQ(pc.StrayVideoWrites(), 0);
  video.data()[kVideoMemorySize] = 3;
  video.data()[kVideoMemorySize + 100] = 4;
  *(video.data() - 1) = 5;
  EXPECT_EQ(pc.StrayVideoWrites(), 3);

  EXPECT_EQ(pc.OutOfRangeVideoAccesses(), 0);
  EXPECT_EQ(pc.Char(0, 0, 7), 0);  // the last 4 KiB page of the segment
  EXPECT_EQ(pc.OutOfRangeVideoAccesses(), 0);
  EXPECT_EQ(pc.Char(0, 0, 8), 0);
  EXPECT_EQ(pc.Attr(-1, 0), 0);
  pc.SetCell(0, 400, 'x', 7);  // both bytes
  EXPECT_EQ(pc.OutOfRangeVideoAccesses(), 4);
  EXPECT_EQ(pc.StrayVideoWrites(), 3);
}

TEST(ScriptedPc, FilesReplaceAtomicallyAndFailuresLeaveTheOldFile) {
  ScriptedPc pc;
  pc.AddFile("A.CFG", "old");
  const std::uint8_t bytes[] = {'n', 'e', 'w'};
  auto handle = pc.CreateReplacement("A.CFG");
  ASSERT_TRUE(handle);
  ASSERT_TRUE(pc.Write(*handle, bytes));
  EXPECT_EQ(pc.FileBytes("A.CFG"), "old");
  pc.FailCommit();
  EXPECT_FALSE(pc.CommitReplacement(*handle));
  EXPECT_EQ(pc.FileBytes("A.CFG"), "old");
  handle = pc.CreateReplacement("A.CFG");
  ASSERT_TRUE(pc.Write(*handle, bytes));
  EXPECT_TRUE(pc.CommitReplacement(*handle));
  EXPECT_EQ(pc.FileBytes("A.CFG"), "new");
  EXPECT_EQ(pc.OpenHandles(), 0);
}

int StateColumn(ScriptedPc& pc) { return pc.MouseGetState().cx / 8; }

// A mouse event is taken in by the query that answers with it; the next one
// must wait for a later query, or it replaces that answer unseen.
TEST(ScriptedPcHandOver, EveryMoveIsSeenByAStateQuery) {
  ScriptedPc pc;
  pc.MouseMove(3, 1);
  pc.MouseMove(4, 1);
  pc.MouseReleaseInfo(0);  // the first move is handed over here
  EXPECT_EQ(StateColumn(pc), 3);
  EXPECT_EQ(StateColumn(pc), 4);
}

TEST(ScriptedPcHandOver, AFollowLoopSeesThePressAndEveryMoveOfADrag) {
  ScriptedPc pc;
  pc.Press(1, 1);
  pc.MouseMove(3, 1);
  pc.MouseMove(4, 1);
  pc.Release(5, 1);
  std::vector<int> seen{StateColumn(pc)};
  ASSERT_EQ(pc.MousePressInfo(0).bx, 1);
  for (;;) {
    seen.push_back(StateColumn(pc));
    const MouseReport release = pc.MouseReleaseInfo(0);
    if (release.bx > 0) {
      EXPECT_EQ(release.cx / 8, 5);
      break;
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 4}));
  EXPECT_TRUE(pc.ScriptDone());
}

TEST(ScriptedPcHandOver, ReportsOfOneReadHoldTheNextEventUntilTheDriverHasHandedThemOn) {
  ScriptedPc pc;
  // The queries the program polls with, as its start-up makes them.
  pc.MouseGetState();
  pc.MousePressInfo(0);
  pc.MouseReleaseInfo(0);
  pc.MouseReports({{MouseInput::Action::Press, 0, 5, 5},
                   {MouseInput::Action::Release, 0, 5, 5},
                   {MouseInput::Action::WheelDown, 0, 6, 5}});
  pc.Key('a');
  EXPECT_EQ(pc.MouseGetState().bx, 1) << "all at once into the driver, the press shown";
  EXPECT_EQ(pc.MouseReleaseInfo(0).bx, 0) << "the release waits for the press to be read";
  EXPECT_EQ(pc.MousePressInfo(0).bx, 1);
  const MouseReport state = pc.MouseGetState();
  EXPECT_EQ(state.bx, 0);
  EXPECT_EQ(state.cx / 8, 6) << "the wheel report's move came after the release";
  EXPECT_EQ(pc.MouseReleaseInfo(0).bx, 1);
  std::vector<std::uint16_t> keys;
  while (pc.KeyWaiting()) keys.push_back(pc.ReadKey());
  EXPECT_EQ(keys, std::vector<std::uint16_t>(3, 0x5000)) << "the wheel's keys, and not yet the next event";
  EXPECT_TRUE(pc.KeyWaiting() || pc.KeyWaiting());
  EXPECT_EQ(pc.ReadKey(), 'a');
  EXPECT_TRUE(pc.ScriptDone());
}

}  // namespace
}  // namespace spiegel::platform
