// Opening a file at a line: the argument split into the file and its line
// by the names on the disk, and where the view stands after the start.
#include "app/line_argument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/hand_off.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "platform/key_codes.h"
#include "platform/scripted/scripted_pc.h"
#include "tests/viewer_fixture.h"

namespace spiegel {
namespace {

using platform::ScriptedPc;
using testing::NumberedLines;

TEST(LineArgument, TheLongestNameOnTheDiskIsTheFileAndAPlaceAfterItTheLine) {
  ScriptedPc pc;
  pc.AddFile("a.pas", "x");
  pc.AddFile("b", "x");
  pc.AddFile("b:7", "x");  // a name with a colon
  pc.AddFile("c(3)", "x");
  pc.AddFile("-", "x");
  pc.AddDirectory("dir");
  struct Case {
    std::string argument;
    std::string fileName;
    std::optional<LinePosition> position;
  };
  const Case cases[] = {
      {"a.pas", "a.pas", std::nullopt},
      {"a.pas:12", "a.pas", LinePosition{12, 0}},
      {"a.pas:12:5", "a.pas", LinePosition{12, 5}},
      {"a.pas(12)", "a.pas", LinePosition{12, 0}},
      {"a.pas(12,5)", "a.pas", LinePosition{12, 5}},
      {"b:7", "b:7", std::nullopt},  // there whole: itself
      {"b:7:2", "b:7", LinePosition{2, 0}},
      {"b:8", "b", LinePosition{8, 0}},
      {"b:7:2:1", "b:7", LinePosition{2, 1}},
      {"b:7:2:1:1", "b:7:2:1:1", std::nullopt},
      {"c(3)", "c(3)", std::nullopt},
      {"c(3)(4)", "c(3)", LinePosition{4, 0}},
      // No place after the name: the whole argument names the file.
      {"a.pas:x", "a.pas:x", std::nullopt},
      {"a.pas:12:x", "a.pas:12:x", std::nullopt},
      {"a.pas:", "a.pas:", std::nullopt},
      {"a.pas:0", "a.pas:0", std::nullopt},
      {"a.pas:12:0", "a.pas:12:0", std::nullopt},
      {"a.pas:+12", "a.pas:+12", std::nullopt},
      {"a.pas: 12", "a.pas: 12", std::nullopt},
      {"a.pas:12,5", "a.pas:12,5", std::nullopt},
      {"a.pas(12:5)", "a.pas(12:5)", std::nullopt},
      {"a.pas(12", "a.pas(12", std::nullopt},
      {"a.pas()", "a.pas()", std::nullopt},
      // Too large to hold is past every line: the last one.
      {"a.pas:99999999999999999999", "a.pas", LinePosition{INT64_MAX, 0}},
      {"fehlt.pas:12", "fehlt.pas:12", std::nullopt},
      {"dir:3", "dir:3", std::nullopt},  // a directory is no file
      {"-:3", "-:3", std::nullopt},      // standard input is never split
      {":3", ":3", std::nullopt},
  };
  for (const Case& c : cases) {
    const NamedFile named = SplitLineFromName(pc, c.argument);
    EXPECT_EQ(named.fileName, c.fileName) << c.argument;
    EXPECT_EQ(named.position, c.position) << c.argument;
  }
}

TEST(LineArgument, ALongArgumentFullOfPlacesIsReadInOnePass) {
  ScriptedPc pc;
  pc.AddFile("a.pas", "x");
  std::string repeated;
  for (int i = 0; i < 100'000; ++i) repeated += "1:";
  for (const std::string& tail : {std::string(200'000, ':'), repeated, std::string(100'000, '(') + "1)"}) {
    const NamedFile named = SplitLineFromName(pc, "a.pas" + tail);
    EXPECT_EQ(named.fileName, "a.pas" + tail);
    EXPECT_EQ(named.position, std::nullopt);
  }
}

TEST(LineArgument, AHostsFormsAndStandardInputAreNeverSplit) {
  ScriptedPc pc;
  pc.AddFile("A.PAS", "x");
  pc.AddFile("-", "x");
  const std::string word(kHandOffWord);
  const std::string token(kHandOffToken);
  const CommandLine host = ReadCommandLine(pc, {"A.PAS:5", word, token, "x"});
  EXPECT_EQ(host.fileName, "A.PAS:5");
  EXPECT_EQ(host.position, std::nullopt);
  EXPECT_TRUE(host.handOff);
  pc.SetRealMemory(0x10, std::string("\x01") + "A.PAS:5" + '\0' + '\0' + '\0' + "QSP" + '\0');
  const CommandLine block = ReadCommandLine(pc, {"/MEM$00010000"});
  EXPECT_EQ(block.fileName, "A.PAS:5");
  EXPECT_EQ(block.position, std::nullopt);
  EXPECT_TRUE(block.handOff);
  // Three arguments are no host's form: the name is a user's.
  const CommandLine user = ReadCommandLine(pc, {"A.PAS:5", word, token});
  EXPECT_EQ(user.fileName, "A.PAS");
  EXPECT_EQ(user.position, (LinePosition{5, 0}));
  EXPECT_EQ(user.givenName, "A.PAS:5");
  EXPECT_TRUE(ReadCommandLine(pc, {"-"}).standardInput);
}

// What the first screen shows after the start: the view, the mark, the
// status bar's name and the top text row.
struct Landed {
  std::int64_t topLine = -1;
  SearchState search;
  std::string statusBar;
  std::string topRow;
  std::vector<std::uint8_t> topRowAttributes;
};

void Look(ScriptedPc& pc, const Viewer& viewer, Landed& landed) {
  landed.topLine = viewer.viewport.topLine;
  landed.search = viewer.search;
  landed.statusBar = pc.RowText(0);
  landed.topRow = pc.RowText(1);
  for (int column = 0; column < 80; ++column) landed.topRowAttributes.push_back(pc.Attr(column, 1));
}

// The viewer started on these arguments over a file of 100 numbered lines
// ("line 0" to "line 99", also on standard input), looked at once it waits
// for a key, ended by Esc.
Landed StartOn(const std::vector<std::string>& args) {
  ScriptedPc pc;
  pc.SetArguments(args);
  pc.AddFile("a.pas", NumberedLines(100));
  pc.AddFile("+30", NumberedLines(100));
  pc.SetStandardInput(NumberedLines(100));
  pc.SetRealMemory(0x10, std::string("\x01") + "a.pas" + '\0' + '\0' + '\0' + "QSP" + '\0');
  Viewer viewer(pc);
  Landed landed;
  pc.Checkpoint([&] { Look(pc, viewer, landed); });
  pc.Key(key::kEsc);
  EXPECT_EQ(RunViewer(viewer), 0) << ::testing::PrintToString(args);
  return landed;
}

TEST(OpenAtLine, TheLineNamedLandsOnTopMarkedAsAJumpMarksIt) {
  const std::string word(kHandOffWord);
  const std::string token(kHandOffToken);
  struct Case {
    std::vector<std::string> args;
    std::int64_t topLine;
    std::int64_t markedLine;  // -1: nothing marked
    std::int64_t column;      // the first marked character, 1-based
    std::string name = "a.pas";
  };
  const Case cases[] = {
      {{"+30", "a.pas"}, 29, 29, 1},
      {{"+30,3", "a.pas"}, 29, 29, 3},
      {{"+30:3", "a.pas"}, 29, 29, 3},
      {{"a.pas:30"}, 29, 29, 1},
      {{"a.pas:30:3"}, 29, 29, 3},
      {{"a.pas(30)"}, 29, 29, 1},
      {{"a.pas(30,3)"}, 29, 29, 3},
      {{"+1", "a.pas"}, 0, 0, 1},
      // Past the last line: the last (the empty one after the last line
      // end), in the last screenful.
      {{"+1000", "a.pas"}, 101 - 23, -1, 0},
      {{"+30,99", "a.pas"}, 29, 29, 7},  // past the end of the text: its end
      // The line after the name is the file's own.
      {{"+10", "a.pas:30"}, 29, 29, 1},
      {{"a.pas"}, 0, -1, 0},
      {{"--", "+30"}, 0, -1, 0, "+30"},  // a file of that name
      {{"+30", "-"}, 29, 29, 1, "(Standardeingabe)"},
      {{"+30"}, 29, 29, 1, "(Standardeingabe)"},  // standard input a pipe
      // A host's forms take no line.
      {{"+30", "a.pas", word, token, "x"}, 0, -1, 0},
      {{"+30", "/MEM$00010000"}, 0, -1, 0},
  };
  for (const Case& c : cases) {
    const std::string what = ::testing::PrintToString(c.args);
    const Landed landed = StartOn(c.args);
    EXPECT_EQ(landed.topLine, c.topLine) << what;
    const std::string name = "PASCAL: " + c.name + " \xB3";
    EXPECT_EQ(landed.statusBar.substr(0, name.size()), name) << what;
    if (c.markedLine < 0) {
      EXPECT_EQ(landed.search.highlight, 0) << what;
      continue;
    }
    EXPECT_EQ(landed.search.highlight, 1) << what;
    EXPECT_EQ(landed.search.matchLine, c.markedLine) << what;
    EXPECT_EQ(landed.search.matchColumn, c.column) << what;
    EXPECT_FALSE(landed.search.markedBySearch) << what << ": a repeated search does not go on from it";
    if (c.markedLine != c.topLine) continue;
    // The line on top, marked from the column to the end of its text.
    const std::string text = "line " + std::to_string(c.markedLine);
    EXPECT_EQ(landed.topRow.substr(0, text.size() + 1), text + " ") << what;
    const std::uint8_t mark = kSchemeA[ColourRole::StatusText];
    for (std::size_t column = 1; column <= text.size() + 1; ++column) {
      const bool marked = static_cast<std::int64_t>(column) >= c.column && column <= text.size();
      EXPECT_EQ(landed.topRowAttributes[column - 1] == mark, marked) << what << " column " << column;
    }
  }
}

TEST(OpenAtLine, ALoadCutAtTheLimitShowsItsMessageFirstThenLandsOnTheLastLineLoaded) {
  ScriptedPc pc;
  pc.SetArguments({"+20000", "a.pas"});
  pc.AddFile("a.pas", NumberedLines(16400));
  Viewer viewer(pc);
  std::string boxRow;
  std::int64_t topInBox = -1;
  std::int64_t count = 0;
  pc.Checkpoint([&] {
    count = viewer.lines.Count();
    topInBox = viewer.viewport.topLine;
    for (int row = 1; row < 24; ++row)
      if (pc.RowText(row).find("Zuviele Zeilen!") != std::string::npos) boxRow = pc.RowText(row);
  });
  pc.Key(key::kEnter);
  Landed landed;
  std::string bottomRow;
  pc.SettledCheckpoint([&] {
    Look(pc, viewer, landed);
    bottomRow = pc.RowText(23);
  });
  pc.Key(key::kEsc);
  EXPECT_EQ(RunViewer(viewer), 0);
  EXPECT_NE(boxRow, "") << "the limit's message, over the first page";
  EXPECT_EQ(topInBox, 0);
  const std::int64_t last = count - 1;
  ASSERT_EQ(last, 16378);
  EXPECT_EQ(landed.search.matchLine, last);
  EXPECT_EQ(landed.topLine, last + 1 - 23);
  EXPECT_EQ(bottomRow.substr(0, 11), "line 16378 ");
}

TEST(OpenAtLine, AFailureNamesTheArgumentAsTypedAndTheLookOpensNothing) {
  {
    ScriptedPc pc;
    pc.SetArguments({"a.pas:3"});
    pc.AddFile("a.pas", NumberedLines(10)).opensBeforeRemoval = 0;  // there, but does not open
    pc.Key(key::kEnter);                                            // for the message box
    Viewer viewer(pc);
    try {
      RunViewer(viewer);
      ADD_FAILURE() << "the file opened";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.exitCode, 1);
      EXPECT_EQ(exit.nameAsGiven, "a.pas:3");
    }
    bool boxNamesIt = false;
    for (int row = 0; row < 25; ++row) boxNamesIt = boxNamesIt || pc.RowText(row).find("a.pas:3") != std::string::npos;
    EXPECT_TRUE(boxNamesIt);
  }
  // A file that takes only the loader's two opens (as a pipe gives its
  // bytes only once) loads: the look at its name took none of them.
  ScriptedPc pc;
  pc.SetArguments({"a.pas:3"});
  pc.AddFile("a.pas", NumberedLines(10)).opensBeforeRemoval = 2;
  pc.Key(key::kEsc);
  Viewer viewer(pc);
  EXPECT_EQ(RunViewer(viewer), 0);
  EXPECT_EQ(viewer.search.matchLine, 2);
}

TEST(OpenAtLine, AMalformedPlusEndsWithOneNamingItAndAPlusInTheVariableIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string variable;
    std::string message;
    std::string word;
    std::string hint;
  };
  const std::string hint = "; spiegel --help zeigt alle Optionen";
  const Case cases[] = {
      {{"+0", "a.pas"}, "", "Ung\x81ltige Zeilenangabe:", "+0", hint},
      {{"+12x", "a.pas"}, "", "Ung\x81ltige Zeilenangabe:", "+12x", hint},
      {{"+x.pas"}, "", "Ung\x81ltige Zeilenangabe:", "+x.pas", hint},
      {{"a.pas"}, "+5", "Unbekannte Option:", "+5", " (in SPIEGEL)" + hint},
  };
  for (const Case& c : cases) {
    ScriptedPc pc;
    pc.SetArguments(c.args);
    pc.AddFile("a.pas", "x");
    pc.AddFile("+x.pas", "x");
    if (!c.variable.empty()) pc.SetEnvironment("SPIEGEL", c.variable);
    Viewer viewer(pc);
    try {
      RunViewer(viewer);
      ADD_FAILURE() << c.word << " was taken";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.exitCode, 1) << c.word;
      EXPECT_EQ(exit.message, c.message) << c.word;
      EXPECT_EQ(exit.nameAsGiven, c.word);
      EXPECT_EQ(exit.hint, c.hint) << c.word;
    }
    EXPECT_EQ(pc.RowText(0), std::string(80, ' ')) << c.word;
    EXPECT_EQ(pc.OpenHandles(), 0) << c.word;
  }
}

}  // namespace
}  // namespace spiegel
