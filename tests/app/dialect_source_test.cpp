// A file's dialect as the viewer decides it at load: from the whole text (a
// file or standard input), or forced; the first page drawn before the
// decision is drawn again in the dialect decided.
#include <gtest/gtest.h>

#include <string>

#include "viewer_fixture.h"

namespace spiegel {
namespace {

using testing::NumberedLines;
using testing::ViewerOnPc;

const std::string kModernText = "x := 1; // one\r\ntry\r\n  y;\r\nfinally\r\nend;\r\n";
const std::string kTurboText = "var try, class: Integer;\r\nbegin\r\n  try := %1010;\r\nend.\r\n";

TEST(DialectSource, DecidedFromTheTextOrForced) {
  const struct {
    const char* what;
    std::string bytes;
    DialectChoice choice;
    Dialect dialect;
  } cases[] = {
      {"a modern file", kModernText, DialectChoice::FromText, Dialect::Modern},
      {"a Turbo file", kTurboText, DialectChoice::FromText, Dialect::Turbo},
      {"an empty file", "", DialectChoice::FromText, Dialect::Turbo},
      {"a modern file forced Turbo", kModernText, DialectChoice::Turbo, Dialect::Turbo},
      {"a Turbo file forced modern", kTurboText, DialectChoice::Modern, Dialect::Modern},
      {"a modern file forced modern", kModernText, DialectChoice::Modern, Dialect::Modern},
      {"a byte-order mark before the directive", "\xEF\xBB\xBF{$mode objfpc}\r\n", DialectChoice::FromText,
       Dialect::Modern},
  };
  for (const auto& c : cases) {
    ViewerOnPc on;
    EXPECT_EQ(on.viewer.document.dialectChoice, DialectChoice::FromText) << "what start-up leaves";
    on.viewer.document.dialectChoice = c.choice;
    on.pc.AddFile(testing::kTestFile, c.bytes);
    StartWithFile(on.viewer);
    EXPECT_EQ(on.viewer.document.dialect, c.dialect) << c.what;
  }

  // What the screen shows: the "//" of line 1 and the "try" of line 2.
  for (const DialectChoice choice : {DialectChoice::FromText, DialectChoice::Turbo}) {
    ViewerOnPc on;
    on.viewer.document.dialectChoice = choice;
    on.pc.AddFile(testing::kTestFile, kModernText);
    StartWithFile(on.viewer);
    const ColourRole comment = choice == DialectChoice::Turbo ? ColourRole::Symbol : ColourRole::BraceComment;
    EXPECT_EQ(on.pc.Attr(8, 1), on.viewer.colours[comment]) << int(choice);
    const ColourRole word = choice == DialectChoice::Turbo ? ColourRole::Identifier : ColourRole::Reserved;
    EXPECT_EQ(on.pc.Attr(0, 2), on.viewer.colours[word]) << int(choice);
  }
}

TEST(DialectSource, TheOptionForcesItAtStartUp) {
  const struct {
    const char* option;
    Dialect dialect;
  } cases[] = {{"--dialect=turbo", Dialect::Turbo}, {"--dialect=modern", Dialect::Modern}};
  for (const auto& c : cases) {
    for (const std::string& text : {kModernText, kTurboText}) {
      platform::ScriptedPc pc;
      Viewer viewer(pc);
      pc.SetArguments({c.option, testing::kTestFile});
      pc.AddFile(testing::kTestFile, text);
      ASSERT_FALSE(StartUp(viewer, StartUpEnd::BeforeMainLoop).has_value()) << c.option;
      EXPECT_EQ(viewer.document.dialect, c.dialect) << c.option << " on " << text;
    }
  }
}

TEST(DialectSource, StandardInputIsDecidedOnWhatWasRead) {
  for (const bool modern : {false, true}) {
    ViewerOnPc on;
    on.pc.SetArguments({"-"});
    on.pc.SetStandardInput(modern ? kModernText : kTurboText);
    StartUp(on.viewer, StartUpEnd::BeforeFile);
    StartWithFile(on.viewer);
    EXPECT_EQ(on.viewer.document.dialect, modern ? Dialect::Modern : Dialect::Turbo);
  }
}

// Large enough to be drawn early, as Turbo Pascal; the "//" on its last line
// makes it modern, and the first page is lexed and drawn again: "&end" no
// longer closes the block, "%1010" is a number.
TEST(DialectSource, AFirstPageDrawnBeforeTheDecisionIsDrawnAgainInTheDialectDecided) {
  const std::string bytes =
      "asm\r\n  mov ax, &end\r\n  nop\r\nend;\r\nx := %1010;\r\n" + NumberedLines(3000) + "// end\r\n";
  ASSERT_GT(bytes.size(), 20000u);
  ViewerOnPc on;
  on.pc.AddFile(testing::kTestFile, bytes);
  StartWithFile(on.viewer);
  ASSERT_EQ(on.viewer.document.dialect, Dialect::Modern);
  const ColourTable& colours = on.viewer.colours;
  EXPECT_EQ(on.pc.Attr(2, 3), colours[ColourRole::AsmBlock]) << "nop, still in the block";
  EXPECT_EQ(on.pc.Attr(5, 5), colours[ColourRole::Number]) << "%";
}

}  // namespace
}  // namespace spiegel
