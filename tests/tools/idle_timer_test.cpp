#include "tools/idle_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/boxes.h"
#include "platform/key_codes.h"
#include "tests/viewer_fixture.h"

namespace spiegel {
namespace {

using platform::MouseCall;
using platform::MouseInput;
using platform::ScriptedPc;
using testing::ViewerOnPc;

// A viewer as the start-up leaves it for the main loop: the pointer shown
// and the idle timer started at the tick byte of now.
struct Idle : ViewerOnPc {
  explicit Idle(bool withMouse = true, int rows = 25) : ViewerOnPc(rows, withMouse) {
    MouseShow(viewer.io);
    pc.ClearMouseCalls();
    viewer.idle.lastTick = pc.TickCountLow();
  }
};

// One pass of a dialog's wait loop: the poll, then a look at the keyboard.
void Pass(Idle& f) {
  f.viewer.io.IdlePoll();
  f.viewer.console.KeyPressed();
}

void RunScript(Idle& f) {
  while (!f.pc.ScriptDone()) Pass(f);
}

std::size_t SaverRuns(const ScriptedPc& pc) { return pc.PageSelects().size() / 2; }

using Ender = std::function<void(ScriptedPc&)>;

void PressAKey(ScriptedPc& pc) { pc.Key('x'); }

// Feeds the wait loop one tick at a time and gives the tick at which the
// saver started (0: not within the limit). From the saver's first frame the
// ender queues what ends it.
int TicksUntilSaver(Idle& f, int limit, const Ender& end = PressAKey) {
  const std::size_t runs = SaverRuns(f.pc);
  for (int tick = 1; tick <= limit; ++tick) {
    f.pc.Ticks(1);
    f.pc.Checkpoint([&f, &end] {
      if (f.pc.ActivePage() == 1) end(f.pc);
    });
    RunScript(f);
    if (SaverRuns(f.pc) > runs) return tick;
  }
  return 0;
}

std::vector<std::uint8_t> Page(ScriptedPc& pc, int page) {
  const auto video = pc.VideoMemory();
  const auto start = video.begin() + page * pc.PageSize();
  return {start, start + pc.PageSize()};
}

TEST(IdlePoll, StartsTheSaverOnceMoreThanTheDelayIsCountedAndTheZonesChangeWhen) {
  struct Case {
    const char* where;
    bool inBox;
    int column;  // -1: the pointer stays where the driver put it
    int row;
    int startsAt;  // 0: never
  };
  // The box below is the window {24, 8, 54, 15}.
  const Case cases[] = {
      {"no input", false, -1, -1, 3277},
      {"top right", false, 79, 0, 4},
      {"top, second from the right", false, 78, 0, 4},
      {"top, third from the right", false, 77, 0, 3277},
      {"second row, right", false, 79, 1, 3277},
      {"bottom right", false, 79, 24, 0},
      {"bottom, second from the right", false, 78, 24, 0},
      {"bottom, third from the right", false, 77, 24, 3277},
      {"row above the bottom, right", false, 79, 23, 3277},
      {"box: top row at its right edge", true, 54, 0, 4},
      {"box: top row right of it", true, 79, 0, 4},
      {"box: top row left of its edge", true, 52, 0, 3277},
      {"box: its bottom row at its right edge", true, 54, 15, 0},
      {"box: its bottom row left of its edge", true, 52, 15, 3277},
      {"box: the screen's bottom right", true, 79, 24, 3277},
  };
  for (const Case& c : cases) {
    Idle f;
    if (c.inBox) {
      OpenBox(f.viewer.io, 30, 7);
      ASSERT_EQ(f.viewer.console.window, (TextWindow{24, 8, 54, 15}));
    }
    if (c.column >= 0) f.pc.MouseMove(c.column, c.row);
    EXPECT_EQ(TicksUntilSaver(f, 4000), c.startsAt) << c.where;
  }
}

// A PC that sleeps whenever the viewer waits, as long as the viewer lets it:
// until the tick it waits for, at most 255 ticks (a whole turn of the low
// byte would go unseen). Gives the length of each sleep until the saver
// started, or until `most` sleeps.
std::vector<int> SleepsUntilSaver(Idle& f, int most) {
  std::vector<int> sleeps;
  Pass(f);
  while (SaverRuns(f.pc) == 0 && static_cast<int>(sleeps.size()) < most) {
    EXPECT_TRUE(f.pc.TickInterest().has_value());
    const int sleep = std::min<int>(f.pc.TickInterest().value_or(1), 255);
    sleeps.push_back(sleep);
    f.pc.SetTickCount(f.pc.TickCount() + static_cast<std::uint32_t>(sleep));
    f.pc.Checkpoint([&f] {
      if (f.pc.ActivePage() == 1) f.pc.Key('x');
    });
    RunScript(f);
  }
  return sleeps;
}

TEST(IdlePoll, AViewerWaitingWithoutInputSleepsUntilTheSaverIsDue) {
  {
    Idle f;
    const std::vector<int> sleeps = SleepsUntilSaver(f, 20);
    // 3277 ticks, the first poll past the delay: twelve whole turns and the rest.
    std::vector<int> expected(12, 255);
    expected.push_back(3277 - 12 * 255);
    EXPECT_EQ(sleeps, expected);
    EXPECT_EQ(SaverRuns(f.pc), 1u);
  }
  {
    Idle f;
    f.pc.MouseMove(79, 0);
    EXPECT_EQ(SleepsUntilSaver(f, 20), std::vector<int>{4}) << "the top-right corner";
  }
  {
    Idle f;
    f.pc.MouseMove(79, 24);
    EXPECT_EQ(SleepsUntilSaver(f, 20), std::vector<int>(20, 255)) << "the bottom-right corner";
    EXPECT_EQ(SaverRuns(f.pc), 0u);
  }
}

TEST(IdlePoll, CountsTheTickByteModulo256WhenPollsAreFarApart) {
  Idle f;
  f.pc.SetTickCount(0x1F0);
  f.viewer.idle.lastTick = f.pc.TickCountLow();
  Pass(f);  // the pointer found at start counts as a change
  const auto advance = [&f](std::uint32_t ticks) {
    f.pc.SetTickCount(f.pc.TickCount() + ticks);
    Pass(f);
  };
  for (int i = 0; i < 12; ++i) advance(255);
  EXPECT_EQ(f.viewer.idle.idleTicks, 3060);
  advance(216);
  advance(256);  // a whole turn of the byte between two polls goes unseen
  EXPECT_EQ(f.viewer.idle.idleTicks, kIdleDelay);
  EXPECT_EQ(SaverRuns(f.pc), 0u);
  f.pc.Key('x');  // waiting already when the saver starts: it ends at once
  advance(1);
  EXPECT_EQ(SaverRuns(f.pc), 1u);
  EXPECT_EQ(f.viewer.idle.idleTicks, 0);
  EXPECT_EQ(f.viewer.idle.lastTick, static_cast<std::uint8_t>(f.pc.TickCount()));
}

TEST(IdlePoll, AMovementEndingTheSaverInTheTopRightZoneStartsItAgainSoonAKeyDoesNot) {
  Idle f;
  f.pc.MouseMove(79, 0);
  const Ender moveWithinTheZone = [](ScriptedPc& pc) { pc.MouseMove(78, 0); };
  EXPECT_EQ(TicksUntilSaver(f, 10, moveWithinTheZone), 4);
  EXPECT_EQ(f.viewer.mouse.column, 78);
  EXPECT_EQ(TicksUntilSaver(f, 10), 4);
  // Ended by a key, the pointer has not moved: the full delay again.
  EXPECT_EQ(TicksUntilSaver(f, 4000), 3277);
}

TEST(IdlePoll, APressInPlaceRestartsTheCountAndAHeldButtonKeepsItRunning) {
  Idle f;
  EXPECT_EQ(TicksUntilSaver(f, 2000), 0);
  f.pc.Press(40, 12);  // where the pointer already is
  Pass(f);
  MousePresses(f.viewer.io);  // the loop takes the press in and follows the button
  EXPECT_EQ(TicksUntilSaver(f, 4000), 3277);
  // The saver ends after its first frame, because a button is down.
  EXPECT_EQ(f.pc.RandomBounds().size(), 1u);  // one frame: only the first star got its cell
  EXPECT_EQ(f.pc.ActivePage(), 0);
}

TEST(IdlePoll, AKeyEndingTheSaverIsDiscardedWithOrWithoutAMouse) {
  for (const bool withMouse : {true, false}) {
    Idle f(withMouse);
    const Ender pressF1 = [](ScriptedPc& pc) { pc.ExtendedKey(key::kF1); };
    EXPECT_EQ(TicksUntilSaver(f, 4000, pressF1), 3277) << withMouse;
    EXPECT_FALSE(f.viewer.console.KeyPressed()) << withMouse;  // both bytes of the extended key
    EXPECT_EQ(f.pc.MouseCalls().empty(), !withMouse);          // no mouse: no driver call at all
  }
}

TEST(IdlePoll, AWheelNotchEndsTheSaverAsItsFirstKey) {
  Idle f;
  const Ender turnTheWheel = [](ScriptedPc& pc) { pc.MouseReports({{MouseInput::Action::WheelDown, 0, 40, 12}}); };
  EXPECT_EQ(TicksUntilSaver(f, 4000, turnTheWheel), 3277);
  EXPECT_EQ(f.pc.ActivePage(), 0);
  // The saver's end empties the keyboard: all three Down keys of the notch
  // went with it, as keys typed at once would.
  EXPECT_FALSE(f.viewer.console.KeyPressed());
}

TEST(IdlePoll, AButtonPressEndingTheSaverStaysForTheCaller) {
  Idle f;
  const Ender pressInPlace = [](ScriptedPc& pc) { pc.Press(40, 12); };
  EXPECT_EQ(TicksUntilSaver(f, 4000, pressInPlace), 3277);
  EXPECT_EQ(MousePresses(f.viewer.io).count, 1);
}

TEST(IdlePoll, TypingInADialogDoesNotHoldTheSaverOffAndTheKeyThatEndsItIsLost) {
  Idle f(false);
  std::string typed;
  for (int tick = 1; tick <= 3277; ++tick) {
    f.pc.Ticks(1);
    f.pc.Key('a');
  }
  while (!f.pc.ScriptDone()) {
    f.viewer.io.IdlePoll();
    while (f.viewer.console.KeyPressed()) typed += static_cast<char>(f.viewer.console.ReadKey());
  }
  EXPECT_EQ(SaverRuns(f.pc), 1u);
  EXPECT_EQ(typed.size(), 3276u);
  EXPECT_FALSE(f.viewer.console.KeyPressed());
}

TEST(IdlePoll, ASaverStartedInADialogLeavesTheDialogAsItWas) {
  Idle f;
  f.viewer.console.attribute = 0x1F;
  OpenBox(f.viewer.io, 30, 7);
  CentreLine(f.viewer.io, "Suchen nach:");
  const TextWindow window = f.viewer.console.window;
  const auto page0 = Page(f.pc, 0);
  const auto cursor = f.pc.Cursor();
  const int cursorColumn = f.viewer.console.CursorColumn();
  const int cursorRow = f.viewer.console.CursorRow();

  f.pc.MouseMove(window.right, 0);
  // Five frames, then a key.
  const Ender afterFiveFrames = [](ScriptedPc& pc) {
    for (int frame = 2; frame <= 5; ++frame) pc.Checkpoint([] {});
    pc.Key('x');
  };
  EXPECT_EQ(TicksUntilSaver(f, 10, afterFiveFrames), 4);

  EXPECT_EQ(Page(f.pc, 0), page0);
  const auto page1 = Page(f.pc, 1);
  EXPECT_EQ(std::count(page1.begin(), page1.end(), 0xFA), 5);  // the saver drew there alone
  EXPECT_EQ(f.viewer.console.window, window);
  EXPECT_EQ(f.pc.Cursor(), cursor);
  EXPECT_EQ(f.viewer.console.CursorColumn(), cursorColumn);
  EXPECT_EQ(f.viewer.console.CursorRow(), cursorRow);
  EXPECT_EQ(f.pc.ActivePage(), 0);
  EXPECT_TRUE(f.pc.Driver().PointerVisible());
}

TEST(RunScreenSaver, ClearsPageOneByItsSizeAndAddsOneStarAFrameThenGivesPageZeroBack) {
  for (const int rows : {25, 50}) {
    Idle f(true, rows);
    ScriptedPc& pc = f.pc;
    const auto video = pc.VideoMemory();
    std::fill(video.begin(), video.end(), 0xAA);
    pc.FillScreen('P', 0x1E);
    const auto page0 = Page(pc, 0);
    const std::uint16_t pageSize = pc.PageSize();

    constexpr int kFrames = 12;
    for (int frame = 1; frame < kFrames; ++frame) pc.Checkpoint([] {});
    pc.Key('x');
    RunScreenSaver(f.viewer.io);

    // The same generator gives the stars' cells in the order they came up.
    ScriptedPc replay;
    std::vector<std::uint8_t> expected(pageSize, 0);
    for (int star = 0; star < kFrames; ++star) {
      const auto cell = static_cast<std::uint16_t>(replay.Random(pageSize) & ~1u);
      if (star < kFrames - 1) {  // the last one has its cell but is not drawn yet
        expected[cell] = 0xFA;
        expected[cell + 1u] = 0x0B;
      }
    }
    EXPECT_EQ(Page(pc, 1), expected) << rows;
    EXPECT_EQ(pc.RandomBounds(), std::vector<std::uint16_t>(kFrames, pageSize)) << rows;
    EXPECT_TRUE(std::all_of(video.begin() + 2 * pageSize, video.end(), [](std::uint8_t b) { return b == 0xAA; }))
        << rows;
    EXPECT_EQ(Page(pc, 0), page0) << rows;

    EXPECT_EQ(pc.PageSelects(), (std::vector<std::uint8_t>{1, 0}));
    const std::vector<MouseCall>& calls = pc.MouseCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), MouseCall{0x0002});
    EXPECT_EQ(calls.back(), MouseCall{0x0001});
    EXPECT_TRUE(std::all_of(calls.begin() + 1, calls.end() - 1, [](const MouseCall& c) { return c.ax == 0x0003; }));
    EXPECT_TRUE(pc.Driver().PointerVisible());
    EXPECT_FALSE(f.viewer.console.KeyPressed());
  }
}

// What one star slot holds after each frame of its life.
struct Frame {
  std::uint16_t state;
  std::uint8_t character;
  std::uint8_t attribute;
};

std::vector<Frame> LifeOfAStar(bool grows) {
  std::vector<Frame> life{{1, 'Q', 0x5A}};  // the cell is chosen, nothing written yet
  for (std::uint16_t state = 2; state <= 30; ++state) life.push_back({state, 0xFA, 0x0B});
  life.push_back({31, 0xFA, 0x0F});
  life.push_back({32, 0xF9, 0x0F});
  if (grows) {
    for (const auto& [state, character] : {std::pair<std::uint16_t, std::uint8_t>{33, 0x07}, {34, 0x04}, {35, 0xFE}})
      life.push_back({state, character, 0x0F});
    life.push_back({36, 0x0F, 0x0F});
    life.push_back({37, 0x0F, 0x0F});
  } else {
    life.push_back({37, 0xF9, 0x0F});
  }
  life.push_back({38, ' ', 0x0F});
  life.push_back({0, ' ', 0x0F});
  return life;
}

TEST(AnimateStar, AStarGlowsFlashesAndEitherVanishesOrGrowsThroughFourShapes) {
  for (const bool grows : {false, true}) {
    Idle f;
    ScriptedPc& pc = f.pc;
    SelectPage(f.viewer.io, 1);
    const std::uint16_t pageSize = pc.PageSize();
    pc.SetCell(7, 5, 'Q', 0x5A);  // page 0 holds the same cell
    pc.VideoMemory()[pageSize + 814] = 'Q';
    pc.VideoMemory()[pageSize + 815] = 0x5A;
    pc.QueueRandom(815);  // the lowest bit is cleared: column 7, row 5
    pc.QueueRandom(grows ? 0 : 5);
    pc.QueueRandom(2 * 80);  // the next life's cell: column 0, row 1

    StarSlot slot;
    int frame = 0;
    for (const Frame& expected : LifeOfAStar(grows)) {
      AnimateStar(f.viewer.pc, slot);
      ++frame;
      EXPECT_EQ(slot.state, expected.state) << grows << " frame " << frame;
      EXPECT_EQ(slot.address, pageSize + 814) << grows << " frame " << frame;
      EXPECT_EQ(pc.Char(7, 5, 1), expected.character) << grows << " frame " << frame;
      EXPECT_EQ(pc.Attr(7, 5, 1), expected.attribute) << grows << " frame " << frame;
    }
    AnimateStar(f.viewer.pc, slot);
    EXPECT_EQ(slot.state, 1);
    EXPECT_EQ(slot.address, pageSize + 160);
    EXPECT_EQ(pc.RandomBounds(), (std::vector<std::uint16_t>{pageSize, 8, pageSize}));
    EXPECT_EQ(pc.Char(7, 5, 0), 'Q');
    EXPECT_EQ(pc.Attr(7, 5, 0), 0x5A);
  }
}

}  // namespace
}  // namespace spiegel
