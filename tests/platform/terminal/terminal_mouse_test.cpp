// Mouse reports from the terminal as the emulated driver counts them.
#include <gtest/gtest.h>

#include <string_view>

#include "platform/mouse_driver.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_pc.h"

namespace spiegel::platform {
namespace {

struct DriverOnTerminal {
  DriverOnTerminal() { driver.Reset(25); }
  void Report(std::string_view bytes) {
    for (const InputEvent& event : decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}))
      if (event.kind == InputEvent::Kind::Mouse) ApplyMouseInput(driver, event.mouse);
  }
  KeyDecoder decoder;
  MouseDriver driver;
};

TEST(TerminalMouse, BeforeTheFirstReportThePointerIsCentredAndHidden) {
  DriverOnTerminal t;
  const MouseReport state = t.driver.State();
  EXPECT_EQ(state.cx, 320);
  EXPECT_EQ(state.dx / 8, 12);
  EXPECT_FALSE(t.driver.PointerVisible());
}

TEST(TerminalMouse, AFastClickBetweenTwoQueriesCountsAsPressAndRelease) {
  DriverOnTerminal t;
  t.Report("\x1b[<0;11;4M\x1b[<32;12;4M\x1b[<0;13;5m");
  const MouseReport presses = t.driver.PressInfo(0);
  EXPECT_EQ(presses.bx, 1);
  EXPECT_EQ(presses.cx, 10 * 8);  // pixels: the cell times 8
  EXPECT_EQ(presses.dx, 3 * 8);
  const MouseReport releases = t.driver.ReleaseInfo(0);
  EXPECT_EQ(releases.bx, 1);
  EXPECT_EQ(releases.cx, 12 * 8);
  EXPECT_EQ(releases.dx, 4 * 8);
  EXPECT_EQ(t.driver.State().bx, 0);
  EXPECT_EQ(t.driver.PressInfo(0).bx, 0) << "reset by the query";
}

TEST(TerminalMouse, TheRightButtonAndTheOldReleaseOfAllButtons) {
  DriverOnTerminal t;
  t.Report("\x1b[M\"!!\x1b[M !!");
  EXPECT_EQ(t.driver.State().bx, 3);
  t.Report("\x1b[M#!!");
  EXPECT_EQ(t.driver.State().bx, 0);
  EXPECT_EQ(t.driver.ReleaseInfo(0).bx, 1);
  EXPECT_EQ(t.driver.ReleaseInfo(1).bx, 1);
}

TEST(TerminalMouse, ReportsOutsideTheScreenStayWithinTheDriversRanges) {
  DriverOnTerminal t;
  t.driver.SetVerticalRange(0, 24 * 8);
  t.Report("\x1b[<35;200;90M");
  EXPECT_EQ(t.driver.State().cx, 79 * 8);
  EXPECT_EQ(t.driver.State().dx, 24 * 8);
}

}  // namespace
}  // namespace spiegel::platform
