#include "display/start_states.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/bars.h"
#include "display/line_renderer.h"
#include "display/viewport.h"
#include "settings/setting_commands.h"
#include "tests/viewer_fixture.h"

namespace spiegel {
namespace {

using testing::ViewerWithFile;

std::string Attributes(const CellLine& cells) {
  std::string out;
  for (int k = 1; k <= cells.Cells(); ++k) out += static_cast<char>(cells.Attribute(k));
  return out;
}

std::string RenderedAttributes(Viewer& viewer, std::int64_t n) {
  CellLine cells;
  RenderLine(viewer.display, n, cells);
  return Attributes(cells);
}

// Every line's start state, caught up to the last line.
std::vector<LexState> StartStatesOf(Viewer& viewer) {
  RenderedAttributes(viewer, viewer.lines.Count() - 1);
  std::vector<LexState> states;
  for (std::int64_t n = 0; n < viewer.lines.Count(); ++n) states.push_back(viewer.lines.StateAt(n));
  return states;
}

// Lines 0 and 1 as given, then enough lines that the loader draws the first
// page before it has read them all, then the last line.
std::string FileOf(const std::string& first, const std::string& last) {
  return first + "\r\nx := 1;\r\n" + testing::NumberedLines(40) + last + "\r\n";
}

// Fifteen tabs fill 120 cells; four letters that are two bytes each in
// UTF-8 take four cells more in UTF-8 and eight in the other sets, so the
// "{" after them lies within the 127 cells in UTF-8 alone.
const std::string kTabsLettersBrace = std::string(15, '\t') + "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4{";

struct Change {
  const char* what;
  std::string file;
  // Made, and the screen drawn, before the line is first rendered.
  std::function<void(Viewer&)> before;
  // The change, once the line was rendered; none for one the load makes
  // itself after drawing its first page.
  std::function<void(Viewer&)> change;
  bool commentAfter;  // line 1 is inside the brace's comment after it
};

// Every change that alters how the lexer reads a line: line 1, below a "{"
// that the change moves into or out of the cells that are lexed, renders as
// it does with start states found afresh in the settings after the change.
TEST(StartStates, EveryChangeThatMovesABraceRendersTheLineBelowAsAFreshRenderDoes) {
  const auto tabWidth = [](std::int16_t width) { return [width](Viewer& v) { SetTabWidth(v.setup, width); }; };
  const auto f8 = [](int times) {
    return [times](Viewer& v) {
      for (int k = 0; k < times; ++k) ToggleCharSet(v.setup);
    };
  };
  const std::string tabsBrace = FileOf(std::string(16, '\t') + "{", "y");
  const std::vector<Change> changes = {
      {"a narrower tab width", tabsBrace, nullptr, tabWidth(7), true},
      {"a wider tab width", tabsBrace, tabWidth(7), tabWidth(8), false},
      {"F8 from UTF-8 to ASCII", FileOf(kTabsLettersBrace, "y"), nullptr, f8(1), false},
      {"F8 through ANSI back to UTF-8", FileOf(kTabsLettersBrace, "y"), f8(1), f8(2), true},
      // The first page is drawn in UTF-8; a malformed byte far down takes
      // the file back to ASCII.
      {"the character set decided on the whole file", FileOf(kTabsLettersBrace, "\xff"), nullptr, nullptr, false},
      // The first page is read as Turbo Pascal; the directive far down
      // makes the file modern, where the word ending line 0 is reserved (a
      // "{" cannot move here: the "//" that could hide one is a sign of the
      // modern dialects on the first page already).
      {"the dialect decided on the whole file", FileOf("procedure P(out", "{$MODE objfpc}"), nullptr, nullptr, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ViewerWithFile with(change.file);
    Viewer& viewer = with.viewer;
    ASSERT_EQ(viewer.lines.Count(), 44);
    const auto inComment = [&](const std::string& attributes) {
      return !attributes.empty() && attributes[0] == static_cast<char>(viewer.colours[ColourRole::BraceComment]);
    };
    if (change.before) {
      change.before(viewer);
      DrawScreen(viewer.display);
    }
    const std::string before = RenderedAttributes(viewer, 1);
    if (change.change) {
      change.change(viewer);
      EXPECT_NE(inComment(before), change.commentAfter) << "the change moves the brace";
    } else {
      EXPECT_GT(viewer.viewCache.linesRendered, 0u) << "the loader drew its first page";
    }
    const std::string after = RenderedAttributes(viewer, 1);
    EXPECT_EQ(inComment(after), change.commentAfter);
    const std::vector<LexState> states = StartStatesOf(viewer);
    viewer.startStates.Invalidate(0);
    EXPECT_EQ(after, RenderedAttributes(viewer, 1)) << "as a fresh render";
    EXPECT_EQ(states, StartStatesOf(viewer)) << "as found afresh";
  }
}

// The idle catch-up: within the limits all lines at once; without them a
// slice of lines at a time, ended early by the bytes read; the states found
// are those a lazy catch-up finds.
TEST(StartStates, TheIdleCatchUpTakesAllLinesOrWithoutLimitsASliceAtATime) {
  struct Case {
    const char* what;
    bool noLimits;
    std::string bytes;
    std::int64_t firstSlice;  // lines the first call takes; 0: all
  };
  std::string manyLines;
  for (std::int64_t k = 0; k < StartStates::kIdleLines + 100; ++k)
    manyLines += k % 1000 == 1 ? "{\n" : k % 1000 == 7 ? "}\n" : "x\n";
  manyLines.pop_back();  // no empty line after the last
  std::string longLines;
  for (int k = 0; k < 100; ++k) longLines += "(* " + std::string(20000, 'x') + "\n";
  longLines.pop_back();
  const std::vector<Case> cases = {
      {"within the limits", false, FileOf("{", "}"), 0},
      {"more lines than a slice", true, manyLines, StartStates::kIdleLines},
      // The first batch of 64 lines reaches the bytes of a slice.
      {"long lines", true, longLines, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ViewerOnPc on;
    Viewer& viewer = on.viewer;
    viewer.document.noLimits = c.noLimits;
    on.pc.AddFile(testing::kTestFile, c.bytes);
    StartWithFile(viewer);
    const std::int64_t count = viewer.lines.Count();
    const std::int64_t drawn = viewer.startStates.Lexed();
    ASSERT_GT(count, drawn + c.firstSlice);
    if (c.firstSlice > 0) {
      EXPECT_TRUE(viewer.startStates.CatchUpWhileIdle(viewer.display));
      EXPECT_EQ(viewer.startStates.Lexed(), drawn + c.firstSlice);
    }
    EXPECT_FALSE(viewer.startStates.CatchUpWhileIdle(viewer.display));
    EXPECT_EQ(viewer.startStates.Lexed(), count);
    std::vector<LexState> states;
    for (std::int64_t n = 0; n < count; ++n) states.push_back(viewer.lines.StateAt(n));
    viewer.startStates.Invalidate(0);
    EXPECT_EQ(states, StartStatesOf(viewer)) << "as found lazily";
  }
}
// A file far longer than the lines an island needs before it: routines
// with comments, strings and assembler blocks over several lines, in one
// dialect or the other, the last lines left inside a comment or a block.
std::string LongFile(bool modern, const std::string& tail) {
  std::string text = modern ? "{$mode objfpc}\n" : "program Lang;\n";
  for (int k = 0; text.size() < 1'200'000; ++k) {
    const std::string n = std::to_string(k);
    text += "{ Routine " + n + ", with a comment\n  over two lines }\nprocedure P" + n + ";\nbegin\n";
    text += "  (* a comment (* that ends *) x := 'it''s ' + #13#10 + 'an end';\n  s := 'open\n";
    text += modern ? "  x := 1; // { not a comment here\n" : "  x := 1 // 2; { a comment\n  that ends } y;\n";
    text += "  asm\n    mov eax, 1 { end }\n    'end'\n  end;\n";
    if (k % 7 == 3) text += "  (*\n" + std::string(static_cast<std::size_t>(k % 50), '\n') + "  *)\n";
    text += "end;\n\n";
  }
  return text + tail;
}

// Characters and attributes of the text rows.
std::vector<std::string> TextRows(const testing::ViewerOnPc& with) {
  std::vector<std::string> rows;
  for (int row = 1; row < 24; ++row) {
    std::string cells = with.pc.RowText(row);
    for (int column = 0; column < 80; ++column) cells += static_cast<char>(with.pc.Attr(column, row));
    rows.push_back(cells);
  }
  return rows;
}

// Without limits End, right after the start, needs the start states of the
// last page alone: the lines before are read for what they carry, and those
// shortly before the page lexed, an island whose states and page are those
// of the whole catch-up. The idle catch-up later takes the island in. A
// file shown in another character set is caught up whole, as before.
TEST(StartStates, FarIntoAFileWithoutLimitsAnIslandDrawsThePageTheWholeCatchUpDraws) {
  struct Case {
    const char* what;
    std::string bytes;
    bool island;
  };
  // The last lines inside what a line well before the page opened: the
  // island starts inside it.
  const auto repeated = [](const std::string& line) {
    std::string lines;
    for (int k = 0; k < 2 * StartStates::kIslandLead; ++k) lines += line;
    return lines;
  };
  const std::vector<Case> cases = {
      {"modern, ending in a brace comment", LongFile(true, "{ open\n" + repeated("  x := 'a'; // b\n") + "end.\n"),
       true},
      {"Turbo, ending in a paren comment", LongFile(false, "(* open\n" + repeated("  { x } y := 1;\n") + "end."), true},
      {"Turbo, ending in an assembler block", LongFile(false, "asm\n" + repeated("  mov ax, bx { c }\n") + "\n\n"),
       true},
      {"in UTF-8",
       LongFile(true,
                "{ Gr\xc3\xbc\xc3\x9f"
                "e\n" +
                    repeated("x\n")),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto open = [&c](testing::ViewerOnPc& with) {
      with.viewer.document.noLimits = true;
      with.pc.AddFile(testing::kTestFile, c.bytes);
      StartWithFile(with.viewer);
    };
    testing::ViewerOnPc far;
    testing::ViewerOnPc whole;
    open(far);
    open(whole);
    const std::int64_t count = far.viewer.lines.Count();
    ASSERT_GT(count, 2 * StartStates::kIslandDistance);
    whole.viewer.startStates.CatchUp(whole.viewer.display, count - 1);
    for (testing::ViewerOnPc* with : {&far, &whole}) {
      with->viewer.viewport.topLine = count;
      RefreshText(with->viewer.display);
    }
    const auto [from, to] = far.viewer.startStates.IslandLines();
    if (c.island) {
      EXPECT_LT(far.viewer.startStates.Lexed(), count / 2) << "the lines before the page are not all lexed";
      EXPECT_LE(from, count - 23);
      EXPECT_GE(to, count - 1);
    } else {
      EXPECT_GT(from, to) << "no island";
    }
    EXPECT_EQ(TextRows(far), TextRows(whole));
    for (std::int64_t n = std::max<std::int64_t>(from, 0); n <= to; ++n)
      ASSERT_EQ(far.viewer.lines.StateAt(n), whole.viewer.lines.StateAt(n)) << "line " << n;
    while (far.viewer.startStates.CatchUpWhileIdle(far.viewer.display)) {
    }
    EXPECT_EQ(far.viewer.startStates.Lexed(), count);
    EXPECT_GT(far.viewer.startStates.IslandLines().first, far.viewer.startStates.IslandLines().second) << "taken in";
    for (std::int64_t n = 0; n < count; ++n)
      ASSERT_EQ(far.viewer.lines.StateAt(n), whole.viewer.lines.StateAt(n)) << "line " << n;
  }
}

}  // namespace
}  // namespace spiegel
