// The program's entry: the command line, the host hand-off, the start-up in
// its fixed order, and the shutdown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/line_store.h"
#include "platform/pc.h"
#include "tools/go_to_line.h"

namespace spiegel {

struct Viewer;

struct CommandLine {
  std::string fileName;
  std::uint8_t hostMode = 0;
  // The file is what arrives on standard input ("-", or no argument while
  // standard input is a file or a pipe).
  bool standardInput = false;
  // One of a host's forms ("/MEM...", or the name with the hand-off word
  // and token): its name is taken as sent, and no line is read for it.
  bool handOff = false;
  // The line after the file's name ("a.pas:12"); the argument as given
  // stays the name a failure reports.
  std::optional<LinePosition> position;
  std::string givenName;
};

// The status bar's name for standard input.
inline constexpr std::string_view kStandardInputName = "(Standardeingabe)";

// The rest of a "/MEM" argument as a signed 32-bit number: blanks, an
// optional sign, decimal digits or "$" and hexadecimal digits, and nothing
// else; anything else gives 0.
std::int32_t ParseMemValue(std::string_view rest);
// The arguments after the options; `args` holds at least one. A user's
// argument may name a line after the file's name, which the PC's files
// decide by name (SplitLineFromName).
CommandLine ReadCommandLine(platform::Pc& pc, const std::vector<std::string>& args);
// At most 20 characters of the name as the screen shows it (a UTF-8 name
// as its code page 437 letters).
std::string MakeDisplayName(std::string_view fileName);

// How far StartUp goes: a test of the console or the loader stops before
// the file; the program goes on to the main loop.
enum class StartUpEnd { BeforeFile, BeforeMainLoop };

// The start-up in its fixed order, on the viewer's PC and with the files it
// holds. It ends the run itself, with the exit code returned, after writing
// the help or the version (0), or the usage text when there is no file
// name and standard input is a device such as the terminal (1). An unknown
// option, an unopenable file or Ctrl-Break leaves by ProgramExit.
std::optional<int> StartUp(Viewer& viewer, StartUpEnd end = StartUpEnd::BeforeMainLoop);

// The part of start-up that StartUpEnd::BeforeFile leaves out: the file
// loaded and the whole screen drawn.
void StartWithFile(Viewer& viewer);

// The screen switched to a new number of rows and laid out anew as after
// start-up, the text from the same top line as far as the new height lets
// it. For the main loop, when no box is open.
void Relayout(Viewer& viewer, int rows);

// What the shutdown does with the file's lines: they are given back, or
// left to the system when the process ends right after, which takes them
// at once; giving them back first would only delay that end (and make the
// system flush the other processors' address caches for each range).
enum class StoreAtEnd { Freed, LeftToTheSystem };

// Runs the viewer from start-up to shutdown and returns the exit code. An
// early end (an unopenable file, Ctrl-Break) leaves by ProgramExit.
int RunViewer(Viewer& viewer, StoreAtEnd store = StoreAtEnd::Freed);

// The line for the shell after a run whose load stopped at a limit, in
// code page 437: it names the option that lifts the limits. Empty after a
// whole load.
std::string ShellNote(const Viewer& viewer);

}  // namespace spiegel
