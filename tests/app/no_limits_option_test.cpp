// The option that lifts the limits: on the command line and in the
// variable SPIEGEL, and the line on the shell after a load the limits cut.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/hand_off.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "platform/key_codes.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel {
namespace {

using platform::ScriptedPc;

TEST(NoLimitsOption, TheCommandLineAndTheVariableSwitchItOn) {
  // A host's call is the file name followed by this word, the token and one more argument. With
  // them present, "--no-limits" in first place is taken as the file name.
  const std::string word(kHandOffWord);
  const std::string token(kHandOffToken);
  struct Case {
    std::optional<std::string> variable;
    std::vector<std::string> args;
    bool noLimits;
    std::string fileName;
  };
  // nullopt leaves the variable unset, "" sets it to nothing; neither lifts the limits. Blanks and
  // tabs separate the words in the variable, and naming the option twice does no harm.
  const Case cases[] = {
      {std::nullopt, {"A.PAS"}, false, "A.PAS"},
      {std::nullopt, {"--no-limits", "A.PAS"}, true, "A.PAS"},
      {"--no-limits", {"A.PAS"}, true, "A.PAS"},
      {" \t--no-limits  --no-limits ", {"A.PAS"}, true, "A.PAS"},
      {"", {"A.PAS"}, false, "A.PAS"},
      // Options stand before the name only.
      {std::nullopt, {"A.PAS", "--no-limits"}, false, "A.PAS"},
      {std::nullopt, {"--", "--no-limits"}, false, "--no-limits"},
      // A host sends no options; the user's variable still holds.
      {"--no-limits", {"A.PAS", word, token, "x"}, true, "A.PAS"},
      {std::nullopt, {"--no-limits", word, token, "x"}, false, "--no-limits"},
  };
  for (const Case& c : cases) {
    ScriptedPc pc;
    pc.SetArguments(c.args);
    // Set only when the case has a value, so that unset and empty stay two different cases.
    if (c.variable) pc.SetEnvironment("SPIEGEL", *c.variable);
    Viewer viewer(pc);
    // Start-up stops before the file is loaded, so A.PAS need not exist here. nullopt means that
    // start-up did not end the program.
    EXPECT_EQ(StartUp(viewer, StartUpEnd::BeforeFile), std::nullopt) << c.args[0];
    EXPECT_EQ(viewer.document.noLimits, c.noLimits) << c.variable.value_or("-") << " " << c.args[0];
    EXPECT_EQ(viewer.document.fileName, c.fileName) << c.args[0];
  }
}

// The exit must name the single word at fault, not the variable's whole text: "--no-limits A.PAS"
// reports A.PAS.
TEST(NoLimitsOption, AWrongOptionInTheVariableIsReportedNamingIt) {
  struct Case {
    std::string variable;
    std::string word;
    std::string message;
  };
  // The variable takes options only, so a file name in it counts as an unknown option. A known
  // option given a value it doesn't take gets a message of its own.
  const Case cases[] = {
      {"--frob", "--frob", "Unbekannte Option:"},
      {"--no-limits A.PAS", "A.PAS", "Unbekannte Option:"},
      {"--no-limits=ja", "--no-limits=ja", "Option ohne Wert:"},
  };
  for (const Case& c : cases) {
    ScriptedPc pc;
    pc.SetArguments({"A.PAS"});
    // The file exists and the command line is valid, which leaves the variable as the only reason
    // to end.
    pc.AddFile("A.PAS", "x");
    pc.SetEnvironment("SPIEGEL", c.variable);
    Viewer viewer(pc);
    try {
      RunViewer(viewer);
      ADD_FAILURE() << c.variable << " was taken";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.exitCode, 1) << c.variable;
      EXPECT_EQ(exit.message, c.message) << c.variable;
      EXPECT_EQ(exit.nameAsGiven, c.word) << c.variable;
      EXPECT_EQ(exit.hint, " (in SPIEGEL); spiegel --help zeigt alle Optionen") << c.variable;
    }
    // The error must come before anything is drawn or left open: the top row is still blank and no
    // handle remains.
    EXPECT_EQ(pc.RowText(0), std::string(80, ' ')) << c.variable;
    EXPECT_EQ(pc.OpenHandles(), 0) << c.variable;
  }
}

TEST(NoLimitsOption, TheHelpListsIt) {
  ScriptedPc pc;
  pc.SetArguments({"--help"});
  Viewer viewer(pc);
  EXPECT_EQ(RunViewer(viewer), 0);
  bool listed = false;
  // rfind with position 0 tests whether the row starts with the text, so the option has to stand
  // in its own column of the list.
  for (int row = 0; row < pc.Rows(); ++row) listed = listed || pc.RowText(row).rfind("      --no-limits  ", 0) == 0;
  EXPECT_TRUE(listed);
}

TEST(NoLimitsHint, ALoadCutAtALimitEndsWithALineNamingTheOptionAndAWholeLoadWithNone) {
  struct Case {
    std::string what;
    std::string bytes;
    bool noLimits;
    std::string note;
  };
  // Each line holds one character, so the number of lines is what cuts this load, not the length
  // of a line.
  std::string many;
  for (int i = 0; i < 16380; ++i) many += "x\n";
  // The notes are split after \x84 because a hex escape takes in every hex digit that follows, and
  // the "d" of "dt" is one.
  const Case cases[] = {
      {"a long line", std::string(200, 'l') + "\n", false,
       "Datei nicht ganz geladen (Zeile zu lang); --no-limits l\x84"
       "dt sie ganz"},
      {"many lines", many, false,
       "Datei nicht ganz geladen (Zuviele Zeilen!); --no-limits l\x84"
       "dt sie ganz"},
      {"a whole load", "program ganz;\n", false, ""},
      {"a long line without limits", std::string(200, 'l') + "\n", true, ""},
      {"many lines without limits", many, true, ""},
  };
  for (const Case& c : cases) {
    ScriptedPc pc;
    pc.SetArguments(c.noLimits ? std::vector<std::string>{"--no-limits", "A.PAS"} : std::vector<std::string>{"A.PAS"});
    pc.AddFile("A.PAS", c.bytes);
    // A load that was cut shows a message box, which needs a key of its own before Esc can quit.
    // The empty checkpoint keeps the two keys apart.
    if (c.note.empty()) {
      pc.Key(key::kEsc);
    } else {
      pc.Key(key::kEnter);  // the message's box
      pc.Checkpoint([] {});
      pc.Key(key::kEsc);
    }
    Viewer viewer(pc);
    try {
      EXPECT_EQ(RunViewer(viewer), 0) << c.what;
    } catch (const platform::ScriptStalled& stalled) {
      ADD_FAILURE() << c.what << ": " << stalled.what();
    }
    // The note is read after the viewer has ended; a load that was not cut leaves it empty.
    EXPECT_EQ(ShellNote(viewer), c.note) << c.what;
    // A message box missing or not expected would upset the count of keys, so the script must be
    // used up exactly.
    EXPECT_TRUE(pc.ScriptDone()) << c.what;
  }
}

}  // namespace
}  // namespace spiegel
