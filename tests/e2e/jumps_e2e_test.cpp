// Going to a line and the way back in the real program, with the keys as
// a terminal sends them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

constexpr const char* kCtrlG = "\x07";
constexpr const char* kCtrlQ = "\x11";
constexpr const char* kEnd = "\x1b[F";
constexpr const char* kF7 = "\x1b[18~";

constexpr int kBlue = 4;
constexpr int kCyan = 6;

// 203 lines: "program Sprung;", "  WriteLn('Zeile k');" for k from 1 to
// 200 on line k + 1, "end." and the empty line after it.
struct Sprung : TempDirectory {
  Sprung() : TempDirectory("jumps"), program(CopyProgram()) { Write("sprung.pas", NumberedSource("Sprung", 200)); }
  SpawnOptions Open() const { return SpawnOptions::Command({program, "sprung.pas"}).In(Path()); }
  std::string program;
};

bool Top(const PtyTerminal& terminal, std::string_view start) { return terminal.RowText(1).rfind(start, 0) == 0; }

void Quit(PtyTerminal& terminal) {
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
  EXPECT_FALSE(terminal.AltScreen());
  EXPECT_TRUE(terminal.CanonicalMode());
}

TEST(JumpsE2e, CtrlGIntoTheLastScreenfulKeepsItFullAndMarksTheLine) {
  const Sprung files;
  PtyTerminal terminal(files.Open());
  ASSERT_TRUE(terminal.WaitForText("Zeilen"));
  terminal.Send(kCtrlG);
  ASSERT_TRUE(terminal.WaitForText(" Gehe zu Zeile ")) << terminal.ScreenText();
  EXPECT_NE(terminal.ScreenText().find("Zeile oder Zeile,Spalte:"), std::string::npos);
  terminal.Send("195\r");
  // The last page: line 181 on top, "end." on the last text row but one.
  ASSERT_TRUE(terminal.WaitFor([&] { return Top(terminal, "  WriteLn('Zeile 180');"); })) << terminal.ScreenText();
  terminal.Settle();
  EXPECT_EQ(terminal.ScreenText().find("Gehe zu Zeile"), std::string::npos);
  EXPECT_EQ(terminal.RowText(22), "END.");
  // Line 195 on row 15, marked from its first character that is no blank
  // to its end.
  ASSERT_EQ(terminal.RowText(15), "  WriteLn('Zeile 194');");
  EXPECT_EQ(terminal.CellAt(1, 15).background, kBlue);
  for (int column = 2; column < 23; ++column) EXPECT_EQ(terminal.CellAt(column, 15).background, kCyan) << column;
  EXPECT_EQ(terminal.CellAt(23, 15).background, kBlue);
  EXPECT_EQ(terminal.CellAt(2, 14).background, kBlue);
  Quit(terminal);
}

TEST(JumpsE2e, CtrlQPWalksBackThroughThreeJumps) {
  const Sprung files;
  PtyTerminal terminal(files.Open());
  ASSERT_TRUE(terminal.WaitForText("Zeilen"));
  terminal.Send(kEnd);
  ASSERT_TRUE(terminal.WaitFor([&] { return Top(terminal, "  WriteLn('Zeile 180');"); })) << terminal.ScreenText();
  terminal.Send(kCtrlG);
  ASSERT_TRUE(terminal.WaitForText(" Gehe zu Zeile "));
  terminal.Send("100\r");
  ASSERT_TRUE(terminal.WaitFor([&] { return Top(terminal, "  WriteLn('Zeile 99');"); })) << terminal.ScreenText();
  terminal.Send(kF7);
  ASSERT_TRUE(terminal.WaitForText(" Suchen "));
  terminal.Send("zeile 150'\r");
  ASSERT_TRUE(terminal.WaitFor([&] { return Top(terminal, "  WriteLn('Zeile 150');"); })) << terminal.ScreenText();
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.CellAt(12, 1).background == kCyan; }));
  // Back, newest first, the mark gone; each form of the key.
  const struct {
    const char* key;
    const char* top;
  } steps[] = {{"p", "  WriteLn('Zeile 99');"}, {"P", "  WriteLn('Zeile 180');"}, {"\x10", "PROGRAM Sprung;"}};
  for (const auto& step : steps) {
    terminal.Send(std::string(kCtrlQ) + step.key);
    ASSERT_TRUE(terminal.WaitFor([&] { return Top(terminal, step.top); })) << step.top << "\n" << terminal.ScreenText();
    EXPECT_EQ(terminal.CellAt(12, 1).background, kBlue) << step.top;
  }
  // Nothing further back: the view stays, nothing is sent.
  terminal.Settle();
  const std::size_t before = terminal.Output().size();
  terminal.Send(std::string(kCtrlQ) + "p");
  terminal.Settle(300ms);
  EXPECT_TRUE(Top(terminal, "PROGRAM Sprung;"));
  EXPECT_EQ(terminal.Output().size(), before) << terminal.Output().substr(before);
  Quit(terminal);
}

}  // namespace
}  // namespace spiegel::e2e
