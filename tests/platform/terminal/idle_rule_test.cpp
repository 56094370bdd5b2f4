#include "platform/terminal/idle_rule.h"

#include <gtest/gtest.h>

#include <vector>

namespace spiegel::platform {
namespace {

constexpr Nanoseconds kNow = 5'000'000'000;
const AnswerChanges kNext{kNow + 30'000'000, kNow + 7'000'000, std::nullopt, std::nullopt};

// One query as the PC makes it: whether it sleeps before answering (and
// then takes the world as changed), then the answer.
std::optional<Nanoseconds> Ask(IdleRule& rule, PcQuery query, std::uint64_t answer, const AnswerChanges& next = kNext) {
  const auto until = rule.SleepUntil(query, answer, next);
  if (until) rule.Changed();
  rule.Answered(query, answer);
  return until;
}

// A pass of the main loop with nothing happening: mouse, tick, keyboard,
// then, with `workLeft`, the hint that idle work remains, and the key bar's
// releases and presses; how many of its queries slept.
int MainLoopPass(IdleRule& rule, std::uint64_t tick, bool workLeft = false) {
  int sleeps = 0;
  for (const auto& [query, answer] : {std::pair{PcQuery::MouseState, std::uint64_t{0x123}},
                                      {PcQuery::Tick, tick},
                                      {PcQuery::KeyWaiting, 0},
                                      {PcQuery::MouseRelease, 0},
                                      {PcQuery::MousePress, 0}}) {
    if (query == PcQuery::MouseRelease && workLeft) rule.Busy();
    if (const auto until = Ask(rule, query, answer)) {
      EXPECT_EQ(*until, kNext.tick) << "the loop reads the tick byte";
      ++sleeps;
    }
  }
  return sleeps;
}

TEST(IdleRule, AQuietLoopSleepsOncePerRoundUntilTheNextTick) {
  IdleRule rule;
  EXPECT_EQ(MainLoopPass(rule, 7), 0) << "every answer is new";
  EXPECT_EQ(MainLoopPass(rule, 7), 1) << "a whole round the same";
  EXPECT_EQ(MainLoopPass(rule, 8), 0) << "the tick moved on while it slept";
  EXPECT_EQ(MainLoopPass(rule, 8), 1);
  EXPECT_EQ(MainLoopPass(rule, 9), 0);
}

TEST(IdleRule, NoSleepAfterInputOrDrawingOrForAWaitingKey) {
  IdleRule rule;
  MainLoopPass(rule, 7);
  Ask(rule, PcQuery::MouseState, 0x123);
  Ask(rule, PcQuery::Tick, 7);
  rule.Changed();  // a key came, or the loop drew
  EXPECT_EQ(MainLoopPass(rule, 7), 0);

  Ask(rule, PcQuery::KeyWaiting, 1);
  EXPECT_EQ(Ask(rule, PcQuery::KeyWaiting, 1), std::nullopt) << "the key is for the caller to take";
}

TEST(IdleRule, WhatTheLoopLooksAtDecidesHowLong) {
  // Spinning on the tick byte alone (the screen saver's frame wait): the
  // first repeat may be a loop reading it twice, the second is a spin.
  IdleRule saver;
  Ask(saver, PcQuery::Tick, 3);
  EXPECT_EQ(Ask(saver, PcQuery::Tick, 3), std::nullopt);
  EXPECT_EQ(Ask(saver, PcQuery::Tick, 3), kNext.tick);

  // Waiting for a retrace: until the display's next change.
  IdleRule retrace;
  Ask(retrace, PcQuery::StatusPort, 0);
  Ask(retrace, PcQuery::StatusPort, 0);
  EXPECT_EQ(Ask(retrace, PcQuery::StatusPort, 0), kNext.retrace);

  // A loop that reads neither: nothing but input can change its answers.
  IdleRule keys;
  Ask(keys, PcQuery::KeyWaiting, 0);
  Ask(keys, PcQuery::MousePress, 0);
  Ask(keys, PcQuery::KeyWaiting, 0);
  EXPECT_EQ(Ask(keys, PcQuery::MousePress, 0), IdleRule::kUntilInput);
  Ask(keys, PcQuery::KeyWaiting, 0);

  // An ESC waiting for the rest of its sequence ends the sleep in time.
  const AnswerChanges escape{kNow + 30'000'000, kNow + 7'000'000, kNow + 2'000'000, std::nullopt};
  EXPECT_EQ(Ask(keys, PcQuery::MousePress, 0, escape), kNow + 2'000'000);
}

// A loop with idle work left says so once a pass, after its look for a
// key: none of the queries after that sleeps, in that pass or the next. The
// pass that finishes the work says nothing and sleeps once, as any quiet
// round.
TEST(IdleRule, PendingIdleWorkKeepsTheLoopAwakeUntilItIsDone) {
  IdleRule rule;
  for (int pass = 0; pass < 5; ++pass) EXPECT_EQ(MainLoopPass(rule, 7, true), 0) << "pass " << pass;
  EXPECT_EQ(MainLoopPass(rule, 7), 1) << "the work is done";
  EXPECT_EQ(MainLoopPass(rule, 7), 1);
}

// The idle poll reads the tick byte twice when it has moved on; a key that
// came just before must not wait behind the second reading.
TEST(IdleRule, ATickReadTwiceInARowDoesNotSleepBeforeTheKeysAreLookedAt) {
  IdleRule rule;
  MainLoopPass(rule, 7);
  MainLoopPass(rule, 7);
  Ask(rule, PcQuery::MouseState, 0x123);
  rule.Changed();  // a key came
  Ask(rule, PcQuery::Tick, 8);
  EXPECT_EQ(Ask(rule, PcQuery::Tick, 8), std::nullopt);
  EXPECT_EQ(Ask(rule, PcQuery::KeyWaiting, 1), std::nullopt);
}

// Waiting for input, the loop says when the tick count next matters, however
// far ahead (the screen saver's 255 ticks, some 14 s, are the most the low
// byte can tell); a spin on the tick byte alone still wakes for each tick.
TEST(IdleRule, ALoopWaitingForInputSleepsUntilTheTickItWaitsFor) {
  AnswerChanges hinted = kNext;
  hinted.tickOfInterest = kNow + 14'005'000'000;
  IdleRule rule;
  std::vector<Nanoseconds> sleeps;
  for (int pass = 0; pass < 4; ++pass) {
    for (PcQuery query : {PcQuery::MouseState, PcQuery::Tick, PcQuery::KeyWaiting}) {
      if (const auto until = Ask(rule, query, 0, hinted)) sleeps.push_back(*until);
    }
  }
  EXPECT_EQ(sleeps, std::vector<Nanoseconds>(3, *hinted.tickOfInterest)) << "one sleep per quiet round";

  IdleRule spin;
  for (int read = 0; read < 2; ++read) Ask(spin, PcQuery::Tick, 3, hinted);
  EXPECT_EQ(Ask(spin, PcQuery::Tick, 3, hinted), kNext.tick);
}

}  // namespace
}  // namespace spiegel::platform
