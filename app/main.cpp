// The program on a real terminal: the locale, the terminal PC, the viewer,
// and the exit code of whichever way the run ends.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/startup.h"
#include "app/viewer.h"
#include "platform/terminal/terminal_pc.h"

namespace {

// One line on standard error: the program's name, the text, a line end.
void PrintShellLine(const std::string& text) { std::fprintf(stderr, "spiegel: %s\n", text.c_str()); }

// The end once the terminal is as it was and every line is out: what the
// process still holds goes with it, as the system frees it. Freeing it piece
// by piece, putting the signal handlers back and closing the files would
// only delay the end the user waits for.
[[noreturn]] void EndProcess(int exitCode) {
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  // What is still held is reachable from here; anything lost before is not.
  __lsan_do_leak_check();
#endif
  std::_Exit(exitCode);
}

}  // namespace

int main(int argc, char** argv) {
  // The character set (UTF-8, ISO 8859-1 or -15, else ASCII), the date
  // format and the language of the system's messages come from the locale.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_TIME, "");
  std::setlocale(LC_MESSAGES, "");
  spiegel::platform::TerminalPc pc(argc, argv);
  int exitCode = 0;
  std::string line;
  std::string note;
  // Kept to the end of the process: it goes with the process, not before.
  std::optional<spiegel::Viewer> viewer;
  try {
    viewer.emplace(pc);
    exitCode = spiegel::RunViewer(*viewer, spiegel::StoreAtEnd::LeftToTheSystem);
    note = spiegel::ShellNote(*viewer);
  } catch (const spiegel::ProgramExit& exit) {
    exitCode = exit.exitCode;
    // The name goes out as its bytes were given, not through the code page;
    // the reason is in the shell's encoding already.
    if (!exit.message.empty()) {
      line = pc.TerminalText(exit.message);
      if (!exit.nameAsGiven.empty()) line += " " + exit.nameAsGiven;
      if (!exit.reason.empty()) line += ": " + exit.reason;
      line += pc.TerminalText(exit.hint);
    }
  } catch (const spiegel::platform::TerminalRefused& refused) {
    // No terminal, or one too small for the screen: nothing was sent to it.
    pc.Finish();
    PrintShellLine(refused.what());
    return 1;
  } catch (...) {
    pc.Finish();  // the terminal first, then the report of what went wrong
    throw;
  }
  // What the console wrote without the full screen (the usage, the help)
  // is what was asked for only when the run succeeded.
  pc.Finish(exitCode == 0 ? spiegel::platform::ShellStream::Output : spiegel::platform::ShellStream::Error);
  if (!line.empty()) PrintShellLine(line);
  // After a load cut at a limit: the option that holds the whole file.
  if (!note.empty()) PrintShellLine(pc.TerminalText(note));
  EndProcess(exitCode);
}
