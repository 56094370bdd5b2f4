// The box of the other keys as a user opens it: Shift-F1 as xterm sends it,
// and as rxvt and the Linux console send it, the sequence of F11 elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

TEST(OtherKeys, ShiftF1ShowsTheOtherKeysAndAKeyClosesThemWithoutActing) {
  TempDirectory directory("other-keys");
  directory.Write("demo.pas", NumberedSource("Demo", 58));
  const std::string program = directory.CopyProgram();
  PtyTerminal terminal(SpawnOptions::Command({program, "demo.pas"}).In(directory.Path()));
  ASSERT_TRUE(terminal.WaitForText("demo.pas"));
  terminal.Settle();
  const std::string screen = terminal.ScreenText();
  for (const std::string shiftF1 : {"\x1b[1;2P", "\x1b[23~"}) {
    terminal.Send(shiftF1);
    ASSERT_TRUE(terminal.WaitForText("Weitere Tasten")) << terminal.ScreenText();
    ASSERT_TRUE(terminal.WaitForText("Suchen mit Optionen"));
    EXPECT_NE(terminal.ScreenText().find("^Q P"), std::string::npos) << terminal.ScreenText();
    terminal.Send("3");  // closes the box; the tab width stays
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("Weitere Tasten") == std::string::npos; }));
    terminal.Settle();
    EXPECT_EQ(terminal.ScreenText(), screen);
  }
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
}

}  // namespace
}  // namespace spiegel::e2e
