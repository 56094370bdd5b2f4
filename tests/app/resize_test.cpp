// A screen that gets a new height while the viewer runs is laid out anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/main_loop.h"
#include "platform/key_codes.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::MouseCall;
using testing::NumberedLines;
using testing::ViewerWithFile;

constexpr int kLines = 200;

std::string File() { return NumberedLines(kLines - 1) + "line " + std::to_string(kLines - 1); }

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Line(int index) { return "line " + std::to_string(index); }

// The highest top line that still fills the text rows of a screen.
int LastTop(int rows) { return kLines - (rows - 1) + 1; }

// The status bar's figure for a last text row `line`: how far into the
// file that row's end is.
std::string Percent(int line) {
  const std::string file = File();
  std::size_t end = 0;
  for (int i = 0; i <= line && end < file.size(); ++i) end = std::min(file.find('\n', end), file.size() - 1) + 1;
  const std::string figure = std::to_string(end * 100 / file.size());
  return std::string(3 - figure.size(), ' ') + figure + "%";
}

bool ScreenShows(const platform::ScriptedPc& pc, const std::string& text) {
  for (int row = 0; row < pc.Rows(); ++row)
    if (pc.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

// The whole screen as after start-up at `rows` rows, showing the text from
// `top`.
void ExpectLayout(const Viewer& viewer, const platform::ScriptedPc& pc, int rows, int top) {
  const auto bottom = static_cast<std::uint8_t>(rows - 1);
  EXPECT_EQ(pc.Rows(), rows);
  EXPECT_EQ(viewer.console.window, (TextWindow{0, 0, 79, bottom}));
  EXPECT_EQ(viewer.startWindow, viewer.console.window);
  EXPECT_EQ(pc.RowText(0).rfind("PASCAL: TEST.PAS", 0), 0u) << pc.RowText(0);
  EXPECT_EQ(pc.RowText(0).substr(75, 4), Percent(top + rows - 3)) << "the figure of the new last text row";
  EXPECT_EQ(pc.RowText(rows - 1).rfind("1Hilfe", 0), 0u) << pc.RowText(rows - 1);
  EXPECT_EQ(viewer.viewport.drawnTopLine, top);
  EXPECT_EQ(Trimmed(pc.RowText(1)), Line(top));
  EXPECT_EQ(Trimmed(pc.RowText(rows - 2)), Line(top + rows - 3));
  EXPECT_EQ(viewer.dragZones.rowThird, bottom / 3);
  EXPECT_EQ(viewer.dragZones.rowTwoThirds, bottom * 2 / 3);
}

TEST(Resize, TheScreenTakesTheNewHeightFromTheSameTopLineAndPagesByIt) {
  struct Case {
    int from, to;
    int top;     // before
    int newTop;  // after: the refresh's clamp
  };
  const Case cases[] = {
      {25, 40, 5, 5},
      {40, 25, 5, 5},
      {25, 50, LastTop(25), LastTop(50)},  // the last page grows upwards
      {50, 25, LastTop(50), LastTop(50)},
      {25, 26, LastTop(25), LastTop(26)},  // a clamp by one line is no scroll on a cleared screen
      {24, 102, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + " rows");
    ViewerWithFile on(File(), c.from);
    Viewer& viewer = on.viewer;
    platform::ScriptedPc& pc = on.pc;
    viewer.viewport.topLine = static_cast<std::int16_t>(c.top);
    pc.Checkpoint([&] { ExpectLayout(viewer, pc, c.from, c.top); });
    pc.Resize(c.to);
    pc.SettledCheckpoint([&] {
      ExpectLayout(viewer, pc, c.to, c.newTop);
      EXPECT_EQ(pc.RowSets(), std::vector<int>{c.to});
      const auto& calls = pc.MouseCalls();
      EXPECT_NE(
          std::find(calls.begin(), calls.end(), MouseCall{0x0008, 0, 0, static_cast<std::uint16_t>((c.to - 1) * 8)}),
          calls.end())
          << "the mouse's range is the new screen's";
    });
    pc.ExtendedKey(key::kPgDn);
    pc.Checkpoint([&] { EXPECT_EQ(viewer.viewport.drawnTopLine, std::min(c.newTop + c.to - 3, LastTop(c.to))); });
    pc.Key(key::kEsc);
    MainLoop(viewer);
    EXPECT_TRUE(pc.ScriptDone());
    EXPECT_EQ(pc.StrayVideoWrites(), 0);
  }
}

TEST(Resize, ABoxOpenDuringTheChangeFinishesOnTheOldLayoutAndTheNewOneFollows) {
  ViewerWithFile on(File(), 25);
  Viewer& viewer = on.viewer;
  platform::ScriptedPc& pc = on.pc;
  pc.ExtendedKey(key::kF1);
  pc.Resize(40);
  pc.Checkpoint([&] {
    EXPECT_EQ(pc.Rows(), 25);
    EXPECT_TRUE(pc.RowSets().empty());
    EXPECT_TRUE(ScreenShows(pc, " Hilfe ")) << "the help screen is still open";
  });
  pc.Key(key::kEsc);
  pc.SettledCheckpoint([&] {
    ExpectLayout(viewer, pc, 40, 0);
    for (int row = 1; row <= 38; ++row) EXPECT_EQ(Trimmed(pc.RowText(row)), Line(row - 1)) << "row " << row;
  });
  pc.Key(key::kEsc);
  MainLoop(viewer);
  EXPECT_TRUE(pc.ScriptDone());
}

}  // namespace
}  // namespace spiegel
