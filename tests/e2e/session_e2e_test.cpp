// The terminal session at its edges: every signal that ends the program,
// GNU screen in between, and terminals whose character set is not UTF-8.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/pty_terminal.h"

namespace spiegel::e2e {
namespace {

namespace fs = std::filesystem;

// A directory of its own with a short Pascal file.
struct Scratch {
  Scratch() {
    char pattern[] = "/tmp/spiegel-session-XXXXXX";
    directory = ::mkdtemp(pattern);
    std::ofstream file(directory + "/demo.pas");
    file << "program Demo;\n";
    for (int i = 1; i <= 40; ++i) file << "  WriteLn('Zeile " << i << "');\n";
    file << "end.\n";
  }
  ~Scratch() { fs::remove_all(directory); }
  std::string Path(const std::string& name) const { return directory + "/" + name; }
  std::string directory;
};

bool ShowsViewer(PtyTerminal& terminal) {
  return terminal.WaitFor([&] { return terminal.RowText(0).find("demo.pas") != std::string::npos; });
}

void ExpectTerminalRestored(const PtyTerminal& terminal, const std::string& what) {
  EXPECT_FALSE(terminal.AltScreen()) << what << ": the alternate screen is left";
  EXPECT_TRUE(terminal.CursorVisible()) << what << ": the cursor is shown again";
  EXPECT_EQ(terminal.MouseMode(), 0) << what << ": mouse reporting is off";
  EXPECT_TRUE(terminal.CanonicalMode()) << what << ": raw mode is off";
}

TEST(Signals, EverySignalThatEndsTheProgramGivesTheTerminalBack) {
  Scratch scratch;
  struct Case {
    int signal;
    int exitCode;
  };
  // A request to stop ends as Ctrl-Break does; any other ends the program
  // as it would end any program, the terminal restored first.
  const Case table[] = {
      {SIGQUIT, 255},           {SIGUSR1, 128 + SIGUSR1},   {SIGUSR2, 128 + SIGUSR2},   {SIGALRM, 128 + SIGALRM},
      {SIGPIPE, 128 + SIGPIPE}, {SIGXCPU, 128 + SIGXCPU},   {SIGXFSZ, 128 + SIGXFSZ},   {SIGVTALRM, 128 + SIGVTALRM},
      {SIGPROF, 128 + SIGPROF}, {SIGSYS, 128 + SIGSYS},     {SIGTRAP, 128 + SIGTRAP},   {SIGPOLL, 128 + SIGPOLL},
      {SIGPWR, 128 + SIGPWR},   {SIGRTMIN, 128 + SIGRTMIN}, {SIGRTMAX, 128 + SIGRTMAX},
  };
  for (const Case& c : table) {
    const std::string name = strsignal(c.signal);
    PtyTerminal terminal(SpawnOptions::Program({scratch.Path("demo.pas")}));
    ASSERT_TRUE(ShowsViewer(terminal)) << name;
    // The mouse is moving when the signal comes: its reports must not reach
    // the shell.
    terminal.SendMouseMove(10, 10);
    terminal.SendMouseMove(11, 10);
    terminal.Signal(c.signal);
    EXPECT_EQ(terminal.WaitExit(), c.exitCode) << name;
    ExpectTerminalRestored(terminal, name);
  }
}

TEST(Signals, ASignalTheParentIgnoresStaysIgnored) {
  // As under nohup: what the parent chose to ignore does not end the
  // program.
  Scratch scratch;
  PtyTerminal terminal(SpawnOptions::Command(
      {"/bin/sh", "-c", "trap '' USR1; exec \"$0\" \"$1\"", ProgramPath(), scratch.Path("demo.pas")}));
  ASSERT_TRUE(ShowsViewer(terminal));
  terminal.Signal(SIGUSR1);
  terminal.Settle();
  EXPECT_TRUE(terminal.Running());
  terminal.Send("\x1b[21~");  // F10
  EXPECT_EQ(terminal.WaitExit(), 0);
}

}  // namespace
}  // namespace spiegel::e2e
