// Clicks whose press and release arrive together, as one read of a terminal
// brings them (xterm, a touchpad tap, a slow link), in every mouse loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "console/mouse_services.h"
#include "platform/key_codes.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::MouseInput;
using platform::ScriptedPc;
using testing::NumberedLines;
using testing::ViewerWithFile;

using key::kEsc;
using key::kF2;
// The tests look for the saved file under this name, and the save box's width makes the OK column
// below depend on it.
const std::string kConfigName = "C:\\TOOLS\\SPIEGEL.CFG";
// The save box's OK for that name on 25 rows.
constexpr int kOkColumn = 35;
constexpr int kOkRow = 13;

// Shorthands for the reports of one read. Columns and rows count from 0, so row 24 is the key bar
// on 25 rows.
MouseInput Move(int column, int row) { return {MouseInput::Action::Move, 0, column, row}; }
MouseInput Down(int column, int row) { return {MouseInput::Action::Press, 0, column, row}; }
MouseInput Up(int column, int row) { return {MouseInput::Action::Release, 0, column, row}; }

// A left click on the cell in one read: alone, or with motion before, during
// and after it (the pointer ends up elsewhere, off every field).
using Click = std::function<void(ScriptedPc&, int column, int row)>;
const std::vector<std::pair<const char*, Click>> kClicks = {
    {"alone", [](ScriptedPc& pc, int column, int row) { pc.FastClick(column, row); }},
    {"among moves",
     [](ScriptedPc& pc, int column, int row) {
       // The press lands one column left of the cell asked for and the release on the cell itself.
       // A script must therefore pick a column whose left neighbour belongs to the same field: a
       // click on 28 presses at 27.
       pc.MouseReports({Move(column - 2, row), Move(column - 1, row), Down(column - 1, row), Move(column, row),
                        Up(column, row), Move(40, 12), Move(41, 12)});
     }},
};

// The last pointer shape set, if any: a click must not leave the pressed one.
bool PressedPointerLeft(const ScriptedPc& pc) {
  // Searches backwards, so the first call found with AX = 0Ah, the mouse driver's "define text
  // cursor", is the latest shape set. Its two masks arrive in CX and DX.
  for (auto call = pc.MouseCalls().rbegin(); call != pc.MouseCalls().rend(); ++call)
    if (call->ax == 0x000A) return call->cx == kPressedPointer.screenMask && call->dx == kPressedPointer.cursorMask;
  // With no shape ever set, the pointer can't be the pressed one.
  return false;
}

// The script queues input using whichever click it is handed; expect looks at the viewer after the
// main loop has ended.
struct Case {
  const char* what;
  std::function<void(ScriptedPc&, const Click&)> script;
  std::function<void(const ViewerWithFile&)> expect;
};

// Runs every script with both kinds of click. The expected values are chosen so that a click lost
// or counted twice shows up where the result depends on the count.
TEST(FastClick, ActsOnceInEveryLoopAndLeavesTheNormalPointer) {
  const Case cases[] = {
      {"a key-bar field (case style)", [](ScriptedPc& pc, const Click& click) { click(pc, 28, 24); },
       [](const ViewerWithFile& on) { EXPECT_EQ(on.viewer.settings.caseStyle, CaseStyle::Lower); }},
      {"the same field twice",
       [](ScriptedPc& pc, const Click& click) {
         // Two clicks step Upper to Lower to Capitalised. One lost click would leave Lower, one
         // counted twice AsWritten.
         click(pc, 28, 24);
         click(pc, 28, 24);
       },
       [](const ViewerWithFile& on) { EXPECT_EQ(on.viewer.settings.caseStyle, CaseStyle::Capitalised); }},
      {"the save box's OK",
       [](ScriptedPc& pc, const Click& click) {
         // Two columns into the button, so the variant among moves, which presses at 36, still
         // starts on OK.
         pc.ExtendedKey(kF2);
         click(pc, kOkColumn + 2, kOkRow);
       },
       [](const ViewerWithFile& on) { EXPECT_TRUE(on.pc.FileBytes(kConfigName).has_value()); }},
      {"the save box through its key-bar field",
       [](ScriptedPc& pc, const Click& click) {
         // The first click is taken by the main loop and opens the box, the second by the box's
         // own loop.
         click(pc, 11, 24);
         click(pc, kOkColumn + 2, kOkRow);
       },
       [](const ViewerWithFile& on) { EXPECT_TRUE(on.pc.FileBytes(kConfigName).has_value()); }},
      {"the message box after a failed save",
       [](ScriptedPc& pc, const Click& click) {
         // Creating the file is made to fail, so the click at 5,5 has a message box to answer, and
         // no file may exist afterwards.
         pc.FailCreate(kConfigName);
         pc.ExtendedKey(kF2);
         pc.Key(' ');
         click(pc, 5, 5);
       },
       [](const ViewerWithFile& on) { EXPECT_FALSE(on.pc.FileBytes(kConfigName).has_value()); }},
      {"the colour lists",
       [](ScriptedPc& pc, const Click& click) {
         // The built-in schemes give Reserved the foregrounds 0x0E and 0x0A, so 0x0C can only come
         // from the clicks in the two lists.
         click(pc, 36, 24);
         click(pc, 29, 7);  // "Reservierte Wörter"
         click(pc, 31, 4);  // "Rot"
         pc.Key(kEsc);
       },
       [](const ViewerWithFile& on) { EXPECT_EQ(on.viewer.colours[ColourRole::Reserved] & 0x0F, 0x0C); }},
      {"the search box, cancelled beside it",
       [](ScriptedPc& pc, const Click& click) {
         click(pc, 52, 24);
         click(pc, 3, 3);
       },
       [](const ViewerWithFile& on) { EXPECT_EQ(on.viewer.viewport.topLine, 0); }},
  };
  for (const auto& [clickName, click] : kClicks) {
    for (const Case& c : cases) {
      // A fresh viewer for each pair, so no setting or colour carries over from the case before.
      ViewerWithFile on(NumberedLines(60));
      c.script(on.pc, click);
      // Queued last, to end the main loop once the script's own input is used up.
      on.pc.Key(kEsc);
      const std::string where = std::string(c.what) + ", " + clickName;
      try {
        MainLoop(on.viewer);
      } catch (const platform::ScriptStalled& stalled) {
        // A stalled script is reported and skipped, so the remaining pairs still run.
        ADD_FAILURE() << where << ": " << stalled.what();
        continue;
      }
      EXPECT_TRUE(on.pc.ScriptDone()) << where;
      c.expect(on);
      EXPECT_FALSE(PressedPointerLeft(on.pc)) << where;
      EXPECT_EQ(on.pc.Driver().ButtonBits(), 0) << where;
    }
  }
}

// No Esc is queued here: the click alone has to end the loop.
TEST(FastClick, OnTheQuitFieldEndsTheLoop) {
  ViewerWithFile on(NumberedLines(60));
  on.pc.FastClick(75, 24);
  MainLoop(on.viewer);
  EXPECT_TRUE(on.viewer.quitRequested);
  EXPECT_TRUE(on.pc.ScriptDone());
}

TEST(Wheel, ANotchMovesThreeLinesAndWakesTheScreenLikeAKey) {
  ViewerWithFile on(NumberedLines(60));
  on.pc.MouseReports({{MouseInput::Action::WheelDown, 0, 40, 12}});
  on.pc.Checkpoint([&] { EXPECT_EQ(on.viewer.viewport.drawnTopLine, 3); });
  on.pc.MouseReports({{MouseInput::Action::WheelDown, 0, 40, 12}, {MouseInput::Action::WheelUp, 0, 40, 12}});
  on.pc.Checkpoint([&] { EXPECT_EQ(on.viewer.viewport.drawnTopLine, 3); });
  // This runs while the script is still being queued, so the loop starts with 1000. No key comes
  // before the last checkpoint, so wheel input must have brought the count to 0.
  on.viewer.idle.idleTicks = 1000;
  on.pc.MouseReports({{MouseInput::Action::WheelUp, 0, 40, 12}});
  on.pc.Checkpoint([&] {
    EXPECT_EQ(on.viewer.viewport.drawnTopLine, 0);
    EXPECT_EQ(on.viewer.idle.idleTicks, 0);
  });
  on.pc.Key(kEsc);
  MainLoop(on.viewer);
  EXPECT_TRUE(on.pc.ScriptDone());
}

}  // namespace
}  // namespace spiegel
