// The program on a real terminal: the locale, the terminal PC, the viewer,
// and the exit code of whichever way the run ends.
#include <clocale>
#include <cstdio>
#include <string>

#include "app/startup.h"
#include "app/viewer.h"
#include "platform/terminal/terminal_pc.h"

int main(int argc, char** argv) {
  // Only the character set (UTF-8, ISO 8859-1 or -15, else ASCII) and the
  // date format come from the locale.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_TIME, "");
  spiegel::platform::TerminalPc pc(argc, argv);
  int exitCode = 0;
  std::string message;
  std::string nameAsGiven;
  try {
    spiegel::Viewer viewer(pc);
    exitCode = spiegel::RunViewer(viewer);
  } catch (const spiegel::ProgramExit& exit) {
    exitCode = exit.exitCode;
    message = exit.message;
    nameAsGiven = exit.nameAsGiven;
  } catch (const spiegel::platform::TerminalRefused& refused) {
    // No terminal, or one too small for the screen: nothing was sent to it.
    pc.Finish();
    std::fputs(refused.what(), stderr);
    return 1;
  } catch (...) {
    pc.Finish();  // the terminal first, then the report of what went wrong
    throw;
  }
  pc.Finish();
  // The name goes out as its bytes were given, not through the code page.
  if (!message.empty())
    std::fprintf(stderr, "spiegel: %s%s%s\n", pc.TerminalText(message).c_str(), nameAsGiven.empty() ? "" : " ",
                 nameAsGiven.c_str());
  return exitCode;
}
