// Opening a file at a line as a shell user does: "+N" before the name, the
// place after it as a compiler prints it, a named pipe looked at but not
// read before the load, and the failures named as typed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/fifo_writer.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace spiegel::e2e {
namespace {

// The row is the status bar's colour from `first` to `last` (0-based,
// inclusive) and the text's colour around them.
bool MarkedFrom(const PtyTerminal& terminal, int row, int first, int last) {
  const ShownCell bar = terminal.CellAt(0, 0);
  for (int column = 0; column <= last + 1; ++column) {
    const ShownCell cell = terminal.CellAt(column, row);
    const bool marked = cell.foreground == bar.foreground && cell.background == bar.background;
    if (marked != (column >= first && column <= last)) return false;
  }
  return true;
}

TEST(OpenAtLine, ThePlusAndThePlaceAfterTheNameLandOnTheLineAndTheBarNamesTheFile) {
  TempDirectory dir("line");
  dir.Write("demo.pas", NumberedSource("demo", 300));
  struct Case {
    std::vector<std::string> arguments;
    int firstMarked;  // 0-based cell: the column asked for, else the first non-blank
  };
  const Case cases[] = {
      {{"+120", "demo.pas"}, 2}, {{"+120,5", "demo.pas"}, 4}, {{"demo.pas:120"}, 2},
      {{"demo.pas:120:5"}, 4},   {{"demo.pas(120,5)"}, 4},
  };
  for (const Case& c : cases) {
    const std::string what = "spiegel " + ::testing::PrintToString(c.arguments);
    PtyTerminal terminal(SpawnOptions::Program(c.arguments).In(dir.Path()));
    ASSERT_TRUE(terminal.WaitForText("Zeile 119'")) << what << "\n" << terminal.ScreenText();
    EXPECT_EQ(terminal.RowText(0).rfind("PASCAL: demo.pas │ ", 0), 0u) << what << "\n" << terminal.RowText(0);
    EXPECT_EQ(terminal.RowText(1), "  WriteLn('Zeile 119');") << what << "\n" << terminal.ScreenText();
    EXPECT_TRUE(MarkedFrom(terminal, 1, c.firstMarked, 22)) << what;
    // The mark goes once the view moves; the line below comes up.
    terminal.Send("\x1b[B");
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1) == "  WriteLn('Zeile 120');"; })) << what;
    EXPECT_TRUE(MarkedFrom(terminal, 1, 99, 22)) << what << ": nothing marked";
    terminal.Send("\x1b");
    EXPECT_EQ(terminal.WaitExit(), 0) << what;
  }
}

TEST(OpenAtLine, ANamedPipeBeforeThePlaceIsLookedAtNotOpenedAndLoadsWhole) {
  TempDirectory dir("line");
  ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
  // A look that opened the pipe and let it go would let the writer write
  // into a pipe without a reader, and the loader find nothing.
  std::string lines;
  for (int k = 1; k <= 100; ++k) lines += "Zeile " + std::to_string(k) + "\n";
  const pid_t writer = StartWriter(dir.Path("pipe"), lines);
  PtyTerminal terminal(SpawnOptions::Program({"pipe:50"}).In(dir.Path()));
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.RowText(1) == "Zeile 50"; })) << terminal.ScreenText();
  EXPECT_EQ(terminal.RowText(0).rfind("PASCAL: pipe │ ", 0), 0u) << terminal.RowText(0);
  EXPECT_NE(terminal.RowText(0).find(" 101 Zeilen "), std::string::npos) << terminal.RowText(0);
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitExit(), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer could write everything";
}

TEST(OpenAtLine, AFileThatCannotBeOpenedIsNamedAsTyped) {
  TempDirectory dir("line");
  dir.Write("demo.pas", NumberedSource("demo", 3));
  // A socket is there by its name but opens for no one, not even root.
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.Path("sock.pas");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string argument;
    std::string reason;
  };
  const Case cases[] = {
      {"fehlt.pas:12", "No such file or directory"},
      {"demo.pas:2:x", "No such file or directory"},  // no place after the name: all of it the name
      {"sock.pas:2", "No such device or address"},    // the file part is there but does not open
  };
  for (const Case& c : cases) {
    PtyTerminal terminal(SpawnOptions::Program({c.argument}).In(dir.Path()));
    ASSERT_TRUE(terminal.WaitForText("Kann Datei nicht öffnen:")) << c.argument << "\n" << terminal.ScreenText();
    EXPECT_NE(terminal.ScreenText().find(c.argument), std::string::npos) << terminal.ScreenText();
    terminal.Send(" ");
    EXPECT_EQ(terminal.WaitExit(), 1) << c.argument;
    EXPECT_NE(terminal.Output().find("spiegel: Kann Datei nicht öffnen: " + c.argument + ": " + c.reason + "\r\n"),
              std::string::npos)
        << terminal.Output().substr(terminal.Output().size() - 80);
  }
  ::close(socket);
}

}  // namespace
}  // namespace spiegel::e2e
