// The terminal session at its edges: every signal that ends the program,
// GNU screen in between, and terminals whose character set is not UTF-8.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

namespace fs = std::filesystem;

// A directory of its own with a short Pascal file.
struct Scratch : TempDirectory {
  Scratch() : TempDirectory("session") { Write("demo.pas", NumberedSource("Demo", 40)); }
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

TEST(WithoutUtf8, TheBoxAndTheShellMessageUseTheLocalesCharacterSet) {
  // libvterm reads UTF-8 only: the bytes themselves are looked at. The box
  // shows a cell per letter; the shell is told with German letters written
  // out where the set lacks them, the system's reason in the locale's
  // language, and a line end.
  struct Case {
    const char* locale;
    std::string box;    // the word as the box shows it
    std::string shell;  // and as the shell is told it
    const char* reason;
  };
  const std::string latin = std::string(1, '\xf6') + "ffnen";
  const Case table[] = {
      {"C", "offnen", "oeffnen", "No such file or directory"},
      {"de_DE.ISO-8859-1", latin, latin, "Datei oder Verzeichnis nicht gefunden"},
      {"de_DE.ISO-8859-15@euro", latin, latin, "Datei oder Verzeichnis nicht gefunden"},
  };
  for (const Case& c : table)
    if (!LocaleInstalled(c.locale)) GTEST_SKIP() << c.locale << " is not installed (scripts/dependencies.sh makes it)";
  for (const Case& c : table) {
    PtyTerminal terminal(SpawnOptions::Program({"/nonexistent/missing.pas"}).Env(std::string("LANG=") + c.locale));
    ASSERT_TRUE(terminal.WaitFor([&] {
      return terminal.Output().find("Kann Datei nicht " + c.box + ":") != std::string::npos;
    })) << c.locale;
    terminal.Send("x");
    EXPECT_EQ(terminal.WaitExit(), 1) << c.locale;
    const std::string& output = terminal.Output();
    const std::size_t restored = output.rfind("\x1b[?1049l");
    ASSERT_NE(restored, std::string::npos) << c.locale;
    EXPECT_NE(output.find("spiegel: Kann Datei nicht " + c.shell + ": /nonexistent/missing.pas: " + c.reason + "\r\n",
                          restored),
              std::string::npos)
        << c.locale << ": " << output.substr(restored);
    EXPECT_EQ(output.find("\xc3"), std::string::npos) << c.locale << ": no UTF-8";
  }
}

TEST(WithoutUtf8, TheVisibleControlsAreMarksInLatin1AndLatin9) {
  // F3 marks blanks, tabs and line ends; in an ISO 8859 set they are ·, »
  // and ¶, as in UTF-8, not text such as > that reads as code.
  Scratch scratch;
  scratch.Write("marks.pas", "a b\tc\n");
  for (const char* locale : {"de_DE.ISO-8859-1", "de_DE.ISO-8859-15@euro"}) {
    if (!LocaleInstalled(locale)) GTEST_SKIP() << locale << " is not installed (scripts/dependencies.sh makes it)";
    PtyTerminal terminal(SpawnOptions::Program({scratch.Path("marks.pas")}).Env(std::string("LANG=") + locale));
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Output().find("marks.pas") != std::string::npos; })) << locale;
    terminal.Settle();
    const std::size_t before = terminal.Output().size();
    terminal.Send("\x1bOR");  // F3
    EXPECT_TRUE(terminal.WaitFor([&] {
      const std::string after = terminal.Output().substr(before);
      return after.find('\xb7') != std::string::npos && after.find('\xbb') != std::string::npos &&
             after.find('\xb6') != std::string::npos;
    })) << locale;
    terminal.Settle();
    const std::string after = terminal.Output().substr(before);
    EXPECT_EQ(after.find_first_of(">$~"), std::string::npos) << locale;
    terminal.Send("\x1b");
    EXPECT_EQ(terminal.WaitExit(), 0) << locale;
  }
}

// GNU screen as it comes (no alternate screen), in a pseudo-terminal of its
// own; after the program a shell-like prompt waits for a line.
struct GnuScreen {
  GnuScreen() {
    fs::create_directory(scratch.Path("sockets"));
    ::chmod(scratch.Path("sockets").c_str(), 0700);  // screen insists
    scratch.Write("screenrc", "startup_message off\n");
  }
  ~GnuScreen() {
    std::system(
        ("SCREENDIR='" + scratch.Path("sockets") + "' screen -S " + kSession + " -X quit >/dev/null 2>&1").c_str());
  }
  static bool Installed() { return ::access(kScreen, X_OK) == 0; }
  SpawnOptions Options() const {
    return SpawnOptions::Command({kScreen, "-q", "-c", scratch.Path("screenrc"), "-S", kSession, "/bin/sh", "-c",
                                  "\"$0\" \"$1\"; printf 'prompt %s$ ' $?; read line", ProgramPath(),
                                  scratch.Path("demo.pas")})
        .Env("SCREENDIR=" + scratch.Path("sockets"));
  }
  static constexpr const char* kScreen = "/usr/bin/screen";
  static constexpr const char* kSession = "spiegel-e2e";
  Scratch scratch;
};

TEST(UnderGnuScreen, EscClosesTheHelpAtOnceAndTheNextKeyCounts) {
  if (!GnuScreen::Installed()) GTEST_SKIP() << "GNU screen is not installed (scripts/dependencies.sh installs it)";
  GnuScreen screen;
  PtyTerminal terminal(screen.Options());
  ASSERT_TRUE(ShowsViewer(terminal)) << terminal.ScreenText();
  terminal.Send("\x1bOP");  // F1
  ASSERT_TRUE(terminal.WaitForText("Version 1.5")) << terminal.ScreenText();
  terminal.Send("\x1b");
  EXPECT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("Version 1.5") == std::string::npos; }, 3s))
      << "the help waits for another key";
  terminal.Send("\x1b[21~");  // F10, not taken as Alt with the Esc before
  EXPECT_TRUE(terminal.WaitForText("prompt 0$")) << terminal.ScreenText();
  terminal.Send("\r");
  EXPECT_TRUE(terminal.WaitExit());
}

TEST(UnderGnuScreen, TheEndLeavesAClearScreenInTheShellsColoursWithThePromptAtTheTop) {
  if (!GnuScreen::Installed()) GTEST_SKIP() << "GNU screen is not installed (scripts/dependencies.sh installs it)";
  GnuScreen screen;
  PtyTerminal terminal(screen.Options());
  ASSERT_TRUE(ShowsViewer(terminal)) << terminal.ScreenText();
  terminal.Send("\x1b[21~");  // F10
  ASSERT_TRUE(terminal.WaitForText("prompt 0$")) << terminal.ScreenText();
  terminal.Settle();
  EXPECT_EQ(terminal.ScreenText(), "prompt 0$\n" + std::string(24, '\n'));
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      const ShownCell cell = terminal.CellAt(column, row);
      ASSERT_EQ(cell.background, -1) << column << "," << row;
      ASSERT_EQ(cell.foreground, -1) << column << "," << row;
    }
  EXPECT_EQ(terminal.CursorRow(), 0);
  terminal.Send("\r");
  EXPECT_TRUE(terminal.WaitExit());
}

}  // namespace
}  // namespace spiegel::e2e
