// Jumps through the main loop's keys: the Ctrl-Q prefix, and the way back
// with Ctrl-Q P through the places the jumps left.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "platform/key_codes.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::ScriptedPc;
using testing::NumberedLines;
using testing::ViewerWithFile;

using key::kCtrlQ;
using key::kEnter;
using key::kEsc;

// Top lines count from 0 and the text fills 23 rows, so the last page of the 200 lines starts at
// 177 and shows 177 to 199.
constexpr int kLastTop = 200 - 23;

struct OnLines : ViewerWithFile {
  OnLines(std::int64_t topLine = 0, std::int64_t columnOffset = 0) : ViewerWithFile(NumberedLines(199) + "line 199") {
    viewer.viewport.topLine = topLine;
    viewer.viewport.columnOffset = columnOffset;
    RefreshText(viewer.display);
  }
  // Keys and checkpoints are queued first and played here. The closing Esc ends the main loop, and
  // an earlier quit would leave part of the script unread and fail the last check.
  void Run() {
    pc.Key(kEsc);
    MainLoop(viewer);
    EXPECT_TRUE(pc.ScriptDone());
  }
};

using Script = std::function<void(ScriptedPc&)>;

void GoToLine(ScriptedPc& pc, const std::string& entry) {
  pc.Key(key::kCtrlG);
  pc.Keys(entry);
  pc.Key(kEnter);
}

void SearchFor(ScriptedPc& pc, const std::string& text) {
  pc.ExtendedKey(key::kF7);
  pc.Keys(text);
  pc.Key(kEnter);
}

void Back(ScriptedPc& pc) {
  pc.Key(kCtrlQ);
  pc.Key('p');
}

TEST(CtrlQ, CompletesItsCommandsAndOtherwiseTheKeyActsAlone) {
  const struct {
    std::string name;
    Script keys;
    int topLine;
    int tabWidth;
  } cases[] = {
      {"R: the start", [](ScriptedPc& pc) { pc.Key(kCtrlQ), pc.Key('R'); }, 0, 4},
      {"r", [](ScriptedPc& pc) { pc.Key(kCtrlQ), pc.Key('r'); }, 0, 4},
      {"C: the end", [](ScriptedPc& pc) { pc.Key(kCtrlQ), pc.Key('C'); }, kLastTop, 4},
      {"c", [](ScriptedPc& pc) { pc.Key(kCtrlQ), pc.Key('c'); }, kLastTop, 4},
      {"P with no jump made does nothing", [](ScriptedPc& pc) { pc.Key(kCtrlQ), pc.Key('P'); }, 50, 4},
      {"a digit sets the tab width", [](ScriptedPc& pc) { pc.Key(kCtrlQ), pc.Key('3'); }, 50, 3},
      {"Down moves a line", [](ScriptedPc& pc) { pc.Key(kCtrlQ), pc.ExtendedKey(key::kDown); }, 51, 4},
      {"Ctrl-R is a page up", [](ScriptedPc& pc) { pc.Key(kCtrlQ), pc.Key(key::kCtrlR); }, 28, 4},
      {"a key that completes nothing uses the prefix up",
       [](ScriptedPc& pc) { pc.Key(kCtrlQ), pc.Key('x'), pc.Key('R'); }, 50, 4},
      {"a second Ctrl-Q waits anew", [](ScriptedPc& pc) { pc.Key(kCtrlQ), pc.Key(kCtrlQ), pc.Key('R'); }, 0, 4},
      {"a key-bar click acts alone and ends the wait",
       [](ScriptedPc& pc) {
         // The click widens the tab from 4 to 5 and uses up the prefix, so the R that follows must
         // not go to the start: the top line stays 50.
         pc.Key(kCtrlQ);
         pc.Press(42, 24);  // field 6: the tab one wider
         pc.Release(42, 24);
         pc.Key('R');
       },
       50, 5},
  };
  for (const auto& c : cases) {
    OnLines on(50);
    on.viewer.settings.tabWidth = 4;
    c.keys(on.pc);
    // This runs inside MainLoop, after the case's keys and before the Esc that Run adds.
    on.pc.Checkpoint([&] {
      EXPECT_EQ(on.viewer.viewport.drawnTopLine, c.topLine) << c.name;
      EXPECT_EQ(on.viewer.settings.tabWidth, c.tabWidth) << c.name;
      EXPECT_FALSE(on.viewer.afterCtrlQ) << c.name;
    });
    on.Run();
  }
  // The Esc is itself under test here, so MainLoop is called directly: the second Esc that Run
  // adds would stay unread and fail ScriptDone.
  OnLines on(50);
  on.pc.Key(kCtrlQ);
  on.pc.Key(kEsc);  // quits, as Esc alone
  MainLoop(on.viewer);
  EXPECT_TRUE(on.viewer.quitRequested);
  EXPECT_TRUE(on.pc.ScriptDone());
}

// End, a line gone to and a search's match; Ctrl-Q P then walks back
// through the places they left, newest first, each without a mark, and
// once there is none left does nothing, not even a redraw.
TEST(WayBack, WalksBackThroughThreeJumpsInOrder) {
  // End goes from 0 to 177, the line entry to 99 and the search to 150. The places left are thus
  // 0, 177 and 99, and the way back gives them in reverse.
  OnLines on;
  on.pc.ExtendedKey(key::kEnd);
  GoToLine(on.pc, "100,5");
  SearchFor(on.pc, "line 150");
  on.pc.Checkpoint([&] {
    ASSERT_EQ(on.viewer.viewport.drawnTopLine, 150);
    ASSERT_EQ(on.viewer.search.highlight, 1);
  });
  const int places[] = {99, kLastTop, 0};
  for (const int topLine : places) {
    Back(on.pc);
    // The top line is captured by value because the checkpoint runs in on.Run(), when the loop
    // variable is gone.
    on.pc.Checkpoint([&on, topLine] {
      EXPECT_EQ(on.viewer.viewport.drawnTopLine, topLine);
      EXPECT_EQ(on.viewer.search.highlight, 0) << topLine;
      for (int row = 1; row < 24; ++row)
        EXPECT_NE(on.pc.Attr(0, row), on.viewer.colours[ColourRole::StatusText]) << topLine << ", row " << row;
    });
  }
  // A cell is planted straight on the screen, where a redraw of the text would overwrite it. Both
  // ways to finish the command, the letter and Ctrl-P, are then tried with no place left.
  on.pc.Checkpoint([&] { on.pc.SetCell(10, 5, '#', 0x4E); });
  Back(on.pc);
  on.pc.Key(kCtrlQ);
  on.pc.Key(key::kCtrlP);
  on.pc.SettledCheckpoint([&] {
    EXPECT_EQ(on.viewer.viewport.drawnTopLine, 0);
    EXPECT_EQ(on.pc.Char(10, 5), '#');  // nothing was drawn
  });
  on.Run();
}

// What is a jump and what is none: the places successive Ctrl-Q P lead
// to after a script, until the way back ends.
TEST(WayBack, KeepsTheJumpsThatMovedTheView) {
  struct Place {
    int topLine;
    int columnOffset;
  };
  // The expected places are listed newest first, without the extra step back that finds nothing.
  // In the first case the page up leaves 177 after the second End, so a place wrongly kept there
  // would come up before 0.
  const struct {
    std::string name;
    int topLine, columnOffset;  // where the view starts
    Script keys;
    std::vector<Place> back;
  } cases[] = {
      {"End on the last page is none",
       0,
       0,
       [](ScriptedPc& pc) { pc.ExtendedKey(key::kEnd), pc.ExtendedKey(key::kEnd), pc.ExtendedKey(key::kPgUp); },
       {{0, 0}}},
      {"Home at the top is none",
       0,
       0,
       [](ScriptedPc& pc) { pc.ExtendedKey(key::kHome), pc.ExtendedKey(key::kDown); },
       {}},
      {"Home keeps the column it left", 30, 20, [](ScriptedPc& pc) { pc.ExtendedKey(key::kHome); }, {{30, 20}}},
      {"Home on the first page, scrolled sideways",
       0,
       20,
       [](ScriptedPc& pc) { pc.ExtendedKey(key::kHome); },
       {{0, 20}}},
      {"Ctrl-PgUp, Ctrl-PgDn, Ctrl-Q R, Ctrl-Q C",
       50,
       0,
       [](ScriptedPc& pc) {
         // From 50 the four jumps lead to 0, 177, 0 and 177, leaving 50, 0, 177 and 0 behind.
         pc.ExtendedKey(key::kCtrlPgUp), pc.ExtendedKey(key::kCtrlPgDn);
         pc.Key(kCtrlQ), pc.Key('r'), pc.Key(kCtrlQ), pc.Key('c');
       },
       {{0, 0}, {kLastTop, 0}, {0, 0}, {50, 0}}},
      {"a scroll is no jump",
       50,
       0,
       [](ScriptedPc& pc) { pc.ExtendedKey(key::kPgDn), pc.ExtendedKey(key::kDown); },
       {}},
      {"a search that misses is none", 50, 0, [](ScriptedPc& pc) { SearchFor(pc, "nowhere"), pc.Key(kEnter); }, {}},
      {"a search box left with Esc is none",
       50,
       0,
       [](ScriptedPc& pc) { pc.ExtendedKey(key::kF7), pc.Keys("line 9"), pc.Key(kEsc); },
       {}},
      {"Shift-F7 and the search's key-bar field are jumps",
       50,
       0,
       [](ScriptedPc& pc) {
         pc.Press(51, 24), pc.Release(51, 24), pc.Keys("line 6"), pc.Key(kEnter);  // line 60
         pc.ExtendedKey(key::kShiftF7);                                            // line 61
       },
       {{60, 0}, {50, 0}}},
      {"a search with options is a jump",
       50,
       0,
       [](ScriptedPc& pc) { pc.Key(kCtrlQ), pc.Key('f'), pc.Keys("line 6"), pc.Key(kEnter), pc.Key(kEnter); },
       {{50, 0}}},
      {"a line box left with Esc is none", 50, 0, [](ScriptedPc& pc) { pc.Key(key::kCtrlG), pc.Key(kEsc); }, {}},
      {"the top line gone to is none", 50, 0, [](ScriptedPc& pc) { GoToLine(pc, "51"), pc.ExtendedKey(key::kUp); }, {}},
      {"a line in the last screenful, gone to from the last page, is none",
       kLastTop,
       0,
       [](ScriptedPc& pc) { GoToLine(pc, "190"), pc.ExtendedKey(key::kUp); },
       {}},
      {"a new jump after walking back",
       0,
       0,
       [](ScriptedPc& pc) {
         // The three entries leave 0, 19 and 39 behind. Two steps back use up 39 and 19, and the
         // jump to 120 then keeps 19 again on top of 0.
         GoToLine(pc, "20"), GoToLine(pc, "40"), GoToLine(pc, "60");
         Back(pc), Back(pc);   // at 19
         GoToLine(pc, "120");  // 39 and 59 dropped
       },
       {{19, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    OnLines on(c.topLine, c.columnOffset);
    c.keys(on.pc);
    std::vector<Place> visited;
    // One step more than the expected places is queued, to show that the way back ends there.
    for (std::size_t k = 0; k <= c.back.size(); ++k) {
      Back(on.pc);
      on.pc.SettledCheckpoint([&] {
        // The drawn position is recorded, not the requested one, so a step that moved the viewport
        // without redrawing would be noticed.
        visited.push_back({static_cast<int>(on.viewer.viewport.drawnTopLine),
                           static_cast<int>(on.viewer.viewport.drawnColumnOffset)});
      });
    }
    on.Run();
    // The list is filled only while Run plays the script. Its size is asserted because the loop
    // below indexes it by the expected places.
    ASSERT_EQ(visited.size(), c.back.size() + 1) << c.name;
    for (std::size_t k = 0; k < c.back.size(); ++k) {
      EXPECT_EQ(visited[k].topLine, c.back[k].topLine) << c.name << ", back " << k + 1;
      EXPECT_EQ(visited[k].columnOffset, c.back[k].columnOffset) << c.name << ", back " << k + 1;
    }
    // The last Ctrl-Q P found nothing more: the view stayed.
    const Place last = visited.back();
    // With no expected places there is a single entry and none before it; the -1 values are then
    // not compared, as the condition below skips such cases.
    const Place before = visited.size() > 1 ? visited[visited.size() - 2] : Place{-1, -1};
    if (!c.back.empty()) {
      EXPECT_EQ(last.topLine, before.topLine) << c.name;
      EXPECT_EQ(last.columnOffset, before.columnOffset) << c.name;
    }
  }
}

}  // namespace
}  // namespace spiegel
