// What the real program is given to view: standard input from a pipe, with
// keys and screen still on the terminal, and file names in UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

// The program at the end of a shell pipeline: `pipeline | spiegel ARGS`.
SpawnOptions Piped(const std::string& pipeline, const std::string& arguments = "") {
  // The shell puts ProgramPath() in place of "$0", and the quotes keep a path with blanks in one
  // piece. The arguments stand unquoted, so an empty string adds no argument at all. A pipeline
  // ends with the status of its last command, so WaitExit gives the program's own exit code.
  return SpawnOptions::Command({"/bin/sh", "-c", pipeline + " | exec \"$0\" " + arguments, ProgramPath()});
}

void ExpectRestored(const PtyTerminal& terminal, const std::string& what) {
  EXPECT_FALSE(terminal.AltScreen()) << what;
  EXPECT_TRUE(terminal.CursorVisible()) << what;
  EXPECT_EQ(terminal.MouseMode(), 0) << what;
  EXPECT_TRUE(terminal.CanonicalMode()) << what;
}

TEST(StandardInput, APipeIsViewedAndTheTerminalStillGivesTheKeys) {
  // No argument and a lone minus must both mean standard input, so each gets a terminal of its own
  // and the same checks.
  for (const std::string arguments : {"", "-"}) {
    const std::string what = "spiegel " + arguments;
    PtyTerminal terminal(Piped("printf 'program p;\\nbegin end.\\n'", arguments));
    ASSERT_TRUE(terminal.WaitForText("BEGIN END.")) << what << "\n" << terminal.ScreenText();
    // rfind with position 0 looks at the start of the row only, so this is a test for a prefix.
    EXPECT_EQ(terminal.RowText(0).rfind("PASCAL: (Standardeingabe) │ ", 0), 0u) << what << "\n" << terminal.RowText(0);
    // Each of the two lines has 10 characters and a line end: 2 * 11 = 22 bytes. The empty line
    // after the last line end counts too, which makes 3.
    EXPECT_NE(terminal.RowText(0).find("│ 22 Bytes │ 3 Zeilen │"), std::string::npos) << terminal.RowText(0);
    EXPECT_NE(terminal.RowText(1).find("PROGRAM p;"), std::string::npos) << terminal.ScreenText();
    EXPECT_NE(terminal.RowText(2).find("BEGIN END."), std::string::npos) << terminal.ScreenText();
    terminal.Send("\x1b");
    EXPECT_EQ(terminal.WaitExit(), 0) << what;
    ExpectRestored(terminal, what);
  }
}

TEST(StandardInput, ThePercentageCountsAgainstTheBytesThePipeGave) {
  // 9 lines of 2 bytes, 90 of 3, one of 4: 292 bytes; the first screen ends
  // after line 23, at byte 60.
  PtyTerminal terminal(Piped("seq 1 100"));
  ASSERT_TRUE(terminal.WaitForText("Zeilen")) << terminal.ScreenText();
  // 100 line ends and the empty line after the last of them give 101.
  EXPECT_NE(terminal.RowText(0).find("│ 292 Bytes │ 101 Zeilen │"), std::string::npos) << terminal.RowText(0);
  // 60 * 100 / 292 is 20.5, shown as 20. The blank before it belongs to the four characters
  // compared, so 120% would not pass.
  EXPECT_EQ(terminal.RowText(0).substr(terminal.RowText(0).size() - 4), " 20%") << terminal.RowText(0);
  terminal.Send("\x1b[F");  // End
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(22) == "100"; })) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(0).substr(terminal.RowText(0).size() - 4), "100%") << terminal.RowText(0);
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
}

TEST(StandardInput, ASlowWriterKeepsTheLoadingBoxUpUntilItHasWrittenEverything) {
  // The braces make both printf calls write to one pipe, which reaches its end only after the
  // second of them.
  PtyTerminal terminal(Piped("{ printf 'program langsam;\\n'; sleep 1; printf 'end.\\n'; }"));
  // Before the writer has finished, only the loading box names the input.
  ASSERT_TRUE(terminal.WaitForText("(Standardeingabe)")) << terminal.ScreenText();
  // This has to be looked at within the second that the writer sleeps; afterwards the box gives
  // way to the text.
  EXPECT_NE(terminal.ScreenText().find("Lesen der Datei"), std::string::npos) << terminal.ScreenText();
  // Reserved words show in capitals.
  ASSERT_TRUE(terminal.WaitForText("END.")) << terminal.ScreenText();
  EXPECT_NE(terminal.RowText(0).find("3 Zeilen"), std::string::npos) << terminal.RowText(0);
  terminal.Send("\x1b[21~");  // F10
  EXPECT_EQ(terminal.WaitExit(), 0);
}

TEST(StandardInput, AFileNamedMinusOpensAsDotSlashMinus) {
  TempDirectory dir("stdin");
  dir.Write("-", "program minus;\n");
  // A lone minus would mean standard input, so the path needs its directory part. It is relative,
  // hence the working directory.
  PtyTerminal terminal(SpawnOptions::Program({"./-"}).In(dir.Path()));
  ASSERT_TRUE(terminal.WaitForText("PROGRAM minus;")) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(0).rfind("PASCAL: ./- │ ", 0), 0u) << terminal.RowText(0);
  EXPECT_NE(terminal.RowText(1).find("PROGRAM minus;"), std::string::npos) << terminal.ScreenText();
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
}

TEST(FileNames, AUtf8NameShowsItsLettersAndTheShellGetsTheNameAsTyped) {
  TempDirectory dir("stdin");
  dir.Write("Größe.pas", "program groesse;\n");
  PtyTerminal shown(SpawnOptions::Program({"Größe.pas"}).In(dir.Path()));
  ASSERT_TRUE(shown.WaitForText("Zeilen")) << shown.ScreenText();
  EXPECT_EQ(shown.RowText(0).rfind("PASCAL: Größe.pas │ ", 0), 0u) << shown.RowText(0);
  shown.Send("\x1b");
  EXPECT_EQ(shown.WaitExit(), 0);

  // A UTF-8 name and one in Latin-1 bytes, neither there.
  for (const std::string name : {"Maß-fehlt.pas", "Ma\xDF-fehlt.pas"}) {
    PtyTerminal missing(SpawnOptions::Program({name}).In(dir.Path()));
    ASSERT_TRUE(missing.WaitForText("Kann Datei nicht öffnen:")) << missing.ScreenText();
    // The byte DF followed by a minus is no valid UTF-8, and the terminal emulator reads nothing
    // else, so only the first name can be looked for on the screen.
    if (name == "Maß-fehlt.pas") {
      EXPECT_NE(missing.ScreenText().find("Maß-fehlt.pas"), std::string::npos) << missing.ScreenText();
    }
    missing.Send(" ");
    EXPECT_EQ(missing.WaitExit(), 1);
    // The raw output is searched, not the screen, so the Latin-1 byte has to come through
    // unchanged as well.
    EXPECT_NE(missing.Output().find("spiegel: Kann Datei nicht öffnen: " + name + ": No such file or directory\r\n"),
              std::string::npos)
        << missing.Output().substr(missing.Output().size() - 80);
  }
}

}  // namespace
}  // namespace spiegel::e2e
