// Files beyond 16379 lines of 127 characters in the real program: --no-limits
// and the variable SPIEGEL, lines longer than the screen scrolled to their
// end, many lines, memory as the one limit, and the line on the shell after
// a load the limits cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

// Runs the program in a pseudo-terminal on sources written to a temporary directory, sends keys as
// escape sequences and waits for the expected rows before the next key. The inputs shared by most
// tests come from one fixture, and scrolling and quitting are steps shared between tests. Where
// standard error matters, a shell sends it to a file, which is read after the program has ended.
// Where memory matters, prlimit starts the program. A message box has to be closed before Escape
// is sent to quit.
constexpr const char* kCtrlRight = "\x1b[1;5C";
constexpr const char* kCtrlEnd = "\x1b[1;5F";
constexpr const char* kCtrlHome = "\x1b[1;5H";
constexpr const char* kEnd = "\x1b[F";
constexpr const char* kF7 = "\x1b[18~";

// A line of 350 characters whose columns can be told apart: "0123456789"
// over and over, then "ENDE".
std::string LongLine() {
  // The loop ends at 350 characters, the first multiple of ten not below 346; the cut to 346 then
  // leaves room for the four of "ENDE", 350 in all. Below column 346, column n holds the digit n %
  // 10, so a view shifted by 8 or 16 columns begins with 8 or 6.
  std::string line;
  while (line.size() < 346) line += "0123456789";
  line.resize(346);
  return line + "ENDE";
}

// The base class makes the directory before the constructor body writes into it. Tests declare
// this object before the terminal, so that it is destroyed after the terminal that uses its files.
struct Files : TempDirectory {
  Files() : TempDirectory("nolimits") {
    Write("lang.pas", "program lang;\n" + LongLine() + "\nend.\n");
    std::string many;
    // Each line carries its own number, so a single row tells which line the view has reached.
    for (int i = 1; i <= 40'000; ++i) many += "zeile" + std::to_string(i) + " := " + std::to_string(i) + ";\n";
    Write("viele.pas", many);
  }
  SpawnOptions Open(std::vector<std::string> arguments) const {
    // The program starts inside the directory, which is why the tests can pass bare file names.
    return SpawnOptions::Program(std::move(arguments)).In(Path());
  }
};

// The exit is awaited before the alternate screen is looked at, since leaving it is part of the
// program's end.
void Quit(PtyTerminal& terminal) {
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
  EXPECT_FALSE(terminal.AltScreen());
}

// The long line scrolled sideways: eight columns, to its end, back.
void ScrollTheLongLine(PtyTerminal& terminal, const std::string& what) {
  // Row 0 is the status bar and row 1 "program lang;", so the long line is on row 2. The line
  // count in the status bar is the sign that the file is on the screen.
  const std::string line = LongLine();
  ASSERT_TRUE(terminal.WaitForText("Zeilen")) << what << "\n" << terminal.ScreenText();
  EXPECT_EQ(terminal.ScreenText().find("Zeile zu lang"), std::string::npos) << what << "\n" << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(2), line.substr(0, 80)) << what;
  // Two steps of eight columns: the row must then begin at column 16 of the line.
  terminal.Send(kCtrlRight);
  terminal.Send(kCtrlRight);
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(2) == line.substr(16, 80); })) << what << "\n"
                                                                                            << terminal.ScreenText();
  // The end of the line one column left of the right edge.
  terminal.Send(kCtrlEnd);
  // 350 - 79 = 271: the row shows columns 271 to 349, which are 79 characters, and the 80th cell
  // stays blank. The comparison works because the row's text comes without its trailing blanks.
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(2) == line.substr(350 - 79); })) << what << "\n"
                                                                                              << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(1), "") << what;  // "program lang;" is far left
  terminal.Send(kCtrlHome);
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(2) == line.substr(0, 80); })) << what << "\n"
                                                                                           << terminal.ScreenText();
  // The file has "program" in lower case; the viewer shows reserved words in capitals at the
  // start, so the row differs from the source.
  EXPECT_EQ(terminal.RowText(1), "PROGRAM lang;") << what;
}

TEST(NoLimits, ALineLongerThanThreeHundredScrollsToItsEndAndBack) {
  const Files files;
  PtyTerminal terminal(files.Open({"--no-limits", "lang.pas"}));
  ScrollTheLongLine(terminal, "--no-limits");
  Quit(terminal);
}

TEST(NoLimits, TheVariableSpiegelSwitchesItOn) {
  const Files files;
  // The argument list holds just the file name, so the option can come from nowhere but the
  // variable.
  PtyTerminal terminal(files.Open({"lang.pas"}).Env("SPIEGEL=--no-limits"));
  ScrollTheLongLine(terminal, "SPIEGEL=--no-limits");
  Quit(terminal);
}

TEST(NoLimits, FortyThousandLinesAreCountedShownToTheEndAndSearched) {
  const Files files;
  PtyTerminal terminal(files.Open({"--no-limits", "viele.pas"}));
  // The first page shows while the rest still loads.
  ASSERT_TRUE(terminal.WaitForText("│ 40001 Zeilen │")) << terminal.ScreenText();
  terminal.Send(kEnd);
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(22) == "zeile40000 := 40000;"; }))
      << terminal.ScreenText();
  EXPECT_NE(terminal.RowText(0).find("100%"), std::string::npos) << terminal.RowText(0);
  // Back to the first line, so that the search has to cross some 39000 lines to its match.
  terminal.Send("\x1b[H");  // Home
  terminal.Send(kF7);
  ASSERT_TRUE(terminal.WaitForText("Suche nach")) << terminal.ScreenText();
  terminal.Send("zeile39001 :\r");
  // The line found becomes the first text row.
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1) == "zeile39001 := 39001;"; })) << terminal.ScreenText();
  Quit(terminal);
}

// The program with its standard error into a file of the directory.
SpawnOptions WithErrorsTo(const TempDirectory& dir, const std::vector<std::string>& arguments) {
  // The program's path becomes $0 and the arguments added below become "$@", so the shell passes
  // them on without splitting them. With exec the program replaces the shell, and the exit code
  // awaited is its own. Each start empties the file, so it holds the messages of the latest run
  // alone. The file's path stands unquoted in the script and must hold no blanks or shell
  // characters.
  std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + dir.Path("fehler.txt"), ProgramPath()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return SpawnOptions::Command(command).In(dir.Path());
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(NoLimits, TheHelpNamesTheOptionAndTheVariable) {
  const DetachedRun run = RunWithoutTerminal({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  // The newline and six blanks in front tie the name to the start of a line, and the blank behind
  // it keeps a longer option name from matching.
  EXPECT_NE(run.out.find("\n      --no-limits "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nDie Variable SPIEGEL hält Optionen, die vor denen der Befehlszeile gelten.\n"),
            std::string::npos)
      << run.out;
}

TEST(NoLimits, AWrongOptionInTheVariableEndsWithOneNamingIt) {
  const Files files;
  PtyTerminal terminal(WithErrorsTo(files, {"lang.pas"}).Env("SPIEGEL=--frob"));
  EXPECT_EQ(terminal.WaitExit(), 1);
  // The exit was awaited first, so the message is complete when the file is read.
  EXPECT_EQ(FileText(files.Path("fehler.txt")),
            "spiegel: Unbekannte Option: --frob (in SPIEGEL); spiegel --help zeigt alle Optionen\n");
  // Standard error goes to the file, so an escape byte here could come only from the program
  // having started to draw.
  EXPECT_EQ(terminal.Output().find('\x1b'), std::string::npos) << "no full screen";
}

TEST(NoLimitsHint, EachLimitMessageIsFollowedByOneLineOnTheShellAndAWholeLoadByNone) {
  Files files;
  std::string many;
  // One line more than the 16379 that fit, and each far shorter than 127 characters, so the number
  // of lines is the one limit met.
  for (int i = 0; i < 16'380; ++i) many += "x;\n";
  files.Write("grenze.pas", many);
  struct Case {
    std::string file;
    std::vector<std::string> options;
    std::string line;  // on standard error; empty: nothing
  };
  // The first two cases meet one limit each: a line of 350 characters, then too many lines. The
  // last two go beyond the same limits with --no-limits and must leave standard error empty.
  const Case cases[] = {
      {"lang.pas", {}, "spiegel: Datei nicht ganz geladen (Zeile zu lang); --no-limits lädt sie ganz\n"},
      {"grenze.pas", {}, "spiegel: Datei nicht ganz geladen (Zuviele Zeilen!); --no-limits lädt sie ganz\n"},
      {"viele.pas", {"--no-limits"}, ""},
      {"lang.pas", {"--no-limits"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.push_back(c.file);
    const std::string what = ::testing::PrintToString(arguments);
    {
      // The inner block ends this terminal before the second run below starts.
      PtyTerminal terminal(WithErrorsTo(files, arguments));
      ASSERT_TRUE(terminal.WaitForText("Zeilen")) << what << "\n" << terminal.ScreenText();
      if (!c.line.empty()) {
        ASSERT_TRUE(terminal.WaitForText("Kann Datei nicht komplett laden:")) << what << "\n" << terminal.ScreenText();
        terminal.Send("\r");
        // Escape has to reach the viewer and not the box, so the box must be gone before Quit
        // sends it.
        ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("komplett") == std::string::npos; }))
            << what;
      }
      Quit(terminal);
      EXPECT_EQ(FileText(files.Path("fehler.txt")), c.line) << what;
    }
    if (c.line.empty()) continue;
    // On the terminal itself the line comes after the screen was given back.
    PtyTerminal shown(files.Open(arguments));
    ASSERT_TRUE(shown.WaitForText("Kann Datei nicht komplett laden:")) << what;
    shown.Send("\r");
    shown.Settle(100ms);
    Quit(shown);
    const std::string& output = shown.Output();
    const std::size_t line = output.rfind("spiegel: Datei nicht ganz geladen");
    ASSERT_NE(line, std::string::npos) << what;
    EXPECT_EQ(output.find('\x1b', line), std::string::npos) << what << ": the line is the last thing written";
    // The search runs backwards from the message, so it finds the sequence that leaves the
    // alternate screen only if that was written earlier.
    EXPECT_NE(output.rfind("\x1b[?1049l", line), std::string::npos) << what << ": after the full screen was left";
  }
}

// The real program with its address space limited.
SpawnOptions Limited(const TempDirectory& dir, const std::string& bytes, const std::vector<std::string>& arguments) {
  // prlimit sets the limit, in bytes, and then runs the program in its own place, so the limit
  // holds from the program's first allocation.
  std::vector<std::string> command = {"/usr/bin/prlimit", "--as=" + bytes, ProgramPath()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return SpawnOptions::Command(command).In(dir.Path());
}

TEST(NoLimitsMemory, AFileLargerThanTheAddressSpaceLeftStopsShowsWhatWasLoadedAndEndsWithZero) {
  if (!std::filesystem::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit (util-linux)";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit an address-space limit";
#endif
  Files files;
  {
    // 64 MB of lines, far more than 48 MiB of address space can hold.
    std::ofstream big(files.Path("gross.pas"), std::ios::binary);
    // A line is 49 bytes, so the block is 4.9 MB and thirteen of them 63.7 MB, while the test
    // itself holds just one. The end of the enclosing block closes the stream, which flushes the
    // file before the program opens it.
    std::string block;
    for (int i = 0; i < 100'000; ++i) block += "zeile := 'a line of text to fill the file with';\n";
    for (int k = 0; k < 13; ++k) big << block;
  }
  struct Case {
    std::string what;
    std::vector<std::string> arguments;
    std::string firstRow;
  };
  // /dev/zero has neither an end nor a newline: it is one line that grows until memory runs out,
  // and its zero bytes show as a blank row.
  const Case cases[] = {
      {"a file of 64 MB", {"--no-limits", "gross.pas"}, "zeile := 'a line of text to fill the file with';"},
      {"/dev/zero", {"--no-limits", "/dev/zero"}, ""},
  };
  for (const Case& c : cases) {
    // 50331648 is 48 * 1024 * 1024.
    PtyTerminal terminal(Limited(files, "50331648", c.arguments));
    ASSERT_TRUE(terminal.WaitForText("Zuwenig Speicher!", 20s)) << c.what << "\n" << terminal.ScreenText();
    EXPECT_NE(terminal.ScreenText().find("Kann Datei nicht komplett laden:"), std::string::npos) << c.what;
    terminal.Send("\r");
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("Zuwenig") == std::string::npos; }))
        << c.what << "\n"
        << terminal.ScreenText();
    EXPECT_EQ(terminal.RowText(1), c.firstRow) << c.what;
    EXPECT_NE(terminal.RowText(0).find(" Zeilen │"), std::string::npos) << c.what << "\n" << terminal.RowText(0);
    // What was loaded can be moved through.
    terminal.Send(kEnd);
    // Going to the end of the line as well matters for /dev/zero, where all that was loaded is a
    // single line.
    terminal.Send(kCtrlEnd);
    terminal.Settle(200ms);
    EXPECT_TRUE(terminal.Running()) << c.what;
    Quit(terminal);
  }
}

TEST(NoLimitsLoad, CtrlBackslashBreaksALoadThatNeverWaits) {
  if (!std::filesystem::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit (util-linux)";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit an address-space limit";
#endif
  // yes(1) fills the pipe faster than it is read, so no read ever waits;
  // the address-space limit only keeps a failed break from taking the
  // machine's memory.
  PtyTerminal terminal(SpawnOptions::Command(
      {"/bin/sh", "-c", "yes | exec /usr/bin/prlimit --as=1000000000 \"$0\" --no-limits", ProgramPath()}));
  ASSERT_TRUE(terminal.WaitForText("Lesen der Datei")) << terminal.ScreenText();
  // The load goes on meanwhile, its progress showing.
  terminal.WaitFor([] { return false; }, 300ms);
  // The byte that Ctrl and the backslash send. The text comes through the pipe on standard input,
  // while this key comes from the terminal.
  terminal.Send("\x1c");
  EXPECT_EQ(terminal.WaitExit(20s), 255);
  // The break ended the load itself, not the message box after it.
  EXPECT_EQ(terminal.Output().find("Zuwenig Speicher!"), std::string::npos) << terminal.ScreenText();
  EXPECT_FALSE(terminal.AltScreen());
}

TEST(NoLimitsLoad, ASlowLoadShowsHowFarItHasComeAfterHalfASecond) {
  // Twenty lines with a pause of 0.1 s after each keep the pipe open for at least two seconds,
  // well past the half second after which the progress must show.
  PtyTerminal terminal(SpawnOptions::Command(
      {"/bin/sh", "-c",
       "{ i=0; while [ $i -lt 20 ]; do echo \"zeile $i\"; sleep 0.1; i=$((i+1)); done; } | exec \"$0\" --no-limits",
       ProgramPath()}));
  ASSERT_TRUE(terminal.WaitForText("Lesen der Datei")) << terminal.ScreenText();
  ASSERT_TRUE(terminal.WaitForText(" Bytes", 5s)) << terminal.ScreenText();
  EXPECT_NE(terminal.ScreenText().find("Lesen der Datei"), std::string::npos) << terminal.ScreenText();
  // Twenty lines and the empty one after the last newline.
  ASSERT_TRUE(terminal.WaitForText("21 Zeilen", 5s)) << terminal.ScreenText();
  Quit(terminal);
}

}  // namespace
}  // namespace spiegel::e2e
