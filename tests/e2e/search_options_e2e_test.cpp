// The search with options as a user meets it in a terminal: Ctrl-Q F with
// each letter, then Shift-F7, the match on the top line with its cells
// highlighted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

constexpr int kCyan = 6;  // the highlight's background
constexpr int kBlue = 4;  // the text's

// 100 lines; the lines the searches find say where they are. Code page 437
// bytes: ü is 81h, Ü 9Ah (the file stays ASCII, as a DOS source).
std::string Source() {
  std::vector<std::string> lines(100);
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = "  WriteLn(" + std::to_string(i) + ");";
  lines[10] = "  x := ende;";
  lines[20] = "  Ende_Gut := 1;";
  lines[30] = "  y := ENDE + Ende;";
  lines[40] =
      "  { \x81"
      "ber \x9A"
      "BER }";
  lines[50] = "  z := 42;";
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

struct SearchOptions : ::testing::Test {
  SearchOptions() : program(directory.CopyProgram()) { directory.Write("probe.pas", Source()); }

  // The box, the text, the letters; Enter on each field.
  void Search(PtyTerminal& terminal, std::string_view text, std::string_view letters) {
    terminal.Send(
        "\x11"
        "f");  // Ctrl-Q F
    ASSERT_TRUE(terminal.WaitForText("Optionen:"));
    terminal.Send(text);
    terminal.Send("\r");
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.CursorRow() == 12; })) << "the options field";
    terminal.Send(letters.empty() ? " " : letters);  // a blank: none
    terminal.Send("\r");
  }
  // The top text row shows the line, its cells from `column` (1-based) on
  // for `length` highlighted and the ones beside them not.
  static void ExpectMatch(PtyTerminal& terminal, std::string_view line, int column, int length) {
    ASSERT_TRUE(terminal.WaitFor([&] {
      return terminal.RowText(1).rfind(line, 0) == 0 && terminal.CellAt(column - 1, 1).background == kCyan &&
             terminal.ScreenText().find("Optionen:") == std::string::npos;
    })) << line
        << " at " << column << ":\n"
        << terminal.ScreenText();
    terminal.Settle(50ms);
    for (int k = 0; k < length; ++k) EXPECT_EQ(terminal.CellAt(column - 1 + k, 1).background, kCyan) << line << k;
    if (column > 1) {
      EXPECT_EQ(terminal.CellAt(column - 2, 1).background, kBlue) << line;
    }
    EXPECT_EQ(terminal.CellAt(column - 1 + length, 1).background, kBlue) << line;
  }
  static void Again(PtyTerminal& terminal) { terminal.Send("\x1b[18;2~"); }  // Shift-F7

  TempDirectory directory{"search-options"};
  std::string program;
};

TEST_F(SearchOptions, EachLetterThenShiftF7) {
  PtyTerminal terminal(SpawnOptions::Command({program, "probe.pas"}).In(directory.Path()));
  ASSERT_TRUE(terminal.WaitForText("Zeilen"));
  // R and G: from the last line upwards, the last occurrence first.
  Search(terminal, "ende", "rg");
  ExpectMatch(terminal, "  y := ENDE + Ende;", 15, 4);
  Again(terminal);
  ExpectMatch(terminal, "  y := ENDE + Ende;", 8, 4);
  Again(terminal);
  ExpectMatch(terminal, "  Ende_Gut := 1;", 3, 4);
  // W: from below the top line on, whole words only; the repeat goes on in
  // the same line.
  Search(terminal, "ende", "W");
  ExpectMatch(terminal, "  y := ENDE + Ende;", 8, 4);
  Again(terminal);
  ExpectMatch(terminal, "  y := ENDE + Ende;", 15, 4);
  // K with W and G: exact case, whole words, from the first line.
  Search(terminal, "Ende", "kwg");
  ExpectMatch(terminal, "  y := ENDE + Ende;", 15, 4);
  // Without K ü finds Ü too.
  Search(terminal, "über", "");
  ExpectMatch(terminal, "  { über ÜBER }", 5, 4);
  Again(terminal);
  ExpectMatch(terminal, "  { über ÜBER }", 10, 4);
  // A: a regular expression, the highlight as long as its match.
  Search(terminal, "z\\s*:=\\s*\\d+", "a");
  ExpectMatch(terminal, "  z := 42;", 3, 7);
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
}

}  // namespace
}  // namespace spiegel::e2e
