/*
 * Feeds word lists to the option reader and checks both the record it fills and the result it
 * returns: how far it read, what stopped it and at which word. The tables use a fresh Options for
 * each row, because a reading adds to the record it is given and clears nothing set before.
 * Options from the variable come as one string through their own reader, which takes no line
 * position. The tests of the help, usage and version texts run the writers on a scripted PC and
 * read the rows back from its screen, so they check what a user would see.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/text_console.h"
#include "platform/scripted/scripted_pc.h"
#include "version.h"

namespace spiegel {
namespace {

using Problem = OptionsRead::Problem;

TEST(Options, AreReadBeforeTheNameAndUpToTheEndOfOptions) {
  struct Case {
    std::vector<std::string> words;
    // Index of the first word not taken as an option, which is where the file name is looked for.
    // After "--" it points behind that word, so {"--", "--"} gives 1 and the second "--" is a
    // name. On a problem it is the index of the refused word.
    std::size_t next;
    Problem problem;
    bool help;
    bool version;
  };
  // Reading stops at the first name or the first bad word, and what was read before it stays set:
  // {"--help", "-x.pas"} ends with Unknown at index 1 and help still true. An empty word counts as
  // a name, not as an option.
  const Case cases[] = {
      {{"--help"}, 1, Problem::None, true, false},
      {{"-h", "a.pas"}, 1, Problem::None, true, false},
      {{"--version"}, 1, Problem::None, false, true},
      {{"-V", "--help"}, 2, Problem::None, true, true},
      {{"--", "-x.pas"}, 1, Problem::None, false, false},
      {{"--", "--help"}, 1, Problem::None, false, false},
      {{"--", "--"}, 1, Problem::None, false, false},
      {{"-"}, 0, Problem::None, false, false},  // standard input is a name
      {{"-", "--help"}, 0, Problem::None, false, false},
      {{"a.pas", "--help"}, 0, Problem::None, false, false},
      {{"/MEM$12340000", "-h"}, 0, Problem::None, false, false},
      {{""}, 0, Problem::None, false, false},
      {{}, 0, Problem::None, false, false},
      {{"--frob"}, 0, Problem::Unknown, false, false},
      {{"--help", "-x.pas"}, 1, Problem::Unknown, true, false},
      {{"--he"}, 0, Problem::Unknown, false, false},  // no abbreviations
      {{"--HELP"}, 0, Problem::Unknown, false, false},
      {{"-hV"}, 0, Problem::Unknown, false, false},  // no grouping
      {{"-v"}, 0, Problem::Unknown, false, false},
      {{"---"}, 0, Problem::Unknown, false, false},
      {{"--=x"}, 0, Problem::Unknown, false, false},
      {{"--help=ja"}, 0, Problem::ValueNotTaken, false, false},
      {{"--help="}, 0, Problem::ValueNotTaken, false, false},
  };
  for (const Case& c : cases) {
    const std::string what = ::testing::PrintToString(c.words);
    Options options;
    const OptionsRead read = ReadOptions(c.words, options);
    EXPECT_EQ(read.next, c.next) << what;
    EXPECT_EQ(read.problem, c.problem) << what;
    // A word is reported only with a problem. The condition also guards the index: for {"--help"}
    // next is 1, one past the last word, and must not be looked up.
    EXPECT_EQ(read.word, c.problem == Problem::None ? "" : c.words[c.next]) << what;
    EXPECT_EQ(options.help, c.help) << what;
    EXPECT_EQ(options.version, c.version) << what;
  }
}

// A value counts only after "=" and in exact lower case. Without "=" the value is missing, while
// "--dialect=" has one that is empty and therefore bad. A refused value leaves the choice at
// FromText.
TEST(Options, TheDialectIsForcedByNameOnly) {
  struct Case {
    std::vector<std::string> words;
    Problem problem;
    DialectChoice dialect;
  };
  const Case cases[] = {
      {{"a.pas"}, Problem::None, DialectChoice::FromText},
      {{"--dialect=turbo", "a.pas"}, Problem::None, DialectChoice::Turbo},
      {{"--dialect=modern", "a.pas"}, Problem::None, DialectChoice::Modern},
      {{"--dialect=modern", "--dialect=turbo"}, Problem::None, DialectChoice::Turbo},  // the last one holds
      {{"--dialect"}, Problem::ValueMissing, DialectChoice::FromText},
      {{"--dialect="}, Problem::BadValue, DialectChoice::FromText},
      {{"--dialect=Turbo"}, Problem::BadValue, DialectChoice::FromText},
      {{"--dialect=delphi"}, Problem::BadValue, DialectChoice::FromText},
      {{"a.pas", "--dialect=modern"}, Problem::None, DialectChoice::FromText},  // after the name: no option
  };
  for (const Case& c : cases) {
    const std::string what = ::testing::PrintToString(c.words);
    Options options;
    EXPECT_EQ(ReadOptions(c.words, options).problem, c.problem) << what;
    EXPECT_EQ(options.dialect, c.dialect) << what;
  }
}

// In a LinePosition the second number is the column, and 0 there means that none was given. That
// is unambiguous because a typed 0 is refused, as in "+5,0". Comma and colon both separate the
// two, but only one separator may occur. A line too large for 64 bits becomes INT64_MAX instead of
// an error.
TEST(Options, APlusAndItsLineStandAmongTheCommandLinesOptions) {
  struct Case {
    std::vector<std::string> words;
    std::size_t next;
    Problem problem;
    std::optional<LinePosition> position;
    // Defaults to false so that only the row with -N and --line-numbers has to name it.
    bool lineNumbers = false;
  };
  const Case cases[] = {
      {{"+5", "a.pas"}, 1, Problem::None, LinePosition{5, 0}},
      {{"+1234,5", "a.pas"}, 1, Problem::None, LinePosition{1234, 5}},
      {{"+1234:5", "a.pas"}, 1, Problem::None, LinePosition{1234, 5}},
      {{"+5", "+7", "a.pas"}, 2, Problem::None, LinePosition{7, 0}},  // the last one holds
      {{"-N", "+5", "--line-numbers", "a.pas"}, 3, Problem::None, LinePosition{5, 0}, true},
      {{"--", "+5"}, 1, Problem::None, std::nullopt},     // a name after the end of options
      {{"a.pas", "+5"}, 0, Problem::None, std::nullopt},  // after the name: no option
      {{"+"}, 0, Problem::BadPosition, std::nullopt},
      {{"+0", "a.pas"}, 0, Problem::BadPosition, std::nullopt},
      {{"+x.pas"}, 0, Problem::BadPosition, std::nullopt},
      {{"+5,"}, 0, Problem::BadPosition, std::nullopt},
      {{"+,5"}, 0, Problem::BadPosition, std::nullopt},
      {{"+5,0"}, 0, Problem::BadPosition, std::nullopt},
      {{"+5,3,2"}, 0, Problem::BadPosition, std::nullopt},
      {{"+5:3,2"}, 0, Problem::BadPosition, std::nullopt},
      {{"+(5,3)"}, 0, Problem::BadPosition, std::nullopt},
      {{"+ 5"}, 0, Problem::BadPosition, std::nullopt},
      {{"+5 "}, 0, Problem::BadPosition, std::nullopt},
      {{"+-5"}, 0, Problem::BadPosition, std::nullopt},
      {{"++5"}, 0, Problem::BadPosition, std::nullopt},
      {{"+99999999999999999999"}, 1, Problem::None, LinePosition{INT64_MAX, 0}},  // the last line
      {{"-n"}, 0, Problem::Unknown, std::nullopt},
      {{"--line-numbers=ja"}, 0, Problem::ValueNotTaken, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string what = ::testing::PrintToString(c.words);
    Options options;
    const OptionsRead read = ReadOptions(c.words, options);
    EXPECT_EQ(read.next, c.next) << what;
    EXPECT_EQ(read.problem, c.problem) << what;
    EXPECT_EQ(read.word, c.problem == Problem::None ? "" : c.words[c.next]) << what;
    EXPECT_EQ(options.startPosition, c.position) << what;
    EXPECT_EQ(options.lineNumbers, c.lineNumbers) << what;
  }
}

TEST(Options, TheVariableHoldsOptionsButNoLine) {
  Options options;
  EXPECT_EQ(ReadVariableOptions("-N --no-limits", options).problem, Problem::None);
  EXPECT_TRUE(options.lineNumbers);
  // The same "+5" that is a position on the command line is an unknown option here. The second
  // value shows that the string is split at the blank: -N is accepted and only "+5" is reported.
  for (const std::string value : {"+5", "-N +5", "+5 a.pas"}) {
    Options other;
    const OptionsRead read = ReadVariableOptions(value, other);
    EXPECT_EQ(read.problem, Problem::Unknown) << value;
    EXPECT_EQ(read.word, "+5") << value;
    EXPECT_EQ(other.startPosition, std::nullopt) << value;
  }
}

TEST(Options, ARecordReadTwiceKeepsWhatTheFirstReadingSet) {
  // As options from elsewhere and then the command line's join one record.
  Options options;
  const std::vector<std::string> first = {"--version"};
  const std::vector<std::string> second = {"-h", "a.pas"};
  EXPECT_EQ(ReadOptions(first, options).next, 1u);
  // The index counts within the list just read, so it is 1 again and not a running total.
  EXPECT_EQ(ReadOptions(second, options).next, 1u);
  EXPECT_TRUE(options.version);
  EXPECT_TRUE(options.help);
}

// The rows a writer leaves on an empty screen, trailing blanks cut.
template <typename Writer>
std::vector<std::string> Written(Writer write) {
  platform::ScriptedPc pc;
  TextConsole console(pc);
  console.Init();
  write(console);
  std::vector<std::string> rows;
  // Stops before the last row the cursor count covers. For the three rows of the usage CursorRow
  // is 4: rows 0, 1 and 2 are read, and 3 + 1 < 4 ends the loop.
  for (int row = 0; row + 1 < console.CursorRow(); ++row) {
    std::string text = pc.RowText(row);
    // On a blank row nothing is found and npos + 1 wraps to 0, so the whole row is erased and an
    // empty string remains.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

TEST(Options, TheHelpBeginsWithTheUsageAndNamesEveryOptionOfTheTable) {
  const std::vector<std::string> usage = Written(WriteUsage);
  ASSERT_EQ(usage.size(), 3u);
  EXPECT_EQ(usage[0],
            "Quelltext-Spiegel, V. 1.5, ein Betrachter f\x81r "
            "Pascal-Quelltexte");
  EXPECT_EQ(usage[1], "");
  EXPECT_EQ(usage[2], "Syntax: spiegel <Dateiname>");

  const std::vector<std::string> help = Written(WriteHelp);
  // Must stop the test on failure, since the comparison below reads as many rows from the help as
  // the usage has.
  ASSERT_GT(help.size(), usage.size());
  EXPECT_TRUE(std::equal(usage.begin(), usage.end(), help.begin()));
  // One row each, the descriptions in one column, within the 80 columns
  // and the 24 rows the shell gets back.
  const auto rowOf = [&](const std::string& start) {
    const auto found = std::find_if(help.begin(), help.end(), [&](const std::string& row) {
      // The blank after the start makes the match whole: "-" does not find the row of "--", nor
      // "--" one that goes on with a name.
      return row.size() > start.size() + 2 && row.starts_with("  " + start + " ");
    });
    return found == help.end() ? std::string() : *found;
  };
  std::size_t column = 0;
  for (const OptionEntry& entry : OptionTable()) {
    // Builds the left part as the help prints it: "-h, " for a short name h, or four blanks
    // without one, so that the long names stand below each other.
    std::string start = entry.shortName ? std::string{'-', entry.shortName, ',', ' '} : std::string(4, ' ');
    start += "--" + std::string(entry.longName);
    if (!entry.valueName.empty()) start += "=" + std::string(entry.valueName);
    const std::string row = rowOf(start);
    ASSERT_FALSE(row.empty()) << start;
    EXPECT_TRUE(row.ends_with(entry.description)) << row;
    // The first entry sets the column that all later ones must share. 0 can stand for "not yet
    // set" because each row found begins with two blanks.
    if (column == 0) column = row.size() - entry.description.size();
    EXPECT_EQ(row.size() - entry.description.size(), column) << row;
  }
  EXPECT_FALSE(rowOf("+N, +N,M").empty()) << "the line to open at";
  EXPECT_FALSE(rowOf("--").empty()) << "the end of the options";
  EXPECT_FALSE(rowOf("-").empty()) << "standard input";
  // A row of all 80 columns would leave the cursor on the next one, and
  // its line end an empty row.
  for (const std::string& row : help) EXPECT_LT(row.size(), 80u) << row;
  // 23 rows leave CursorRow at 24, by the count used in Written.
  EXPECT_LE(help.size(), 23u);
}

// After the options the help names every key of the viewer, each as the
// boxes write it, standing on its own (F1 is not the start of F10).
TEST(Options, TheHelpNamesEveryKey) {
  std::string help;
  // The line end after each row keeps a key at the end of one row apart from the next row, and
  // ensures that a character follows every match.
  for (const std::string& row : Written(WriteHelp)) help += row + "\n";
  const auto named = [&](std::string_view key) {
    // Goes on after a match that is only part of another key: F1 inside "Shift-F1" fails on the
    // "-" before it, inside "F10" on the "0" after it.
    for (std::size_t at = help.find(key); at != std::string::npos; at = help.find(key, at + 1)) {
      const char before = at == 0 ? ' ' : help[at - 1];
      const char after = help[at + key.size()];
      if (before == ' ' && (after == ' ' || after == ',' || after == '\n')) return true;
    }
    return false;
  };
  EXPECT_TRUE(named("\x18\x19\x1B\x1A")) << "the arrows";
  const std::string_view movements[] = {"^E",    "^X",   "^S", "^D",   "^\x1B", "^\x1A", "PgUp",
                                        "PgDn",  "^R",   "^C", "Home", "^PgUp", "^Q R",  "End",
                                        "^PgDn", "^Q C", "^G", "^Q P", "^Home", "^End"};
  for (const std::string_view key : movements) EXPECT_TRUE(named(key)) << key;
  const std::string_view commands[] = {"F1",     "Shift-F1", "F11",      "F2",  "F3", "F4",   "F5",       "Shift-F5",
                                       "Alt-F5", "F6",       "Shift-F6", "1-8", "F7", "^Q F", "Shift-F7", "F8",
                                       "F10",    "Esc",      "^\\",      "^N",  "^L", "^Z"};
  for (const std::string_view key : commands) EXPECT_TRUE(named(key)) << key;
}

TEST(Options, TheVersionComesFirstThenTheProductLine) {
  const std::vector<std::string> version = Written(WriteVersion);
  ASSERT_EQ(version.size(), 2u);
  // Taken from kVersion, so a new version number needs no change here, whereas the product line is
  // spelled out in the usage test.
  EXPECT_EQ(version[0], "spiegel " + std::string(kVersion));
  EXPECT_EQ(version[1], Written(WriteUsage)[0]);
}

}  // namespace
}  // namespace spiegel
