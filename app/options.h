// The options before the file name: one table of what there is, a reader
// that joins what it finds into an Options record, and the help made from
// the same table.
//
// An option is `--name`, `--name=value` or `-c` (one letter, no value, not
// grouped); on the command line `+N` (the line to open at) is one too.
// Reading stops at the first word that is not an option (the file name, or
// "-" for standard input) and after "--". A record may be read into more
// than once, later words winning over earlier ones.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "document/line_store.h"
#include "tools/go_to_line.h"

namespace spiegel {

class TextConsole;

struct Options {
  bool help = false;
  bool version = false;
  // Lines of any length and any number of lines, as far as memory allows.
  bool noLimits = false;
  // The dialect the file is read in: decided from its text unless forced.
  DialectChoice dialect = DialectChoice::FromText;
  // The gutter of line numbers from the start.
  bool lineNumbers = false;
  // "+N" or "+N,M": the line the file opens at.
  std::optional<LinePosition> startPosition;
};

// The environment variable whose options are read before the command
// line's, split at blanks.
inline constexpr std::string_view kOptionsVariable = "SPIEGEL";

struct OptionEntry {
  std::string_view longName;  // "help" for --help
  char shortName;             // 'h' for -h; 0 for none
  // What the value looks like in the help ("WERT" in --name=WERT); empty
  // when the option takes none.
  std::string_view valueName;
  std::string_view description;  // code page 437, one line of the help
  // Joins the option into the record; false when the value is not one it
  // takes.
  bool (*apply)(Options& options, std::string_view value);
};

// Every option the program has, in the order the help lists them.
std::span<const OptionEntry> OptionTable();

struct OptionsRead {
  enum class Problem { None, Unknown, ValueNotTaken, ValueMissing, BadValue, BadPosition };
  // The first word that is not an option (words.size() when there is none).
  std::size_t next = 0;
  Problem problem = Problem::None;
  std::string word;  // the word with the problem, as given
};

// Where the words come from: only the command line names a line to open
// at, which belongs to the file named after it.
enum class OptionWords { CommandLine, Variable };

OptionsRead ReadOptions(std::span<const std::string> words, Options& options,
                        OptionWords from = OptionWords::CommandLine);
// The options of the variable's value: every word must be one (a file
// name or a "+N" there is an unknown option).
OptionsRead ReadVariableOptions(std::string_view value, Options& options);

// What is wrong, in code page 437, to stand before the word.
std::string_view ProblemText(OptionsRead::Problem problem);
// What ends the line of such a problem.
inline constexpr std::string_view kHelpHint = "; spiegel --help zeigt alle Optionen";

// The product line of the usage ("Quelltext-Spiegel, V. 1.5, ...").
void WriteProductLine(TextConsole& console);
// The usage text: the product line, an empty line, the syntax line.
void WriteUsage(TextConsole& console);
// The usage text, then every option of the table, "+N", and the two words
// that are not options ("--" and "-").
void WriteHelp(TextConsole& console);
// "spiegel 1.5", then the product line.
void WriteVersion(TextConsole& console);

}  // namespace spiegel
