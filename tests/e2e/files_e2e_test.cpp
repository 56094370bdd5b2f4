// Several files in the real program: Ctrl-F between them, a later file that
// fails, named pipes without a writer or with a silent one, and standard
// input among the files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

constexpr const char* kCtrlF = "\x06";
constexpr const char* kCtrlQ = "\x11";
constexpr const char* kPgDn = "\x1b[6~";

struct Three : TempDirectory {
  Three() : TempDirectory("files") {
    for (const char* name : {"Eins", "Zwei", "Drei"}) Write(std::string(name) + ".pas", NumberedSource(name, 100));
  }
  SpawnOptions Open(std::vector<std::string> names) const { return SpawnOptions::Program(std::move(names)).In(Path()); }
};

bool Shows(const PtyTerminal& terminal, const std::string& name) {
  return terminal.RowText(0).find("PASCAL: " + name + " ") == 0;
}
bool WaitShows(PtyTerminal& terminal, const std::string& name) {
  return terminal.WaitFor([&] { return Shows(terminal, name); });
}
bool Holds(const PtyTerminal& terminal, const std::string& text) {
  return terminal.ScreenText().find(text) != std::string::npos;
}

void Quit(PtyTerminal& terminal) {
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
  EXPECT_FALSE(terminal.AltScreen());
  EXPECT_TRUE(terminal.CanonicalMode());
}

// Ctrl-F, then Enter once the box is up: the file after the one shown.
void NextFile(PtyTerminal& terminal) {
  terminal.Send(kCtrlF);
  ASSERT_TRUE(terminal.WaitForText(" Dateien ")) << terminal.ScreenText();
  terminal.Send("\r");
}

TEST(FilesE2e, CtrlFListsTheFilesAndOpensTheNextOneWhereItWasLeftAndCtrlQPGoesBack) {
  const Three files;
  PtyTerminal terminal(files.Open({"Eins.pas", "Zwei.pas", "Drei.pas"}));
  ASSERT_TRUE(WaitShows(terminal, "Eins.pas")) << terminal.ScreenText();
  terminal.Send(kPgDn);  // line 23 on top
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1) == "  WriteLn('Zeile 22');"; }))
      << terminal.ScreenText();
  terminal.Send(kCtrlF);
  ASSERT_TRUE(terminal.WaitForText(" Dateien ")) << terminal.ScreenText();
  EXPECT_NE(terminal.RowText(3).find("» Eins.pas"), std::string::npos) << terminal.ScreenText();
  EXPECT_NE(terminal.RowText(3).find(" 23 "), std::string::npos) << terminal.RowText(3);
  EXPECT_NE(terminal.RowText(4).find("  Zwei.pas"), std::string::npos) << terminal.ScreenText();
  EXPECT_NE(terminal.RowText(5).find("  Drei.pas"), std::string::npos) << terminal.ScreenText();
  terminal.Send("\r");
  ASSERT_TRUE(WaitShows(terminal, "Zwei.pas")) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(1), "PROGRAM Zwei;");
  NextFile(terminal);
  ASSERT_TRUE(WaitShows(terminal, "Drei.pas")) << terminal.ScreenText();
  NextFile(terminal);  // after the last, the first, where it was left
  // Drawn from its top while it loads, as at the start, then where it was.
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1) == "  WriteLn('Zeile 22');"; }))
      << terminal.ScreenText();
  EXPECT_TRUE(Shows(terminal, "Eins.pas"));
  terminal.Send(std::string(kCtrlQ) + "p");
  ASSERT_TRUE(WaitShows(terminal, "Drei.pas")) << terminal.ScreenText();
  Quit(terminal);
}

TEST(FilesE2e, ALaterFileThatCannotBeOpenedIsReportedAndTheViewStays) {
  const Three files;
  ::mkdir(files.Path("verz.pas").c_str(), 0700);
  PtyTerminal terminal(files.Open({"Eins.pas", "fehlt.pas", "verz.pas", "Zwei.pas"}));
  ASSERT_TRUE(WaitShows(terminal, "Eins.pas")) << terminal.ScreenText();
  for (const std::string name : {"fehlt.pas", "verz.pas"}) {
    terminal.Send(kCtrlF);
    ASSERT_TRUE(terminal.WaitForText(" Dateien ")) << terminal.ScreenText();
    terminal.Send(name.substr(0, 3) + "\r");  // the filter leaves it alone
    ASSERT_TRUE(terminal.WaitForText("Kann Datei nicht öffnen:")) << name << "\n" << terminal.ScreenText();
    EXPECT_TRUE(Holds(terminal, name)) << terminal.ScreenText();
    terminal.Send(" ");
    ASSERT_TRUE(terminal.WaitFor([&] { return !Holds(terminal, "Kann Datei"); })) << terminal.ScreenText();
    EXPECT_TRUE(Shows(terminal, "Eins.pas")) << terminal.RowText(0);
    EXPECT_EQ(terminal.RowText(1), "PROGRAM Eins;");
    EXPECT_TRUE(terminal.Running());
  }
  Quit(terminal);
}

TEST(FilesE2e, ANamedPipeWithoutAWriterIsReportedAndOneWithASilentWriterStopsOnEsc) {
  const Three files;
  const std::string fifo = files.Path("rohr.pas");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    PtyTerminal terminal(files.Open({"Eins.pas", "rohr.pas"}));
    ASSERT_TRUE(WaitShows(terminal, "Eins.pas")) << terminal.ScreenText();
    NextFile(terminal);
    ASSERT_TRUE(terminal.WaitForText("Kann Datei nicht öffnen:")) << terminal.ScreenText();
    terminal.Send(" ");
    ASSERT_TRUE(terminal.WaitFor([&] { return !Holds(terminal, "Kann Datei"); })) << terminal.ScreenText();
    EXPECT_TRUE(Shows(terminal, "Eins.pas"));
    // A writer that has the pipe open and sends nothing keeps the load
    // waiting: Esc ends it. The test is the writer, let in by a reader of
    // its own for a moment.
    const int holder = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ::close(holder);
    ASSERT_GE(writer, 0);
    NextFile(terminal);
    ASSERT_TRUE(terminal.WaitForText("Lesen der Datei")) << terminal.ScreenText();
    terminal.Settle();
    EXPECT_TRUE(Holds(terminal, "Lesen der Datei")) << "the load waits for the writer";
    terminal.Send("\x1b");
    ASSERT_TRUE(terminal.WaitFor([&] { return !Holds(terminal, "Lesen der Datei"); })) << terminal.ScreenText();
    EXPECT_TRUE(Shows(terminal, "Eins.pas")) << terminal.RowText(0);
    ::close(writer);
    Quit(terminal);
  }
  // The first file: the program ends as for any file it cannot open.
  PtyTerminal terminal(files.Open({"rohr.pas", "Eins.pas"}));
  ASSERT_TRUE(terminal.WaitForText("Kann Datei nicht öffnen:")) << terminal.ScreenText();
  terminal.Send(" ");
  EXPECT_EQ(terminal.WaitExit(), 1);
}

TEST(FilesE2e, StandardInputAmongTheFilesIsReadOnceAndShownAgain) {
  const Three files;
  PtyTerminal terminal(
      SpawnOptions::Command(
          {"/bin/sh", "-c", "printf 'program rein;\\nbegin end.\\n' | exec \"$0\" Eins.pas - Zwei.pas", ProgramPath()})
          .In(files.Path()));
  ASSERT_TRUE(WaitShows(terminal, "Eins.pas")) << terminal.ScreenText();
  NextFile(terminal);
  ASSERT_TRUE(WaitShows(terminal, "(Standardeingabe)")) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(1), "PROGRAM rein;");
  NextFile(terminal);
  ASSERT_TRUE(WaitShows(terminal, "Zwei.pas")) << terminal.ScreenText();
  terminal.Send(kCtrlF);
  ASSERT_TRUE(terminal.WaitForText(" Dateien ")) << terminal.ScreenText();
  terminal.Send("stand\r");
  ASSERT_TRUE(WaitShows(terminal, "(Standardeingabe)")) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(2), "BEGIN END.");
  Quit(terminal);
}

}  // namespace
}  // namespace spiegel::e2e
