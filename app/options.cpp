/*
 * Turns option words into an Options record and writes the usage, help and version texts. One
 * table, kOptions, serves both sides: ReadOption looks words up in it and WriteHelp lists it, so
 * an entry added there is parsed and documented at once. ReadOptions works through the words up to
 * the first that is no option and reports where it stopped, or which word was wrong and why.
 * ReadVariableOptions cuts a single string into words and sends them the same way, under stricter
 * rules. ProblemText gives the message for a problem.
 */
#include "app/options.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/line_argument.h"
#include "console/text_console.h"
#include "platform/cp437.h"
#include "version.h"

namespace spiegel {

using platform::operator""_cp437;

namespace {

constexpr auto kMakersNotice = "ein Betrachter für Pascal-Quelltexte"_cp437;
constexpr auto kHelpDescription = "diese Hilfe zeigen"_cp437;
constexpr auto kVersionDescription = "die Version zeigen"_cp437;
constexpr auto kDialectDescription = "turbo oder modern: als Turbo oder Free Pascal lesen"_cp437;
constexpr auto kEndDescription = "Ende der Optionen (für einen Namen, der mit - beginnt)"_cp437;
constexpr auto kNoLimitsDescription = "Zeilen jeder Länge und jede Zahl von Zeilen laden"_cp437;
constexpr auto kLineNumbersDescription = "Zeilennummern links neben dem Text zeigen"_cp437;
constexpr auto kPositionSynopsis = "+N, +N,M";
constexpr auto kPositionDescription = "bei Zeile N (Spalte M) öffnen; auch <Dateiname>:N:M"_cp437;
constexpr auto kStandardInputDescription = "die Standardeingabe lesen, wie ohne Namen bei einer Pipe"_cp437;
constexpr auto kVariableDescription =
    "Die Variable SPIEGEL hält Optionen, die vor denen der Befehlszeile gelten."_cp437;
constexpr auto kUnknown = "Unbekannte Option:"_cp437;
constexpr auto kValueNotTaken = "Option ohne Wert:"_cp437;
constexpr auto kValueMissing = "Option braucht einen Wert:"_cp437;
constexpr auto kBadValue = "Unbekannter Wert der Option:"_cp437;
constexpr auto kBadPosition = "Ungültige Zeilenangabe:"_cp437;

// A forced dialect: the value names it.
bool ApplyDialect(Options& options, std::string_view value) {
  if (value == "turbo") {
    options.dialect = DialectChoice::Turbo;
  } else if (value == "modern") {
    options.dialect = DialectChoice::Modern;
  } else {
    // The match is exact, so "Turbo" or an empty value ends here. The dialect set before stays,
    // and ReadOption reports BadValue.
    return false;
  }
  return true;
}

// Each entry holds the long name, the letter (0 for none), the value's name (empty when the option
// takes no value), the description and the function that applies it. The flags return the value of
// their assignment, which is true, so they report success. The order here is the order in the
// help.
constexpr std::array<OptionEntry, 5> kOptions = {{
    {"help", 'h', "", kHelpDescription, [](Options& options, std::string_view) { return options.help = true; }},
    {"version", 'V', "", kVersionDescription,
     [](Options& options, std::string_view) { return options.version = true; }},
    {"line-numbers", 'N', "", kLineNumbersDescription,
     [](Options& options, std::string_view) { return options.lineNumbers = true; }},
    {"no-limits", 0, "", kNoLimitsDescription,
     [](Options& options, std::string_view) { return options.noLimits = true; }},
    {"dialect", 0, "ART", kDialectDescription, ApplyDialect},
}};

const OptionEntry* FindLong(std::string_view name) {
  const auto found =
      std::find_if(kOptions.begin(), kOptions.end(), [&](const OptionEntry& o) { return o.longName == name; });
  return found == kOptions.end() ? nullptr : &*found;
}

// A letter of 0 would match the first entry that has no short form; ReadOption rules that out
// after the call.
const OptionEntry* FindShort(char letter) {
  const auto found =
      std::find_if(kOptions.begin(), kOptions.end(), [&](const OptionEntry& o) { return o.shortName == letter; });
  return found == kOptions.end() ? nullptr : &*found;
}

// One option word ("--name", "--name=value", "-c"): none, or what is wrong.
OptionsRead::Problem ReadOption(std::string_view word, Options& options) {
  using Problem = OptionsRead::Problem;
  if (!word.starts_with("--")) {
    // Letters can't be joined: "-hV" has three characters and is unknown.
    const OptionEntry* entry = word.size() == 2 ? FindShort(word[1]) : nullptr;
    if (entry == nullptr || entry->shortName == 0) return Problem::Unknown;
    // A short form has no place for a value, so an entry with both a letter and a value name would
    // be refused here.
    if (!entry->valueName.empty()) return Problem::ValueMissing;
    return entry->apply(options, {}) ? Problem::None : Problem::BadValue;
  }
  const std::string_view body = word.substr(2);
  const std::size_t equals = body.find('=');
  // Without '=' the position is npos and substr takes the whole body. For "--dialect=modern" it is
  // 7, which leaves "dialect" as the name and the text from 8 on as the value.
  const OptionEntry* entry = FindLong(body.substr(0, equals));
  if (entry == nullptr) return Problem::Unknown;
  // An '=' with nothing after it still counts as a value: "--help=" is ValueNotTaken, while
  // "--dialect=" goes on to ApplyDialect and fails as BadValue. A bare "--dialect" is
  // ValueMissing.
  const bool hasValue = equals != std::string_view::npos;
  if (entry->valueName.empty() && hasValue) return Problem::ValueNotTaken;
  if (!entry->valueName.empty() && !hasValue) return Problem::ValueMissing;
  return entry->apply(options, hasValue ? body.substr(equals + 1) : std::string_view()) ? Problem::None
                                                                                        : Problem::BadValue;
}

// The left column of the help: "-h, --help", "    --name=WERT".
std::string Synopsis(const OptionEntry& entry) {
  // Both branches give four characters, so the long names line up whether or not there is a
  // letter.
  std::string text = entry.shortName != 0 ? std::string{'-', entry.shortName, ',', ' '} : std::string(4, ' ');
  text += "--";
  text += entry.longName;
  if (!entry.valueName.empty()) {
    text += '=';
    text += entry.valueName;
  }
  return text;
}

void WriteHelpLine(TextConsole& console, std::string_view left, std::size_t width, std::string_view description) {
  console.Write("  ");
  console.Write(left);
  // width must be at least left.size(), since the unsigned difference would wrap round to a huge
  // count. With width 18, "-h, --help" (10 characters) gets 10 blanks.
  console.Write(std::string(width - left.size() + 2, ' '));
  console.Write(description);
  console.WriteLineEnd();
}

}  // namespace

std::span<const OptionEntry> OptionTable() { return kOptions; }

// Options are applied as they are read, so those before a faulty word have already taken effect
// when a problem is returned. On a problem, next stays on the faulty word; otherwise it is the
// first word left over, or words.size() if there is none. A repeated option overrides the earlier
// one.
OptionsRead ReadOptions(std::span<const std::string> words, Options& options, OptionWords from) {
  OptionsRead read;
  for (; read.next < words.size(); ++read.next) {
    const std::string& word = words[read.next];
    if (word == "--") {
      // Stepping past "--" makes next point at the word after it, which is then left unread even
      // if it starts with '-'.
      ++read.next;
      break;
    }
    // In the variable a '+' word is not read as a position; it ends the loop below and
    // ReadVariableOptions reports it as unknown.
    if (from == OptionWords::CommandLine && word.starts_with('+')) {
      // The result is stored before it is tested, so a malformed position also clears one given
      // earlier.
      options.startPosition = ReadPlusPosition(word);
      if (options.startPosition) continue;
      read.problem = OptionsRead::Problem::BadPosition;
      read.word = word;
      break;
    }
    // "-" is standard input, a name like any other.
    if (word.size() < 2 || word[0] != '-') break;
    read.problem = ReadOption(word, options);
    if (read.problem != OptionsRead::Problem::None) {
      read.word = word;
      break;
    }
  }
  return read;
}

// Words are parted by blanks, tabs and line ends alone. There is no quoting, so an option's value
// can't contain a blank.
OptionsRead ReadVariableOptions(std::string_view value, Options& options) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < value.size();) {
    const std::size_t start = value.find_first_not_of(" \t\n", at);
    if (start == std::string_view::npos) break;
    // The last word has no separator after it; min turns npos into the end of the string. "-N
    // --no-limits" gives the words 0 to 2 and 4 to 15, and at 15 the loop ends.
    const std::size_t end = std::min(value.find_first_of(" \t\n", start), value.size());
    words.emplace_back(value.substr(start, end - start));
    at = end;
  }
  OptionsRead read = ReadOptions(words, options, OptionWords::Variable);
  // The variable may hold options only, so a word left over, such as a file name, is an error here
  // though ReadOptions accepts it. A closing "--" leaves nothing over and passes.
  if (read.problem == OptionsRead::Problem::None && read.next < words.size()) {
    read.problem = OptionsRead::Problem::Unknown;
    read.word = words[read.next];
  }
  return read;
}

std::string_view ProblemText(OptionsRead::Problem problem) {
  switch (problem) {
    case OptionsRead::Problem::None:
      return {};
    case OptionsRead::Problem::Unknown:
      return kUnknown;
    case OptionsRead::Problem::ValueNotTaken:
      return kValueNotTaken;
    case OptionsRead::Problem::ValueMissing:
      return kValueMissing;
    case OptionsRead::Problem::BadValue:
      return kBadValue;
    case OptionsRead::Problem::BadPosition:
      return kBadPosition;
  }
  // Reached only by a value that is none of the enumerators. With no default in the switch,
  // compilers can warn when a new problem lacks its text.
  return {};
}

void WriteProductLine(TextConsole& console) {
  console.Write("Quelltext-Spiegel, V. ");
  console.Write(kVersion);
  console.Write(", ");
  console.Write(kMakersNotice);
  console.WriteLineEnd();
}

void WriteUsage(TextConsole& console) {
  WriteProductLine(console);
  console.WriteLineEnd();
  console.Write("Syntax: spiegel <Dateiname>");
  console.WriteLineEnd();
}

namespace {

// Every key, in as few rows as the shell's screen leaves: the help must
// fit on a terminal of 24 rows.
constexpr auto kKeys1 = "Tasten: Zeile, Spalte ↑↓←→ ^E ^X ^S ^D  8 Spalten ^← ^→  Seite PgUp PgDn ^R ^C"_cp437;
constexpr auto kKeys2 = "  Dateianfang Home ^PgUp ^Q R  Dateiende End ^PgDn ^Q C  Gehe zu Zeile ^G"_cp437;
constexpr auto kKeys3 = "  Zurück ^Q P  Zeilennummern ^N  Zeilenanfang, -ende ^Home ^End (--no-limits)"_cp437;
constexpr auto kKeys4 = "  Hilfe F1  Weitere Tasten Shift-F1 o. F11  Sichern F2  Ende F10 Esc"_cp437;
constexpr auto kKeys5 = "  Steuerzeichen F3  Schreibweise F4  Syntaxfarben F5  Hintergrund Shift-F5"_cp437;
constexpr auto kKeys6 = "  Farbschema Alt-F5  Tabulatorweite F6 Shift-F6 1-8  Zeichensatz F8  Abbruch ^\\"_cp437;
constexpr auto kKeys7 = "  Suchen F7, mit Optionen ^Q F, weiter Shift-F7  Neu zeichnen ^L  Anhalten ^Z"_cp437;

void WriteKeyList(TextConsole& console) {
  // The braced list needs a single element type, hence the explicit views.
  for (const std::string_view keys :
       {std::string_view(kKeys1), std::string_view(kKeys2), std::string_view(kKeys3), std::string_view(kKeys4),
        std::string_view(kKeys5), std::string_view(kKeys6), std::string_view(kKeys7)}) {
    console.Write(keys);
    console.WriteLineEnd();
  }
}

}  // namespace

// The help comes to 23 rows as long as none wraps: 3 of usage, 2 up to the call syntax, 5 options,
// 3 further forms, 3 around the variable and 7 of keys. Another option takes the 24th.
void WriteHelp(TextConsole& console) {
  WriteUsage(console);
  console.WriteLineEnd();
  console.Write("Aufruf: spiegel [Optionen] [--] [<Dateiname> | -]");
  console.WriteLineEnd();
  std::size_t width = 2;
  // Only the table is measured, and "-N, --line-numbers" makes the width 18. The three lines
  // written after the options rely on it being no less than their own left column, of which "+N,
  // +N,M" with 8 characters is the longest.
  for (const OptionEntry& entry : kOptions) width = std::max(width, Synopsis(entry).size());
  for (const OptionEntry& entry : kOptions) WriteHelpLine(console, Synopsis(entry), width, entry.description);
  WriteHelpLine(console, kPositionSynopsis, width, kPositionDescription);
  WriteHelpLine(console, "--", width, kEndDescription);
  WriteHelpLine(console, "-", width, kStandardInputDescription);
  console.WriteLineEnd();
  console.Write(kVariableDescription);
  console.WriteLineEnd();
  console.WriteLineEnd();
  WriteKeyList(console);
}

void WriteVersion(TextConsole& console) {
  console.Write("spiegel ");
  console.Write(kVersion);
  console.WriteLineEnd();
  WriteProductLine(console);
}

}  // namespace spiegel
