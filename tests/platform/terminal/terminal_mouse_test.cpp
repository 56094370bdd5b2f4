// Mouse reports from the terminal as the emulated driver hands them to a
// polling program.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/mouse_driver.h"
#include "platform/terminal/key_decoder.h"

namespace spiegel::platform {
namespace {

// The driver as the viewer's start-up leaves it: reset, and asked every
// query it polls with later.
struct DriverOnTerminal {
  DriverOnTerminal() {
    driver.Reset(25);
    driver.State();
    driver.PressInfo(0);
    driver.ReleaseInfo(0);
  }
  // The decoder is kept between calls, and events other than mouse events are dropped.
  void Report(std::string_view bytes) {
    for (const InputEvent& event : decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}))
      if (event.kind == InputEvent::Kind::Mouse) driver.Input(event.mouse);
  }
  KeyDecoder decoder;
  MouseDriver driver;
};

TEST(TerminalMouse, BeforeTheFirstReportThePointerIsCentredAndHidden) {
  DriverOnTerminal t;
  const MouseReport state = t.driver.State();
  // Positions are in units of 8 to a character cell: 320 is column 40 of 80, and row 12 is the
  // middle of 25.
  EXPECT_EQ(state.cx, 320);
  EXPECT_EQ(state.dx / 8, 12);
  EXPECT_FALSE(t.driver.PointerVisible());
}

// The queries of the viewer's mouse loops: one loop waits for a press, the
// next follows the button to its release.
enum class Query { State, Presses, Releases };
struct Loops {
  const char* name;
  std::vector<Query> waitForPress;  // a release reported here is lost
  std::vector<Query> followToRelease;
};
// The order of the queries matters. The first two loops ask for releases before presses, so a
// release handed out too early would be swallowed there and the follow loop would never see it.
const std::vector<Loops> kLoops = {
    {"key bar", {Query::State, Query::Releases, Query::Presses}, {Query::State, Query::Releases}},
    {"save box", {Query::State, Query::Releases, Query::Releases, Query::Presses}, {Query::State, Query::Releases}},
    {"message box", {Query::State, Query::Presses}, {Query::Releases}},
    {"input field and list", {Query::State, Query::Presses}, {Query::State, Query::Releases}},
};

// What one click looked like to the loops.
struct Seen {
  int presses = 0;
  int releases = 0;
  int lostReleases = 0;      // reported while waiting for the press
  bool downToAPoll = false;  // a state query showed the button down
  // Stays -1 until a release is counted, so it cannot pass for a real column.
  int releaseColumn = -1;
  int queries = 0;
};

// Runs the loops over one click, with the bytes arriving before the given
// query of the wait loop's first pass.
Seen RunClick(DriverOnTerminal& t, const Loops& loops, std::string_view bytes, std::size_t arrival) {
  Seen seen;
  // Asks the driver one query and returns its count. A state query returns 0, as it only shows
  // whether the button is down (bit 0 of bx) and counts nothing.
  const auto ask = [&](Query query) -> int {
    ++seen.queries;
    if (query == Query::State) {
      const MouseReport state = t.driver.State();
      if (state.bx & 1) seen.downToAPoll = true;
      return 0;
    }
    const MouseReport counter = query == Query::Presses ? t.driver.PressInfo(0) : t.driver.ReleaseInfo(0);
    if (query == Query::Releases && counter.bx > 0) seen.releaseColumn = counter.cx / 8;
    return counter.bx;
  };
  // The cap on queries ends the loop when no press ever comes, so a lost click fails an
  // expectation instead of hanging the test.
  for (std::size_t step = 0; seen.presses == 0 && seen.queries < 40; ++step) {
    if (step == arrival) t.Report(bytes);
    const Query query = loops.waitForPress[step % loops.waitForPress.size()];
    const int count = ask(query);
    if (query == Query::Presses) seen.presses += count;
    if (query == Query::Releases) seen.lostReleases += count;
  }
  // The cap of 80 includes the queries already spent waiting, which leaves at least 40 for the
  // release.
  for (std::size_t step = 0; seen.releases == 0 && seen.queries < 80; ++step) {
    const Query query = loops.followToRelease[step % loops.followToRelease.size()];
    const int count = ask(query);
    if (query == Query::Releases) seen.releases += count;
  }
  return seen;
}

TEST(TerminalMouse, APressAndItsReleaseInOneReadAreAClickToEveryLoop) {
  // Reports count from 1, so column 22 is column 21 to the driver. In the old form each value is a
  // character less 32: the 6 is 54 - 32 = 22, the 9 is row 25, and # is 3, a release.
  const std::vector<std::string_view> reads = {
      "\x1b[<0;22;25M\x1b[<0;22;25m",
      "\x1b[<35;20;25M\x1b[<0;21;25M\x1b[<32;22;25M\x1b[<0;22;25m\x1b[<35;40;3M\x1b[<35;41;3M",
      "\x1b[M 69\x1b[M#69",  // the old form
  };
  for (const Loops& loops : kLoops) {
    for (const std::string_view bytes : reads) {
      // Tries each place in the pass where the bytes can arrive, since the next query differs each
      // time.
      for (std::size_t arrival = 0; arrival < loops.waitForPress.size(); ++arrival) {
        DriverOnTerminal t;
        const Seen seen = RunClick(t, loops, bytes, arrival);
        const std::string where = std::string(loops.name) + ", arriving before query " + std::to_string(arrival) +
                                  ": " +
                                  DescribeBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        EXPECT_EQ(seen.presses, 1) << where;
        EXPECT_EQ(seen.lostReleases, 0) << where;
        EXPECT_EQ(seen.releases, 1) << where;
        EXPECT_EQ(seen.releaseColumn, 21) << where;
        // The message box follows the button by release queries alone, so it may never poll the
        // state while the button is down, and nothing is expected of it here.
        if (loops.followToRelease.front() == Query::State || loops.waitForPress.back() == Query::State) {
          EXPECT_TRUE(seen.downToAPoll) << where;
        }
        EXPECT_LT(seen.queries, 20) << where;
        // The moves after the release have come through.
        const MouseReport state = t.driver.State();
        EXPECT_EQ(state.bx, 0) << where;
        if (bytes.find("40;3M") != std::string_view::npos) {
          EXPECT_EQ(state.cx / 8, 40) << where;
        }
        EXPECT_TRUE(t.driver.Settled()) << where;
      }
    }
  }
}

TEST(TerminalMouse, TwoClicksInOneReadAreTwoClicks) {
  for (const Loops& loops : kLoops) {
    DriverOnTerminal t;
    const std::string_view bytes = "\x1b[<0;22;25M\x1b[<0;22;25m\x1b[<0;22;25M\x1b[<0;22;25m";
    const Seen first = RunClick(t, loops, bytes, 0);
    // Arrival 99 lies beyond the 40 queries of the wait loop, so nothing new is reported: the
    // second click must come from what the driver still holds.
    const Seen second = RunClick(t, loops, "", 99);
    // Two presses and two releases are summed over both runs.
    EXPECT_EQ(first.presses + first.releases + second.presses + second.releases, 4) << loops.name;
    EXPECT_EQ(first.lostReleases + second.lostReleases, 0) << loops.name;
  }
}

TEST(TerminalMouse, AMoveAppliesAtOnceUnlessAButtonChangeWaitsBeforeIt) {
  DriverOnTerminal t;
  t.Report("\x1b[<35;11;4M");
  EXPECT_EQ(t.driver.PointerColumn(), 10) << "nothing waits: at once, before any query";
  EXPECT_EQ(t.driver.State().cx, 10 * 8);
  t.Report("\x1b[<0;12;4M\x1b[<0;12;4m\x1b[<35;30;9M");
  EXPECT_EQ(t.driver.PointerColumn(), 11) << "the release waits, and the move behind it";
  EXPECT_TRUE(t.driver.InputWaiting());
  // The press stays visible to a state query and a press query although its release has already
  // arrived; by the next state query the release and the move behind it have been applied.
  EXPECT_EQ(t.driver.State().bx, 1);
  EXPECT_EQ(t.driver.PressInfo(0).bx, 1);
  EXPECT_EQ(t.driver.State().bx, 0);
  EXPECT_EQ(t.driver.PointerColumn(), 29);
  EXPECT_FALSE(t.driver.InputWaiting());
}

TEST(TerminalMouse, ClicksWhileNobodyPollsAreCountedInFull) {
  DriverOnTerminal t;
  for (int i = 0; i < 300; ++i) t.Report("\x1b[<0;5;5M\x1b[<35;6;5M\x1b[<0;6;5m");
  int presses = 0;
  int releases = 0;
  // The first pass runs in any case; after that the loop goes on until the driver has settled,
  // with 2000 passes as the limit.
  for (int pass = 0; pass < 2000 && (pass == 0 || !t.driver.Settled()); ++pass) {
    t.driver.State();
    // Adding up is right because a query hands out only what came since the last one; a running
    // total would be counted again in each pass.
    presses += t.driver.PressInfo(0).bx;
    releases += t.driver.ReleaseInfo(0).bx;
  }
  EXPECT_EQ(presses, 300);
  EXPECT_EQ(releases, 300);
}

TEST(TerminalMouse, TheRightButtonAndTheOldReleaseOfAllButtons) {
  DriverOnTerminal t;
  // The quote is 34 - 32 = 2, the right button, and each ! is 1, the first column or row. The
  // right button shows as bit 1 of bx, so with the left one also down the state is 3.
  t.Report("\x1b[M\"!!");
  EXPECT_EQ(t.driver.State().bx, 2);
  t.driver.PressInfo(1);
  t.Report("\x1b[M !!");
  EXPECT_EQ(t.driver.State().bx, 3);
  t.driver.PressInfo(0);
  // An old release does not say which button went up, so it ends both, and each button counts one
  // release.
  t.Report("\x1b[M#!!");
  EXPECT_EQ(t.driver.State().bx, 0);
  EXPECT_EQ(t.driver.ReleaseInfo(0).bx, 1);
  EXPECT_EQ(t.driver.ReleaseInfo(1).bx, 1);
}

TEST(TerminalMouse, ReportsOutsideTheScreenStayWithinTheDriversRanges) {
  DriverOnTerminal t;
  t.driver.SetVerticalRange(0, 24 * 8);
  // Column 200 would be 199 * 8 = 1592 and row 90 would be 89 * 8 = 712; they are held at 632 and
  // 192.
  t.Report("\x1b[<35;200;90M");
  EXPECT_EQ(t.driver.State().cx, 79 * 8);
  EXPECT_EQ(t.driver.State().dx, 24 * 8);
}

}  // namespace
}  // namespace spiegel::platform
