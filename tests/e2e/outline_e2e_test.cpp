// Ctrl-O in the real program: the outline's box with a filter, a jump to a
// declaration and Esc, a unit opened from its row with Ctrl-Q P back, an
// include named without its extension, and a unit nowhere to be found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

constexpr const char* kCtrlO = "\x0f";
constexpr const char* kCtrlQ = "\x11";

std::string Filler(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "{ Zeile " + std::to_string(i) + " }\n";
  return text;
}

struct Sources : TempDirectory {
  Sources() : TempDirectory("outline") {
    Write("haupt.pas", "program Haupt;\nuses Helfer;\n" + Filler(60) + "procedure Rechne;\nbegin\nend;\n" + Filler(60) +
                           "begin\nend.\n");
    Write("helfer.pas", "unit Helfer;\ninterface\nimplementation\nend.\n");
  }
  // A program whose include file is named without its extension and whose
  // second unit lies nowhere.
  void WriteIncluding() {
    Write("mit.pas", "program Mit;\nuses SysUtils;\n{$I teile}\nbegin\nend.\n");
    Write("Teile.inc", "procedure Teil;\nbegin\nend;\n");
  }
  SpawnOptions Open(std::vector<std::string> names) const { return SpawnOptions::Program(std::move(names)).In(Path()); }
};

bool Shows(const PtyTerminal& terminal, const std::string& name) {
  return terminal.RowText(0).find("PASCAL: " + name + " ") == 0;
}

void Quit(PtyTerminal& terminal) {
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
}

TEST(OutlineE2e, CtrlOFiltersJumpsAndEscLeavesTheView) {
  const Sources files;
  PtyTerminal terminal(files.Open({"haupt.pas"}));
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, "haupt.pas"); })) << terminal.ScreenText();
  terminal.Send(kCtrlO);
  ASSERT_TRUE(terminal.WaitForText(" Übersicht ")) << terminal.ScreenText();
  // The rows as written; the text behind them in the case style shown.
  EXPECT_NE(terminal.RowText(3).find("program Haupt;"), std::string::npos) << terminal.ScreenText();
  EXPECT_NE(terminal.RowText(4).find("uses Helfer"), std::string::npos) << terminal.ScreenText();
  EXPECT_NE(terminal.RowText(5).find("procedure Rechne;"), std::string::npos) << terminal.ScreenText();
  EXPECT_NE(terminal.RowText(5).find(" 63 "), std::string::npos) << terminal.RowText(5);
  terminal.Send("\x1b");  // closes the box, the view stays
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1) == "PROGRAM Haupt;"; })) << terminal.ScreenText();
  EXPECT_TRUE(terminal.Running());
  terminal.Send(kCtrlO);
  ASSERT_TRUE(terminal.WaitForText(" Übersicht ")) << terminal.ScreenText();
  terminal.Send("rech");
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(4).find("uses") == std::string::npos; }))
      << terminal.ScreenText();
  EXPECT_NE(terminal.RowText(3).find("procedure Rechne;"), std::string::npos) << terminal.ScreenText();
  terminal.Send("\r");
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1) == "PROCEDURE Rechne;"; })) << terminal.ScreenText();
  terminal.Send(std::string(kCtrlQ) + "p");
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1) == "PROGRAM Haupt;"; })) << terminal.ScreenText();
  Quit(terminal);
}

TEST(OutlineE2e, AUnitOpensFromItsRowAndCtrlQPGoesBack) {
  const Sources files;
  PtyTerminal terminal(files.Open({"haupt.pas"}));
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, "haupt.pas"); })) << terminal.ScreenText();
  terminal.Send(kCtrlO);
  ASSERT_TRUE(terminal.WaitForText(" Übersicht ")) << terminal.ScreenText();
  terminal.Send("helfer\r");
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, "helfer.pas"); })) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(1), "UNIT Helfer;");
  terminal.Send(std::string(kCtrlQ) + "p");
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, "haupt.pas"); })) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(1), "PROGRAM Haupt;");
  Quit(terminal);
}

TEST(OutlineE2e, AnIncludeWithoutItsExtensionOpensAndAMissingUnitIsReported) {
  Sources files;
  files.WriteIncluding();
  PtyTerminal terminal(files.Open({"mit.pas"}));
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, "mit.pas"); })) << terminal.ScreenText();
  terminal.Send(kCtrlO);
  ASSERT_TRUE(terminal.WaitForText(" Übersicht ")) << terminal.ScreenText();
  terminal.Send("sysutils\r");
  ASSERT_TRUE(terminal.WaitForText("Kann Unit nicht finden:")) << terminal.ScreenText();
  EXPECT_TRUE(terminal.WaitForText("SysUtils")) << terminal.ScreenText();
  // The message closes (taking every key that waits with it); the view
  // stays on the program.
  terminal.Send("\r");
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("Kann Unit") == std::string::npos; }))
      << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(1), "PROGRAM Mit;");
  EXPECT_TRUE(Shows(terminal, "mit.pas"));
  terminal.Send(kCtrlO);
  ASSERT_TRUE(terminal.WaitForText(" Übersicht ")) << terminal.ScreenText();
  terminal.Send("teile\r");
  ASSERT_TRUE(terminal.WaitFor([&] { return Shows(terminal, "Teile.inc"); })) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(1), "PROCEDURE Teil;");
  Quit(terminal);
}

}  // namespace
}  // namespace spiegel::e2e
