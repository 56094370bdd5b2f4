#include "platform/scripted/scripted_pc.h"

#include <gtest/gtest.h>

namespace spiegel::platform {
namespace {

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

}  // namespace
}  // namespace spiegel::platform
