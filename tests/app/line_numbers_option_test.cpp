// The option that shows the gutter of line numbers from the start: on the
// command line and in the variable SPIEGEL, and never saved by F2.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/hand_off.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "platform/key_codes.h"
#include "platform/scripted/scripted_pc.h"
#include "settings/config_file.h"

namespace spiegel {
namespace {

using platform::ScriptedPc;

// The name the scripted PC's executable C:\TOOLS\SPIEGEL.EXE gives.
const std::string kConfigName = "C:\\TOOLS\\SPIEGEL.CFG";

TEST(LineNumbersOption, TheCommandLineAndTheVariableShowTheGutterOverAConfiguration) {
  const std::string word(kHandOffWord);
  const std::string token(kHandOffToken);
  struct Case {
    std::optional<std::string> variable;
    std::vector<std::string> args;
    LineNumbers shown;
  };
  const Case cases[] = {
      {std::nullopt, {"A.PAS"}, LineNumbers::Hidden},
      {std::nullopt, {"-N", "A.PAS"}, LineNumbers::Shown},
      {std::nullopt, {"--line-numbers", "A.PAS"}, LineNumbers::Shown},
      {"-N", {"A.PAS"}, LineNumbers::Shown},
      {"--line-numbers", {"A.PAS", word, token, "x"}, LineNumbers::Shown},  // the user's default
      {std::nullopt, {"A.PAS", "-N"}, LineNumbers::Hidden},                 // after the name
      {std::nullopt, {"-N", word, token, "x"}, LineNumbers::Hidden},        // a host's file "-N"
  };
  for (const Case& c : cases) {
    const std::string what = c.variable.value_or("-") + " " + ::testing::PrintToString(c.args);
    ScriptedPc pc;
    pc.SetArguments(c.args);
    // A configuration of every byte there is: none of them hides the gutter.
    pc.AddFile(kConfigName, std::string(kConfigFileSize, '\x01'));
    if (c.variable) pc.SetEnvironment("SPIEGEL", *c.variable);
    Viewer viewer(pc);
    EXPECT_EQ(StartUp(viewer, StartUpEnd::BeforeFile), std::nullopt) << what;
    EXPECT_EQ(viewer.settings.lineNumbers, c.shown) << what;
    EXPECT_EQ(viewer.settings.tabWidth, 1) << what << ": the configuration was read";
  }
}

TEST(LineNumbersOption, F2SavesTheSameTwentyFourBytesWithTheGutterAsWithout) {
  std::optional<std::string> saved[2];
  for (const bool gutter : {false, true}) {
    ScriptedPc pc;
    pc.SetArguments(gutter ? std::vector<std::string>{"-N", "A.PAS"} : std::vector<std::string>{"A.PAS"});
    Viewer viewer(pc);
    ASSERT_EQ(StartUp(viewer, StartUpEnd::BeforeFile), std::nullopt);
    ASSERT_EQ(viewer.settings.lineNumbers, gutter ? LineNumbers::Shown : LineNumbers::Hidden);
    pc.Key(key::kEnter);
    SaveConfigDialog(viewer.setup);
    saved[gutter] = pc.FileBytes(kConfigName);
  }
  ASSERT_TRUE(saved[1]);
  EXPECT_EQ(saved[1]->size(), kConfigFileSize);
  EXPECT_EQ(saved[1], saved[0]);
}

}  // namespace
}  // namespace spiegel
