// The search with options as a user drives it: Ctrl-Q F, its box, and
// Shift-F7 after it.
#include <gtest/gtest.h>

#include <chrono>

#include "app/main_loop.h"
#include "app/startup.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "tools/search.h"
#include "viewer_fixture.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;
using testing::NumberedLines;
using testing::ViewerWithFile;

// What a step of a session should leave: the match's line and column
// (1-based), or the miss box (line -1).
struct Step {
  enum Kind { Box, Again, Up, Down } kind;
  std::string text = {};     // Box: the text typed
  std::string letters = {};  // Box: the options typed
  std::int64_t line = 0;
  std::int64_t column = 0;
};

struct SearchSession : ::testing::Test {
  // Runs the steps through the main loop, each checked once it is done.
  static void Run(ViewerWithFile& with, const std::vector<Step>& steps) {
    platform::ScriptedPc& pc = with.pc;
    Viewer& viewer = with.viewer;
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const Step& step = steps[k];
      switch (step.kind) {
        case Step::Box:
          pc.Key(key::kCtrlQ);
          pc.Key('f');
          pc.Keys(step.text);
          pc.Key(key::kEnter);
          // A blank replaces the options offered with none.
          pc.Keys(step.letters.empty() ? " " : step.letters);
          pc.Key(key::kEnter);
          break;
        case Step::Again:
          pc.ExtendedKey(key::kShiftF7);
          break;
        case Step::Up:
          pc.ExtendedKey(key::kUp);
          break;
        case Step::Down:
          pc.ExtendedKey(key::kDown);
          break;
      }
      if (step.kind == Step::Up || step.kind == Step::Down) continue;
      if (step.line < 0) {
        pc.Checkpoint([&pc, k] {
          EXPECT_NE(pc.RowText(10).find("Konnte Zeichenkette nicht finden:"), std::string::npos) << "step " << k;
        });
        pc.Key(key::kEnter);
        pc.SettledCheckpoint([] {});
      } else {
        pc.Checkpoint([&viewer, step, k] {
          EXPECT_EQ(viewer.search.matchLine, step.line) << "step " << k;
          EXPECT_EQ(viewer.search.matchColumn, step.column) << "step " << k;
          EXPECT_EQ(viewer.search.highlight, 1) << "step " << k;
        });
      }
    }
    pc.Key(key::kEsc);
    MainLoop(viewer);
    EXPECT_TRUE(pc.ScriptDone());
  }
};

// 95 lines and an empty one: the last screenful starts at line 73.
std::string AimsAt(std::initializer_list<std::pair<int, std::string>> lines) {
  std::vector<std::string> texts(95);
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = "line " + std::to_string(i);
  for (const auto& [line, text] : lines) texts[static_cast<std::size_t>(line)] = text;
  std::string bytes;
  for (const std::string& text : texts) bytes += text + "\r\n";
  return bytes;
}

TEST_F(SearchSession, BackwardsFromAMatchInTheLastScreenfulFindsTheLinesBelowTheTopLineToo) {
  ViewerWithFile with(AimsAt({{40, "ziel vierzig"}, {79, "ziel"}, {81, "ziel ziel"}}));
  Run(with, {
                {Step::Box, "ziel", "rg", 81, 6},  // from the last line: its last occurrence first
                {Step::Again, "", "", 81, 1},      // the one before it in its line
                {Step::Again, "", "", 79, 1},      // below the top line (73), found all the same
                {Step::Again, "", "", 40, 1},
                {Step::Again, "", "", -1},
                {Step::Again, "", "", -1},  // a miss again until the view moves
                {Step::Down},
                {Step::Again, "", "", 40, 1},  // from the line above the top line (41)
            });
}

TEST_F(SearchSession, ANewBackwardSearchStartsFromTheMatchShownToo) {
  ViewerWithFile with(AimsAt({{40, "ziel vierzig"}, {79, "ziel"}, {81, "ziel ziel"}}));
  Run(with, {
                {Step::Box, "ziel", "g", 40, 1},
                {Step::Again, "", "", 79, 1},  // the view stops at the last screenful (73)
                {Step::Again, "", "", 81, 1},
                {Step::Box, "ziel", "r", 79, 1},  // not from above the top line
                {Step::Box, "vierzig", "r", 40, 6},
                {Step::Box, "ziel", "r", 40, 1},  // before the match in its line
            });
}

TEST_F(SearchSession, BackwardsWithoutAMatchStartsAboveTheTopLine) {
  ViewerWithFile with(AimsAt({{10, "ziel"}, {30, "ziel"}}));
  Run(with, {
                {Step::Box, "ziel", "r", -1},  // the top line is the first
                {Step::Box, "ziel", "", 10, 1},
                {Step::Box, "ziel", "r", -1},  // the top line itself is not searched
                {Step::Box, "line 33", "", 33, 1},
                {Step::Box, "ziel", "R", 30, 1},
            });
}

TEST_F(SearchSession, ARepeatAfterTheWholeTextGoesOnFromTheMatch) {
  ViewerWithFile with(AimsAt({{0, "ziel und ziel"}, {5, "ziel"}, {90, "ziel"}}));
  Run(with, {
                {Step::Box, "ziel", "g", 0, 1},  // the top line too, from its start
                {Step::Again, "", "", 0, 10},    // on in the same line
                {Step::Again, "", "", 5, 1},
                {Step::Down},
                {Step::Again, "", "", 90, 1},  // from the view, not from the first line
                {Step::Again, "", "", -1},
            });
}

TEST_F(SearchSession, F7sRepeatTakesOneMatchPerLineTheOptionsRepeatEveryOne) {
  ViewerWithFile with(AimsAt({{3, "aaa aaa"}, {4, "aaa"}}));
  Run(with, {
                {Step::Box, "aa", "", 3, 1},
                {Step::Again, "", "", 3, 2},  // from the character after the match's first
                {Step::Again, "", "", 3, 5},
                {Step::Again, "", "", 3, 6},
                {Step::Again, "", "", 4, 1},
            });
  // F7 makes the repeat its own again.
  ViewerWithFile plain(AimsAt({{3, "aaa aaa"}, {4, "aaa"}, {6, "aaa"}}));
  plain.pc.Key(key::kCtrlQ);
  plain.pc.Keys("faa");
  plain.pc.Key(key::kEnter);
  plain.pc.Key(key::kEnter);
  plain.pc.ExtendedKey(key::kF7);
  plain.pc.Key(key::kEnter);  // the same text, found from the view
  Run(plain, {{Step::Again, "", "", 6, 1}});
}

TEST_F(SearchSession, AnEmptyMatchMovesOnByOneCharacter) {
  ViewerWithFile with(AimsAt({}));
  Run(with, {
                {Step::Box, "x*", "a", 1, 1},
                {Step::Again, "", "", 1, 2},
                {Step::Again, "", "", 1, 3},
            });
}

struct OptionsBox : ::testing::Test, ViewerWithFile {
  OptionsBox() : ViewerWithFile(NumberedLines(40) + "  Caf\x82 und M\x84rz\r\n" + NumberedLines(5)) {}
  void Open() {
    pc.Key(key::kCtrlQ);
    pc.Key('F');
  }
  void Quit() {
    pc.Key(key::kEsc);
    MainLoop(viewer);
    EXPECT_TRUE(pc.ScriptDone());
  }
  // The rows of the box, from its top frame on: OpenBox(69, 9) on 25 rows
  // puts the window at rows 7 to 16 and columns 5 to 74.
  std::string BoxRow(int row) const { return pc.RowText(7 + row - 1).substr(5, 70); }
};

TEST_F(OptionsBox, AsksForTheTextThenTheOptionsAndSaysWhatEachLetterMeans) {
  std::vector<std::string> rows;
  std::uint8_t optionsAttribute = 0;
  Open();
  pc.Checkpoint([&] {
    for (int row = 1; row <= 10; ++row) rows.push_back(BoxRow(row));
    optionsAttribute = pc.Attr(5 + 16 - 1, 7 + 6 - 1);
  });
  pc.Keys("M\x84rz");
  pc.Key(key::kEnter);
  pc.Checkpoint([&] {
    // The cursor is in the options field.
    EXPECT_EQ(pc.CursorPosition(), (std::pair<std::uint8_t, std::uint8_t>{5 + 16 - 1, 7 + 6 - 1}));
  });
  pc.Keys("k");
  pc.Key(key::kEnter);
  pc.Checkpoint([&] { EXPECT_EQ(viewer.search.matchLine, 40); });
  // The next box offers the options accepted last.
  Open();
  pc.Checkpoint([&] { EXPECT_EQ(BoxRow(6).substr(15, 5), "k    "); });
  pc.Key(key::kEsc);
  Quit();
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_NE(rows[1].find(" Suchen "), std::string::npos);
  EXPECT_EQ(rows[2].substr(5, 28), "Suche nach der Zeichenkette:");
  EXPECT_EQ(rows[5].substr(5, 9), "Optionen:");
  EXPECT_EQ(rows[6].substr(5, 59), std::string("R=rückwärts W=Wörter K=Groß/klein A=Ausdruck G=ganzer Text "_cp437));
  EXPECT_EQ(optionsAttribute, viewer.colours[ColourRole::InputText]);
  EXPECT_EQ(viewer.search.matchColumn, 12);
  EXPECT_TRUE(viewer.lastSearch.withOptions);
  EXPECT_TRUE(viewer.lastSearch.options.exactCase);
}

TEST_F(OptionsBox, EscInEitherFieldOrAnEmptyTextSearchesNothingAndKeepsTheText) {
  const struct {
    std::string keys;  // typed into the box, Enter as \r, Esc as \x1B
  } cases[] = {{"line 7\x1B"}, {"line 7\r\x1B"}, {"\r"}};
  for (const auto& c : cases) {
    ViewerWithFile with(NumberedLines(40));
    with.pc.Key(key::kCtrlQ);
    with.pc.Key('f');
    for (const char k : c.keys) with.pc.Key(static_cast<std::uint8_t>(k));
    with.pc.Key(key::kEsc);
    MainLoop(with.viewer);
    EXPECT_TRUE(with.pc.ScriptDone());
    EXPECT_EQ(with.viewer.viewport.topLine, 0) << c.keys;
    EXPECT_EQ(with.viewer.search.highlight, 0) << c.keys;
    EXPECT_FALSE(with.viewer.lastSearch.withOptions) << c.keys;
    EXPECT_EQ(with.viewer.search.searchText, c.keys[0] == '\r' ? "" : "line 7") << c.keys;
  }
}

TEST(SearchOptionsMessages, NameTheLetterThePlaceAndReasonAndTheCostlyExpression) {
  const struct {
    std::string text, letters;
    std::string first, second;
  } cases[] = {
      {"line", "rx", "Unbekannte Suchoption:", "\"x\""},
      {"(line", "a", "Fehler im regulären Ausdruck:"_cp437.str(), "Stelle 6: missing closing parenthesis"},
      {"(a*)*$", "a", "Ausdruck zu aufwendig:", "\"(a*)*$\""},
      {"nirgends", "w", "Konnte Zeichenkette nicht finden:", "\"nirgends\""},
  };
  for (const auto& c : cases) {
    // Below the top line, a line on which (a*)*$ backtracks without end.
    testing::ViewerOnPc on;
    on.viewer.document.noLimits = true;
    on.pc.AddFile(testing::kTestFile, "oben\r\n" + std::string(3000, 'a') + "c\r\nline\r\n");
    StartWithFile(on.viewer);
    on.pc.Key(key::kCtrlQ);
    on.pc.Key('f');
    on.pc.Keys(c.text);
    on.pc.Key(key::kEnter);
    on.pc.Keys(c.letters);
    on.pc.Key(key::kEnter);
    bool shown = false;
    on.pc.Checkpoint([&] {
      shown =
          on.pc.RowText(10).find(c.first) != std::string::npos && on.pc.RowText(11).find(c.second) != std::string::npos;
    });
    on.pc.Key(key::kEnter);
    on.pc.SettledCheckpoint([] {});
    on.pc.Key(key::kEsc);
    const auto start = std::chrono::steady_clock::now();
    MainLoop(on.viewer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.text;
    EXPECT_TRUE(on.pc.ScriptDone()) << c.text;
    EXPECT_TRUE(shown) << c.text << ": " << on.pc.RowText(10) << " / " << on.pc.RowText(11);
    EXPECT_EQ(on.viewer.viewport.topLine, 0) << c.text;
  }
}

TEST_F(OptionsBox, OnlyAnAcceptedBoxSetsWhatShiftF7Repeats) {
  Open();
  pc.Keys("line 1");
  pc.Key(key::kEnter);
  pc.Keys("r");
  pc.Key(key::kEnter);  // a miss: nothing above the top line
  pc.Key(key::kEnter);
  pc.SettledCheckpoint([] {});  // the box drops keys typed ahead while it closes
  pc.ExtendedKey(key::kPgDn);
  pc.ExtendedKey(key::kF7);
  pc.Key(key::kEsc);  // F7's box left: the repeat stays backwards
  pc.ExtendedKey(key::kShiftF7);
  // Backwards from the line above the top line (22).
  pc.Checkpoint([&] { EXPECT_EQ(viewer.search.matchLine, 19); });
  Quit();
}

}  // namespace
}  // namespace spiegel
