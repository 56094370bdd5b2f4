#include "platform/scripted/scripted_pc.h"

#include <gtest/gtest.h>

#include <vector>

namespace spiegel::platform {
namespace {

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

}  // namespace
}  // namespace spiegel::platform
