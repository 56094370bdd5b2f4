// The command line of the real program as a shell user meets it: the
// options with their exit codes and streams, none of them opening the full
// screen, and names that only look like options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

const std::string kProductLine = "Quelltext-Spiegel, V. 1.5, ein Betrachter für Pascal-Quelltexte\n";
const std::string kUsage = kProductLine + "\nSyntax: spiegel <Dateiname>\n";
const std::string kHint = "; spiegel --help zeigt alle Optionen\n";

// The terminal's line ends as the program wrote them.
std::string Unterminal(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  return text;
}

// The program in a terminal with one of its streams thrown away.
SpawnOptions WithoutStream(const char* stream, const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" ") + stream + ">/dev/null",
                                      ProgramPath()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return SpawnOptions::Command(command);
}

TEST(CommandLine, EachOptionEndsWithItsCodeOnItsStreamWithoutTheFullScreen) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    bool onStandardOutput;
    std::string text;  // the whole of it, or its start for the help
    bool whole = true;
  };
  const std::string version = "spiegel 1.5\n" + kProductLine;
  const Case cases[] = {
      {{"--help"}, 0, true, kUsage + "\n", false},
      {{"-h", "demo.pas"}, 0, true, kUsage + "\n", false},
      {{"--version"}, 0, true, version},
      {{"-V"}, 0, true, version},
      {{"--frob"}, 1, false, "spiegel: Unbekannte Option: --frob" + kHint},
      {{"-x.pas"}, 1, false, "spiegel: Unbekannte Option: -x.pas" + kHint},
      {{"--version=2"}, 1, false, "spiegel: Option ohne Wert: --version=2" + kHint},
      {{"+12x", "demo.pas"}, 1, false, "spiegel: Ungültige Zeilenangabe: +12x" + kHint},
      {{}, 1, false, kUsage},  // standard input is a device, no file name
      {{"--"}, 1, false, kUsage},
  };
  for (const Case& c : cases) {
    const std::string what = "spiegel " + ::testing::PrintToString(c.arguments);
    const auto expectText = [&](const std::string& text) {
      if (c.whole)
        EXPECT_EQ(text, c.text) << what;
      else
        EXPECT_EQ(text.substr(0, c.text.size()), c.text) << what;
    };
    // No terminal at all: the streams apart.
    const DetachedRun detached = RunWithoutTerminal(c.arguments);
    EXPECT_EQ(detached.exitCode, c.exitCode) << what;
    expectText(c.onStandardOutput ? detached.out : detached.err);
    EXPECT_EQ(c.onStandardOutput ? detached.err : detached.out, "") << what;

    // In a terminal: the other stream thrown away, the text comes as lines
    // and nothing switches the terminal; this stream thrown away, nothing.
    PtyTerminal shown(WithoutStream(c.onStandardOutput ? "2" : "1", c.arguments));
    EXPECT_EQ(shown.WaitExit(), c.exitCode) << what;
    expectText(Unterminal(shown.Output()));
    EXPECT_EQ(shown.Output().find('\x1b'), std::string::npos) << what << ": no full screen";
    PtyTerminal silent(WithoutStream(c.onStandardOutput ? "1" : "2", c.arguments));
    EXPECT_EQ(silent.WaitExit(), c.exitCode) << what;
    EXPECT_EQ(silent.Output(), "") << what;
  }
}

TEST(CommandLine, TheHelpNamesEveryOptionAndTheWordsThatAreNone) {
  const DetachedRun run = RunWithoutTerminal({"--help"});
  for (const std::string option :
       {"  -h, --help ", "  -V, --version ", "  -N, --line-numbers ", "  +N, +N,M ", "  -- ", "  - "})
    EXPECT_NE(run.out.find("\n" + option), std::string::npos) << option << "\n" << run.out;
  EXPECT_EQ(run.out.back(), '\n');
}

TEST(CommandLine, NamesThatLookLikeOptionsOpenAfterTheEndOfOptionsOrFromAHost) {
  TempDirectory dir("options");
  dir.Write("-x.pas", "program minus;\n");
  dir.Write("--help", "program hilfe;\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string name;
  };
  const Case cases[] = {
      {{"--", "-x.pas"}, "-x.pas"},
      {{"--", "--help"}, "--help"},
      {{"--", "-x.pas", "--help"}, "-x.pas"},     // options only before the name
      {{"--help", "EXTRN", "*", "x"}, "--help"},  // a host's form names the file first
  };
  for (const Case& c : cases) {
    const std::string what = "spiegel " + ::testing::PrintToString(c.arguments);
    PtyTerminal terminal(SpawnOptions::Program(c.arguments).In(dir.Path()));
    ASSERT_TRUE(terminal.WaitForText("Zeilen")) << what << "\n" << terminal.ScreenText();
    EXPECT_EQ(terminal.RowText(0).rfind("PASCAL: " + c.name + " │ ", 0), 0u) << what << "\n" << terminal.RowText(0);
    terminal.Send("\x1b");
    EXPECT_EQ(terminal.WaitExit(), 0) << what;
  }
}

}  // namespace
}  // namespace spiegel::e2e
