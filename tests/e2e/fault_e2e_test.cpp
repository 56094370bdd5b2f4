// The real program when things go wrong around it: files it cannot read or
// that are not files, a configuration it cannot write, signals in the middle
// of a dialog, and a terminal that goes away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/fifo_writer.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

namespace fs = std::filesystem;

// A directory of its own with a copy of the program, so that its
// configuration file is the test's alone.
struct Sandbox {
  // Mode 0755 lets a user who is not the owner enter the directory and run the copy, which the run
  // as nobody in OpenUnprivileged depends on.
  Sandbox() : program(directory.CopyProgram()) { directory.SetMode(0755); }
  SpawnOptions Open(const std::string& file) const { return SpawnOptions::Command({program, file}); }
  // Permissions do not stop root: run as nobody then, for whom the
  // sandbox (owned by root) is read-only.
  std::optional<SpawnOptions> OpenUnprivileged(const std::string& file) const {
    // An ordinary user is already bound by the file permissions, so the plain command will do.
    if (::geteuid() != 0) return Open(file);
    // An empty result tells the caller to skip its case, since root would be let through and the
    // expected refusal could not come.
    if (::access(kSetpriv, X_OK) != 0) return std::nullopt;
    // Supplementary groups go too, as a group kept from root could still grant access.
    return SpawnOptions::Command({kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", program, file});
  }
  static constexpr const char* kSetpriv = "/usr/bin/setpriv";
  // Must stay declared before program: members are initialised in this order, and CopyProgram
  // needs the directory to exist.
  TempDirectory directory{"fault"};
  std::string program;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators copy every byte, white space included. A file that cannot be opened
  // gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives count + 2 lines, each ended by a line feed: the program header, the numbered WriteLn lines
// and "end.". The numbers make it possible to wait for one particular line on the screen.
std::string PascalLines(int count, const std::string& tag) {
  std::string text = "program " + tag + ";\n";
  for (int i = 1; i <= count; ++i) text += "  WriteLn('" + tag + " " + std::to_string(i) + "');\n";
  return text + "end.\n";
}

// Called once the program has ended. The checks are EXPECT, not ASSERT, so that one run reports
// everything that was left changed.
void ExpectRestored(const PtyTerminal& terminal, const std::string& what) {
  EXPECT_FALSE(terminal.AltScreen()) << what << ": the alternate screen is left";
  EXPECT_TRUE(terminal.CursorVisible()) << what << ": the cursor is shown again";
  EXPECT_EQ(terminal.MouseMode(), 0) << what << ": mouse reporting is off";
  EXPECT_TRUE(terminal.CanonicalMode()) << what << ": raw mode is off";
}

// The word belongs to the viewer's line count in row 0. The sources written here do not contain
// it, so a match cannot come from the file's own text.
bool ShowsText(PtyTerminal& terminal) {
  return terminal.WaitFor([&] { return terminal.ScreenText().find("Zeilen") != std::string::npos; });
}

TEST(Faults, WhatCannotBeOpenedIsNamedInTheBoxAndOnTheShellWithTheSystemsReason) {
  // The reason comes in the user's language.
  if (!LocaleInstalled("de_DE.UTF-8"))
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/dependencies.sh makes it)";
  Sandbox sandbox;
  const std::string plain = sandbox.directory.Write("plain.pas", "program p;\n");
  // This path also marks the case below that has to run without root's rights.
  const std::string locked = sandbox.directory.Write("locked.pas", "program geheim;\n");
  ::chmod(locked.c_str(), 0);
  TempDirectory messages("fault-messages");
  struct Case {
    const char* what;
    std::string name;
    const char* reason;
  };
  const Case cases[] = {
      {"a missing file", sandbox.directory.Path("fehlt.pas"), "Datei oder Verzeichnis nicht gefunden"},
      {"a directory", sandbox.directory.Path(), "Ist ein Verzeichnis"},
      {"a path through a file", plain + "/inner.pas", "Ist kein Verzeichnis"},
      {"a file without read permission", locked, "Keine Berechtigung"},
  };
  for (const Case& c : cases) {
    // Only the locked file depends on who asks; the other three fail for root as well.
    std::optional<SpawnOptions> options = c.name == locked ? sandbox.OpenUnprivileged(c.name) : sandbox.Open(c.name);
    if (!options) {
      std::printf("skipped \"%s\": root, and no setpriv to run as nobody\n", c.what);
      continue;
    }
    const std::string line = "spiegel: Kann Datei nicht öffnen: " + c.name + ": " + c.reason;
    // Standard error on the terminal, and in a file (opened before the
    // program drops any privilege).
    for (const bool toFile : {false, true}) {
      const std::string what = std::string(c.what) + (toFile ? ", standard error in a file" : "");
      const std::string errors = messages.Path(toFile ? "errors.txt" : "unused.txt");
      // A copy for each round, because the shell prefix and the language are added to it.
      SpawnOptions run = *options;
      // The shell takes the word after the script as $0 and the rest as "$@": with errors.txt,
      // program, file it opens errors.txt and then runs program file. The exec replaces the shell,
      // so the exit status seen below is the program's own. Being put in front of setpriv as well,
      // the shell opens the file while it still has its rights.
      if (toFile) run.command.insert(run.command.begin(), {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", errors});
      PtyTerminal terminal(run.Env("LANG=de_DE.UTF-8"));
      ASSERT_TRUE(terminal.WaitForText("Kann Datei nicht öffnen:")) << what << "\n" << terminal.ScreenText();
      EXPECT_TRUE(terminal.Running()) << what << ": the box waits";
      terminal.Send(" ");
      EXPECT_EQ(terminal.WaitExit(), 1) << what;
      ExpectRestored(terminal, what);
      if (toFile) {
        // Compared whole: the one line, once, and nothing else such as screen output.
        EXPECT_EQ(ReadAll(errors), line + "\n") << what;
        EXPECT_EQ(terminal.ScreenText().find("spiegel:"), std::string::npos) << what << "\n" << terminal.ScreenText();
      } else {
        // The raw output is searched, not the screen. The terminal's output processing turns the
        // line feed into "\r\n", so the line must be written with that processing in force.
        EXPECT_NE(terminal.Output().find(line + "\r\n"), std::string::npos) << what << "\n" << terminal.ScreenText();
        // This is the code page 437 glyph of byte 10: the line feed must end the line and not be
        // drawn as a character.
        EXPECT_EQ(terminal.Output().find("◙"), std::string::npos) << what;
      }
    }
  }
}

TEST(Faults, APipeWithAWriterShowsEverythingTheWriterWrote) {
  // A few lines that the writer has sent and gone before the viewer reads
  // them; and more than a pipe holds at once, so that the writer is still
  // writing when the viewer first looks at the file.
  for (const int count : {20, 3000}) {
    // A new sandbox each round, as mkfifo fails on a name that already exists.
    Sandbox sandbox;
    const std::string fifo = sandbox.directory.Path("pipe.pas");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With 20 lines the text is 450 bytes and fits into the pipe. With 3000 it is 70912 bytes,
    // more than the 65536 a Linux pipe holds by default, so the writer blocks until the viewer
    // reads.
    const std::string text = PascalLines(count, "Rohr");
    // The quotes on both sides make the number match whole: 'Rohr 1' is not found in 'Rohr 10'.
    const std::string last = "'Rohr " + std::to_string(count) + "'";
    const pid_t writer = StartWriter(fifo, text);
    PtyTerminal terminal(sandbox.Open(fifo));
    ASSERT_TRUE(terminal.WaitForText("'Rohr 1'")) << count << "\n" << terminal.ScreenText();
    // The keyword is left out of the search, since the viewer may show it in another case than the
    // file has.
    EXPECT_NE(terminal.RowText(1).find(" Rohr;"), std::string::npos) << terminal.ScreenText();
    terminal.Send("\x1b[F");  // End
    EXPECT_TRUE(terminal.WaitForText(last)) << terminal.ScreenText();
    // The text has count + 2 line feeds, and the empty line after the last one counts too: 23 for
    // 20.
    EXPECT_NE(terminal.RowText(0).find(std::to_string(count + 3) + " Zeilen"), std::string::npos)
        << "every line counted:\n"
        << terminal.ScreenText();
    terminal.Send("\x1b[21~");  // F10
    EXPECT_EQ(terminal.WaitExit(), 0);
    int status = 0;
    // The writer is a child of the test, so it is reaped here; its status tells whether it got rid
    // of all its text.
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << count << ": the writer could write everything";
  }
}

// A writer that sends a first page and then keeps the pipe open, silent,
// until the test ends it.
struct StalledWriter {
  StalledWriter(const std::string& fifo, const std::string& text) {
    pid = ::fork();
    if (pid == 0) {
      // Opening a pipe for writing blocks until a reader opens it. Only the child waits here, so
      // the test can go on to start the viewer. The child leaves through _exit, which runs none of
      // the exit handlers and flushes none of the buffers it inherited from the test.
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(2);
      ::pause();
      ::_exit(0);
    }
  }
  ~StalledWriter() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid_t pid;
};

TEST(Faults, ALoadWaitingForAStalledWriterShowsWhatCameAndEndsOnABreak) {
  Sandbox sandbox;
  const std::string fifo = sandbox.directory.Path("stall.pas");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // Declared before the terminal and so destroyed after it: the pipe does not reach its end
    // while the viewer runs, and only the signal can end the load.
    StalledWriter writer(fifo, PascalLines(30, "Stau"));
    PtyTerminal terminal(sandbox.Open(fifo));
    // The first page is drawn early, while the load still waits.
    EXPECT_TRUE(terminal.WaitForText("'Stau 20'")) << terminal.ScreenText();
    terminal.Signal(signal);
    // The short limit matters: the program has to notice the signal while it is still waiting for
    // data.
    EXPECT_EQ(terminal.WaitExit(std::chrono::seconds(2)), 255) << strsignal(signal);
    ExpectRestored(terminal, strsignal(signal));
  }
  StalledWriter writer(fifo, PascalLines(30, "Stau"));
  PtyTerminal terminal(sandbox.Open(fifo));
  EXPECT_TRUE(terminal.WaitForText("'Stau 20'")) << terminal.ScreenText();
  terminal.CloseTerminal();
  EXPECT_EQ(terminal.WaitExit(std::chrono::seconds(2)), 255) << "the terminal went away";
}

TEST(Faults, AnEndlessStreamOfNulBytesStopsAtTheLineLengthLimit) {
  Sandbox sandbox;
  // The device never ends and holds no line feed, so the whole stream is one line that keeps
  // growing.
  PtyTerminal terminal(sandbox.Open("/dev/zero"));
  ASSERT_TRUE(terminal.WaitForText("Zeile zu lang", std::chrono::seconds(10))) << terminal.ScreenText();
  EXPECT_NE(terminal.ScreenText().find("Kann Datei nicht komplett laden:"), std::string::npos);
  terminal.Send(" ");
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("Zeile zu lang") == std::string::npos; }));
  // What was read up to the limit stays in view as a single line after the box is closed.
  EXPECT_NE(terminal.RowText(0).find("1 Zeilen"), std::string::npos) << terminal.RowText(0);
  terminal.Send("\x1b[21~");
  EXPECT_EQ(terminal.WaitExit(), 0);
  ExpectRestored(terminal, "/dev/zero");
}

TEST(Faults, ABinaryFileShowsItsBytesAsGlyphsAndCannotSteerTheTerminal) {
  Sandbox sandbox;
  // Every byte but the line feed, 32 to a line; among them the escape
  // and CSI bytes that would steer a terminal if they reached it raw.
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == '\n') continue;
    bytes += static_cast<char>(byte);
    // A full line is 32 bytes and its line feed, 33 in all, so the feed is due at sizes 32, 65, 98
    // and so on. The 255 bytes give seven full lines and a rest of 31.
    if (bytes.size() % 33 == 32) bytes += '\n';
  }
  // The first line feed ends that rest. Then come sequences that would set the title, leave the
  // alternate screen, clear it and reset the terminal. The literal is split before "c" because
  // \x1bc would be read as one hexadecimal escape.
  bytes +=
      "\n\x1b]0;title\x07\x1b[?1049l\x1b[2J\x1b"
      "c\n";
  const std::string path = sandbox.directory.Write("binary.dat", bytes);
  PtyTerminal terminal(sandbox.Open(path));
  ASSERT_TRUE(ShowsText(terminal)) << terminal.ScreenText();
  terminal.Settle(std::chrono::milliseconds(200));
  const std::string screen = terminal.ScreenText();
  // In code page 437 the arrow is the escape byte 0x1B and the cent sign is the CSI byte 0x9B, so
  // both must turn up as plain characters.
  for (const char* glyph : {"☺", "←", "⌂", "¢", "ÿ", "Ç", "█"})
    EXPECT_NE(screen.find(glyph), std::string::npos) << glyph << "\n" << screen;
  EXPECT_TRUE(terminal.AltScreen()) << "the file's own sequences did not reach the terminal";
  EXPECT_FALSE(terminal.CursorVisible());
  EXPECT_NE(terminal.RowText(0).find("binary.dat"), std::string::npos) << terminal.RowText(0);
  terminal.Send("\x1b[21~");
  EXPECT_EQ(terminal.WaitExit(), 0);
  ExpectRestored(terminal, "binary file");
}

// The keys open the dialog from the running viewer, and the text in shows tells that it is up.
struct Dialog {
  const char* name;
  const char* keys;
  const char* shows;
};
// The test of the vanishing terminal picks these entries by index, so a new one has to be added to
// its list too.
const Dialog kDialogs[] = {
    {"help", "\x1bOP", "Hilfe"},
    {"save box", "\x1bOQ", "Konfiguration sichern"},
    {"colour dialog", "\x1b[15~", "Farben"},
    {"search box", "\x1b[18~", "Suche nach der Zeichenkette"},
    {"error box", "\x1b[18~nirgendwo\r", "Konnte Zeichenkette nicht finden"},
};

TEST(Faults, BreakSignalsInTheMiddleOfADialogEndWith255AndGiveTheTerminalBack) {
  Sandbox sandbox;
  const std::string file = sandbox.directory.Write("demo.pas", PascalLines(40, "Demo"));
  for (const Dialog& dialog : kDialogs) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      const std::string what = std::string(dialog.name) + ", " + strsignal(signal);
      // Each dialog and signal gets a program of its own, 15 runs in all. The sandbox is shared,
      // so the check after the loops covers every run.
      PtyTerminal terminal(sandbox.Open(file));
      ASSERT_TRUE(ShowsText(terminal)) << what;
      terminal.Send(dialog.keys);
      ASSERT_TRUE(terminal.WaitForText(dialog.shows)) << what << "\n" << terminal.ScreenText();
      terminal.Signal(signal);
      EXPECT_EQ(terminal.WaitExit(), 255) << what;
      ExpectRestored(terminal, what);
    }
  }
  EXPECT_FALSE(fs::exists(sandbox.directory.Path("SPIEGEL.CFG"))) << "a break saves nothing";
}

TEST(Faults, WhenTheTerminalGoesAwayTheProgramEndsAtOnceWithoutSpinning) {
  Sandbox sandbox;
  const std::string file = sandbox.directory.Write("demo.pas", PascalLines(40, "Demo"));
  // Sends no keys and waits for text that is already there: the viewer with no dialog open.
  const Dialog running = {"running", "", "Zeilen"};
  for (const Dialog& dialog : {running, kDialogs[0], kDialogs[1], kDialogs[2], kDialogs[3], kDialogs[4]}) {
    PtyTerminal terminal(sandbox.Open(file));
    ASSERT_TRUE(ShowsText(terminal)) << dialog.name;
    terminal.Send(dialog.keys);
    ASSERT_TRUE(terminal.WaitForText(dialog.shows)) << dialog.name << "\n" << terminal.ScreenText();
    // Lets the work of drawing finish, so that it is not counted as CPU time used while ending.
    terminal.Settle(std::chrono::milliseconds(100));
    const auto before = terminal.CpuTime();
    auto last = before;
    terminal.CloseTerminal();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (terminal.Running() && std::chrono::steady_clock::now() < deadline) {
      const auto now = terminal.CpuTime();
      // Keeps the highest reading, so a lower one taken as the process disappears does not spoil
      // the measurement.
      if (now > last) last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (terminal.Running()) {
      // Tells two failures apart: close to 500 ms of CPU means a busy loop, close to 0 a program
      // stuck waiting.
      const auto spin = terminal.CpuTime();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      ADD_FAILURE() << dialog.name << ": still running a second after the terminal went away, state "
                    << terminal.ProcessState() << ", " << (terminal.CpuTime() - spin).count() << " ms CPU in 500 ms";
      continue;
    }
    // The loop has already seen the program end, so no waiting time is allowed.
    EXPECT_EQ(terminal.WaitExit(std::chrono::milliseconds(0)), 255) << dialog.name;
    EXPECT_LT((last - before).count(), 300) << dialog.name << ": CPU used while ending";
  }
}

// A configuration that cannot be written is reported, and what was there
// before stays as it was.
TEST(Faults, AConfigurationThatCannotBeWrittenIsReportedAndTheOldOneStays) {
  struct Case {
    const char* what;
    bool directoryInTheWay;  // else: the program's directory is read-only
  };
  for (const Case c : {Case{"a directory in the file's place", true}, Case{"a read-only directory", false}}) {
    Sandbox sandbox;
    const std::string file = sandbox.directory.Write("demo.pas", PascalLines(40, "Demo"));
    const std::string config = sandbox.directory.Path("SPIEGEL.CFG");
    // Case 3 (as written), kSchemeA, ANSI, tab width 4, controls shown.
    std::string old(1, '\x03');
    for (const int byte : {0x1D, 0x17, 0x17, 0x1F, 0x1D, 0x1E, 0x1A, 0x1C, 0x1B, 0x1B,
                           0x07, 0x08, 0x70, 0x30, 0x5F, 0x0F, 0x30, 0x30, 0x07, 0x4F})
      old += static_cast<char>(byte);
    old += "\x01\x04\x01";
    if (c.directoryInTheWay) {
      // A directory under this name stops root as well, so this case can use the plain command.
      fs::create_directory(config);
    } else {
      std::ofstream(config, std::ios::binary) << old;
      // Only after the old file is written, as nothing can be created in the directory from here
      // on.
      sandbox.directory.SetMode(0555);
    }
    std::optional<SpawnOptions> options = c.directoryInTheWay ? sandbox.Open(file) : sandbox.OpenUnprivileged(file);
    if (!options) {
      std::printf("skipped \"%s\": root, and no setpriv to run as nobody\n", c.what);
      continue;
    }
    // Without a home there is no user's directory to save to instead.
    options->Env("HOME=");
    PtyTerminal terminal(*options);
    ASSERT_TRUE(ShowsText(terminal)) << c.what;
    terminal.Send("\x1bOS");  // F4: another case style, so there is something to save
    terminal.Send("\x1bOQ");  // F2
    ASSERT_TRUE(terminal.WaitForText("Konfiguration sichern")) << c.what;
    terminal.Send("\r");
    ASSERT_TRUE(terminal.WaitForText("Kann Datei nicht schreiben:")) << c.what << "\n" << terminal.ScreenText();
    EXPECT_NE(terminal.ScreenText().find(config), std::string::npos) << c.what << "\n" << terminal.ScreenText();
    terminal.Send(" ");
    ASSERT_TRUE(terminal.WaitFor([&] {
      return terminal.ScreenText().find("Kann Datei nicht schreiben:") == std::string::npos;
    })) << c.what;
    EXPECT_TRUE(terminal.Running()) << c.what << ": the viewer goes on";
    terminal.Send("\x1b[21~");
    EXPECT_EQ(terminal.WaitExit(), 0) << c.what;
    // Entries can only be removed from a directory that is writable, so this comes before the
    // sandbox is destroyed.
    sandbox.directory.SetMode(0755);
    if (c.directoryInTheWay) {
      EXPECT_TRUE(fs::is_directory(config)) << c.what;
      // Nothing may have been moved into the directory instead of replacing it.
      EXPECT_TRUE(fs::is_empty(config)) << c.what;
    } else {
      EXPECT_EQ(ReadAll(config), old) << c.what;
    }
    // No half-written file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(sandbox.directory.Path())) ++entries;
    EXPECT_EQ(entries, 3) << c.what << ": the program, the source and the configuration only";
  }
}

}  // namespace
}  // namespace spiegel::e2e
