// A whole session of the real program under valgrind's memory checker: no
// memory errors and no memory definitely lost. Valgrind runs programs some
// twenty to fifty times slower, so every wait is long; it cannot run a
// program built with the address sanitizer, so that build skips the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

// What valgrind answers when it found an error of the kinds asked for.
constexpr int kValgrindFound = 97;
constexpr auto kWait = 120s;

std::optional<std::string> FindValgrind() {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    const std::string candidate = directory + "/valgrind";
    if (!directory.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The summary lines of valgrind's report, for the test's output.
std::string Summary(const std::string& report) {
  std::istringstream lines(report);
  std::string line;
  std::string summary;
  bool inLeakSummary = false;
  while (std::getline(lines, line)) {
    const std::size_t text = line.find("== ");
    const std::string body = text == std::string::npos ? line : line.substr(text + 3);
    if (body.find("LEAK SUMMARY") != std::string::npos) inLeakSummary = true;
    if (inLeakSummary || body.find("ERROR SUMMARY") != std::string::npos ||
        body.find("in use at exit") != std::string::npos || body.find("All heap blocks") != std::string::npos)
      summary += "  " + body + "\n";
    if (body.empty()) inLeakSummary = false;
  }
  return summary;
}

TEST(UnderValgrind, ASessionThroughEveryBoxLosesNoMemoryAndMakesNoMemoryError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "valgrind cannot run a program built with the address sanitizer";
#endif
  const std::optional<std::string> valgrind = FindValgrind();
  if (!valgrind) GTEST_SKIP() << "valgrind is not installed (scripts/dependencies.sh installs it)";

  // The program in a directory of its own, so that no configuration beside
  // the build's program changes what it shows.
  const TempDirectory directory("valgrind");
  const std::string program = directory.CopyProgram(SPIEGEL_DYNAMIC_BINARY);
  const std::string log = directory.Path("valgrind.log");
  directory.Copy(SourceDir() + "/samples/beispiel.pas", "beispiel.pas");

  std::optional<int> exitCode;
  {
    PtyTerminal terminal(SpawnOptions::Command({*valgrind, "--leak-check=full", "--errors-for-leak-kinds=definite",
                                                "--error-exitcode=" + std::to_string(kValgrindFound),
                                                "--log-file=" + log, program, "beispiel.pas"})
                             .Size(25, 80)
                             .In(directory.Path()));
    ASSERT_TRUE(terminal.WaitForText("Zeilen", kWait));
    // Scrolling: a line, a page, the end, the start, a column.
    for (const char* key : {"\x1b[B", "\x1b[6~", "\x1b[F", "\x1b[H", "\x1b[C"}) {
      terminal.Send(key);
      terminal.Settle(300ms);
    }
    terminal.Send("\x1bOP");  // F1: the help, closed by any key
    ASSERT_TRUE(terminal.WaitForText("Version 1.5", kWait));
    terminal.Send("x");
    ASSERT_TRUE(
        terminal.WaitFor([&] { return terminal.ScreenText().find("Version 1.5") == std::string::npos; }, kWait));
    terminal.Send("\x1b[15~");  // F5: the colour dialog, a category, a colour
    ASSERT_TRUE(terminal.WaitForText("Farben \u00e4ndern", kWait));
    terminal.Send("\r");
    ASSERT_TRUE(terminal.WaitForText("Dunkles T\u00fcrkis", kWait));
    terminal.Send("\x1b[B\r");
    ASSERT_TRUE(terminal.WaitForText("Farben \u00e4ndern", kWait));
    terminal.Send("\x1b");
    ASSERT_TRUE(
        terminal.WaitFor([&] { return terminal.ScreenText().find("Farben \u00e4ndern") == std::string::npos; }, kWait));
    terminal.Send("\x1b[18~");  // F7: the search box, a search, the next match
    ASSERT_TRUE(terminal.WaitForText("Suche nach der Zeichenkette:", kWait));
    terminal.Send("end\r");
    ASSERT_TRUE(terminal.WaitFor(
        [&] { return terminal.ScreenText().find("Suche nach der Zeichenkette:") == std::string::npos; }, kWait));
    terminal.Send("\x1b[18;2~");  // Shift-F7
    terminal.Settle(500ms);
    terminal.Send("\x1b");  // closes a box if the search found no more, else quits
    terminal.Settle(500ms);
    if (terminal.Running()) terminal.Send("\x1b");
    exitCode = terminal.WaitExit(kWait);
  }

  std::ifstream in(log);
  std::stringstream report;
  report << in.rdbuf();
  std::printf("valgrind:\n%s", Summary(report.str()).c_str());
  ASSERT_TRUE(exitCode.has_value()) << "the program did not end under valgrind";
  EXPECT_NE(*exitCode, kValgrindFound) << report.str();
  EXPECT_EQ(*exitCode, 0) << report.str();
  const bool noneLost = report.str().find("All heap blocks were freed") != std::string::npos ||
                        report.str().find("definitely lost: 0 bytes") != std::string::npos;
  EXPECT_TRUE(noneLost) << report.str();
}

}  // namespace
}  // namespace spiegel::e2e
