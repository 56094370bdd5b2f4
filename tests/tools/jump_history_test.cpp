/*
 * Replays scripts of jumps and walks back against JumpHistory and checks where each walk back
 * leads. Record is given the places before and after a jump, Back the place where the view stands
 * now, and a place found by Back becomes the start of the next step.
 */
#include "tools/jump_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spiegel {
namespace {

// One step of a script: a jump from one line to another, or Ctrl-Q P from
// a line and the line it should lead back to (kNowhere: nothing).
constexpr std::int64_t kNowhere = -1;
struct Step {
  enum { Jump, Back } kind;
  std::int64_t from;
  std::int64_t to;
};
constexpr Step Jump(std::int64_t from, std::int64_t to) { return {Step::Jump, from, to}; }
constexpr Step Back(std::int64_t from, std::int64_t to) { return {Step::Back, from, to}; }

// Column 0 throughout, so places in the scripts differ by line alone.
JumpPlace At(std::int64_t line) { return {line, 0}; }

TEST(JumpHistoryTest, WalksBackThroughTheJumps) {
  // Where a refused jump must leave no trace, the last step starts elsewhere to show it: after
  // Jump(10, 10) a stored 10 would come back from Back(11), but 0 is expected.
  const struct {
    std::string name;
    std::vector<Step> steps;
  } cases[] = {
      {"nothing to go back to", {Back(0, kNowhere)}},
      {"the newest first, then further back",
       {Jump(0, 10), Jump(10, 20), Jump(20, 30), Back(30, 20), Back(20, 10), Back(10, 0), Back(0, kNowhere)}},
      {"a jump that left the view where it was is none", {Jump(5, 5), Back(6, kNowhere)}},
      {"nor is it after a walk back", {Jump(0, 10), Jump(10, 20), Back(20, 10), Jump(10, 10), Back(11, 0)}},
      {"a walk back is no jump: nothing leads forward again", {Jump(0, 10), Back(10, 0), Back(0, kNowhere)}},
      {"a new jump after walking back drops the places walked past",
       {Jump(0, 10), Jump(10, 20), Jump(20, 30), Back(30, 20), Back(20, 10), Jump(10, 50), Back(50, 10), Back(10, 0),
        Back(0, kNowhere)}},
      {"the walk goes on from where it stands after the view moved",
       {Jump(0, 10), Jump(12, 20), Back(20, 12), Back(15, 0)}},
      {"a place where the view already is is passed over", {Jump(0, 10), Jump(20, 30), Back(20, 0), Back(0, kNowhere)}},
      {"a place the view stands on is not the way back", {Jump(0, 10), Back(0, kNowhere), Back(10, 0)}},
      {"two jumps from one place keep it once", {Jump(0, 10), Jump(0, 20), Back(20, 0), Back(0, kNowhere)}},
  };
  for (const auto& c : cases) {
    JumpHistory history;
    int k = 0;
    for (const Step& step : c.steps) {
      ++k;
      if (step.kind == Step::Jump) {
        history.Record(At(step.from), At(step.to));
        continue;
      }
      // Called once per step, since a place found also moves the walk on.
      const std::optional<JumpPlace> back = history.Back(At(step.from));
      if (step.to == kNowhere)
        EXPECT_FALSE(back.has_value()) << c.name << ", step " << k;
      else
        EXPECT_EQ(back, At(step.to)) << c.name << ", step " << k;
    }
  }
}

TEST(JumpHistoryTest, TheColumnIsPartOfThePlace) {
  JumpHistory history;
  history.Record({7, 40}, {7, 0});  // Home on the first page, scrolled sideways
  EXPECT_EQ(history.Back({7, 0}), (JumpPlace{7, 40}));
}

TEST(JumpHistoryTest, KeepsTheLastThirtyTwoJumps) {
  JumpHistory history;
  constexpr int kJumps = 40;
  for (int k = 0; k < kJumps; ++k) history.Record(At(k), At(k + 1));
  history.Record(At(kJumps), At(kJumps));  // none: it takes no place
  std::int64_t line = kJumps;
  for (int k = 0; k < 32; ++k) {
    const std::optional<JumpPlace> back = history.Back(At(line));
    ASSERT_TRUE(back.has_value()) << k;
    EXPECT_EQ(back->topLine, line - 1);
    line = back->topLine;
  }
  EXPECT_FALSE(history.Back(At(line)).has_value());
  EXPECT_EQ(line, kJumps - 32);
}

}  // namespace
}  // namespace spiegel
