/*
 * Drives ChooseFromList through a scripted PC and checks the row it returns as well as the screen
 * it leaves. ListBox opens a box on a fresh viewer and supplies the rows. A test first queues
 * keys, mouse events, ticks and checkpoints on the PC, then calls Choose, which works through that
 * script until a choice or a cancel ends it. Checkpoints read the screen in between, so the whole
 * script must be queued before Choose is called. The tests cover keys, the starting view, cutting
 * of texts, the filter, the mouse and the screen saver.
 */
#include "console/scroll_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/boxes.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "tests/viewer_fixture.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;
using platform::ScriptedPc;
using namespace key;

// OpenBox(76, 22) on the 25-row screen is the window {1, 1, 77, 23}: the
// frame in rows 2 and 21, columns 4 and 74; the list's 18 rows of 69 cells
// in rows 3 to 20 from column 5 (window positions are absolute ones here).
constexpr int kLeft = 5;
constexpr int kWidth = 69;
constexpr int kFirstRow = 3;
constexpr int kRowsShown = 18;
constexpr int kFrameRow = 21;
constexpr int kShadowRow = 23;

// Pads the number to five digits, so 41 gives "Zeile 00041". The fixed width lets filter tests
// search for digit groups and lets LookWhileHeld read the number at a fixed position.
std::string Numbered(std::size_t k) {
  const std::string digits = std::to_string(k);
  // The min keeps the unsigned subtraction from wrapping around for a number of more than five
  // digits, which then simply gets no zeros.
  return "Zeile " + std::string(5 - std::min<std::size_t>(digits.size(), 5), '0') + digits;
}

std::vector<std::string> NumberedRows(std::size_t count) {
  std::vector<std::string> texts;
  for (std::size_t k = 0; k < count; ++k) texts.push_back(Numbered(k));
  return texts;
}

struct ListBox {
  // The show callback captures this, so a ListBox has to stay where it was built: a copy's rows
  // would still read the texts of the first object.
  explicit ListBox(std::vector<std::string> shown, std::vector<std::string> notesShown = {})
      : texts(std::move(shown)), notes(std::move(notesShown)) {
    // Set before the box is opened; the Esc test checks that the list hands this same attribute
    // back when it is done.
    viewer.console.attribute = viewer.colours[ColourRole::BoxText];
    OpenBox(viewer.io, 76, 22);
    CentreLine(viewer.io, " Übersicht "_cp437);
    rows.count = texts.size();
    rows.show = [this](std::size_t k, std::string& text, std::string& note) {
      text = texts[k];
      // Notes may be fewer than texts, or absent: a row past their end leaves the note string
      // untouched.
      if (k < notes.size()) note = notes[k];
    };
  }
  // Returns the caller's row number, even under a filter, or nullopt after a cancel. It runs the
  // queued script, so a script without an ending event gives it nothing to return on.
  std::optional<std::size_t> Choose(std::size_t start) { return ChooseFromList(viewer.io, rows, start); }

  // Both ends are included, and columns and rows count from 0. The result has one code page 437
  // byte per cell, so texts with umlauts or frame characters must be compared with _cp437 strings.
  std::string Cells(int row, int from, int to) const {
    std::string text;
    for (int column = from; column <= to; ++column) text += static_cast<char>(pc.Char(column, row));
    return text;
  }
  // The list's rows, trailing blanks dropped.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < kRowsShown; ++i) {
      std::string line = Cells(kFirstRow + i, kLeft, kLeft + kWidth - 1);
      // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is
      // erased and the row reads as "".
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
    }
    return lines;
  }
  std::string First() const { return Lines()[0]; }
  // The list row under the bar, -1 for none; -2 when a row is neither all
  // ListText nor all ListSelect, or more than one has the bar.
  int BarRow() const {
    // Looks at all 69 cells of each row, so a bar that is too short or leaves a remnant behind
    // gives -2 instead of passing as a bar. Once a second selected row has set -2, further ones
    // keep it.
    int bar = -1;
    for (int i = 0; i < kRowsShown; ++i) {
      bool select = true;
      bool text = true;
      for (int column = kLeft; column < kLeft + kWidth; ++column) {
        select = select && pc.Attr(column, kFirstRow + i) == viewer.colours[ColourRole::ListSelect];
        text = text && pc.Attr(column, kFirstRow + i) == viewer.colours[ColourRole::ListText];
      }
      if (!select && !text) return -2;
      if (select) bar = bar == -1 ? i : -2;
    }
    return bar;
  }
  // The bottom frame row from corner to corner.
  std::string Frame() const { return Cells(kFrameRow, kLeft - 1, kLeft + kWidth); }
  // What the list shows: its first row's text and the bar's place.
  std::pair<std::string, int> View() const { return {First(), BarRow()}; }
  // Queues a look at the screen and does not look now: the view is added when the script gets
  // there, after the events queued before it. The vector is held by reference and must outlive
  // Choose.
  void Look(std::vector<std::pair<std::string, int>>& views) {
    pc.Checkpoint([this, &views] { views.push_back(View()); });
  }

  // Must stay ahead of pc and viewer: members are initialised in the order of declaration, and
  // both references are bound to parts of this one.
  testing::ViewerOnPc on;
  ScriptedPc& pc = on.pc;
  Viewer& viewer = on.viewer;
  std::vector<std::string> texts;
  std::vector<std::string> notes;
  // Tests may replace show or set filterText here after construction, as long as they do it before
  // Choose.
  ListRows rows;
};

// Two corners and 69 bars make 71 bytes, one per cell, the same stretch that Frame reads. An index
// into this string is thus also a cell offset from the left corner.
const std::string kPlainFrame = "╚"_cp437.str() + [] {
  std::string line;
  for (int i = 0; i < kWidth; ++i) line += "═"_cp437.str();
  return line;
}() + "╝"_cp437.str();

// A key as the script takes it: an ordinary key has its character in code, an extended one has
// code 0 and is told apart by scan.
struct Key {
  std::uint8_t code;
  std::uint8_t scan = 0;
};
constexpr Key Ext(std::uint8_t scan) { return {0, scan}; }

// With 100 rows and 18 shown, the view can start at row 82 at the latest. The start row is put
// nine rows below the top where possible: PgUp from 50 moves the view from 41 to 23 and the bar
// from 50 to 32. PgDn from 80 moves the bar the full 18 rows to 98, but the view only from 71 to
// 82.
TEST(ScrollListKeys, MoveTheBarAndScrollAtBothEndsAndByPage) {
  const struct {
    const char* what;
    std::size_t start;
    std::vector<Key> keys;
    std::size_t chosen;
    std::size_t top;  // the row shown first at the end
  } cases[] = {
      {"Up on the first row", 0, {Ext(kUp)}, 0, 0},
      {"Down on the last row", 99, {Ext(kDown)}, 99, 82},
      {"Down within the view", 0, {Ext(kDown), Ext(kDown)}, 2, 0},
      {"Down off the last row shown scrolls by one", 0, std::vector<Key>(18, Ext(kDown)), 18, 1},
      {"Up off the first row shown scrolls by one", 50, std::vector<Key>(10, Ext(kUp)), 40, 40},
      {"Home", 50, {Ext(kHome)}, 0, 0},
      {"End", 3, {Ext(kEnd)}, 99, 82},
      {"PgDn moves view and bar by a page", 0, {Ext(kPgDn)}, 18, 18},
      {"PgDn at the end stops on the last row", 90, {Ext(kPgDn)}, 99, 82},
      {"PgDn near the end scrolls to the end", 80, {Ext(kPgDn)}, 98, 82},
      {"PgUp moves view and bar by a page", 50, {Ext(kPgUp)}, 32, 23},
      {"PgUp near the start", 10, {Ext(kPgUp)}, 0, 0},
      {"PgUp on the first row", 0, {Ext(kPgUp)}, 0, 0},
      {"other keys do nothing", 5, {Ext(kLeft), Ext(kRight), Ext(kF1), {kTab}, {kCtrlZ}}, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh box for each case, so that neither the view nor leftover script events carry over
    // into the next.
    ListBox box(NumberedRows(100));
    for (const Key& key : c.keys) box.pc.Key(key.code, key.scan);
    box.pc.Key(kEnter);
    EXPECT_EQ(box.Choose(c.start), c.chosen);
    EXPECT_EQ(box.First(), " " + Numbered(c.top));
    EXPECT_EQ(box.BarRow(), static_cast<int>(c.chosen - c.top));
    // Shows that the call did not return early: had a key before the Enter ended it, events would
    // be left over.
    EXPECT_TRUE(box.pc.ScriptDone());
  }
}

// From row 1 the Down moves the bar to row 2, and that is still on the screen after the call has
// returned nullopt. Closing the box is left to the caller.
TEST(ScrollListKeys, EscCancelsAndTheBoxStaysDrawn) {
  ListBox box(NumberedRows(5));
  box.pc.Key(0, kDown);
  box.pc.Key(kEsc);
  EXPECT_EQ(box.Choose(1), std::nullopt);
  EXPECT_EQ(box.View(), (std::pair<std::string, int>{" " + Numbered(0), 2}));
  EXPECT_EQ(box.Lines()[4], " " + Numbered(4));
  EXPECT_EQ(box.Lines()[5], "");
  // The title has 11 cells, centred in the top frame row: columns 34 to 44 lie evenly around
  // column 39, the middle of the frame from 4 to 74.
  EXPECT_EQ(box.Cells(2, 34, 44), " Übersicht "_cp437.str());
  EXPECT_EQ(box.viewer.console.attribute, box.viewer.colours[ColourRole::BoxText]);
}

// The start row is first limited to the last row, then the view starts nine rows above it, limited
// to 0 and to count less 18. For 100 rows, start 50 gives top 41, start 95 would give 86 but stops
// at 82, and start 500 counts as 99. With 18 rows or fewer the top stays 0.
TEST(ScrollListStart, TheStartRowIsShownInTheMiddleWhereTheRowsAllow) {
  const struct {
    std::size_t count;
    std::size_t start;
    std::size_t bar;
    std::size_t top;
  } cases[] = {
      {100, 0, 0, 0},    {100, 3, 3, 0},     {100, 9, 9, 0}, {100, 10, 10, 1}, {100, 50, 50, 41}, {100, 95, 95, 82},
      {100, 99, 99, 82}, {100, 500, 99, 82}, {10, 7, 7, 0},  {18, 17, 17, 0},  {19, 18, 18, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " rows from " + std::to_string(c.start));
    ListBox box(NumberedRows(c.count));
    std::vector<std::pair<std::string, int>> views;
    // The look comes before any key, so it sees the view as the list first draws it.
    box.Look(views);
    box.pc.Key(kEnter);
    EXPECT_EQ(box.Choose(c.start), c.bar);
    EXPECT_EQ(views, (std::vector<std::pair<std::string, int>>{{" " + Numbered(c.top), int(c.bar - c.top)}}));
  }
}

// End shows rows 9982 to 9999. Three pages up take 54 off view and bar alike, so the top is 9928
// and the bar stays on the last row of the view.
TEST(ScrollListKeys, TenThousandRowsScrollToEitherEnd) {
  ListBox box(NumberedRows(10'000));
  std::vector<std::pair<std::string, int>> views;
  box.pc.Key(0, kEnd);
  box.Look(views);
  for (int i = 0; i < 3; ++i) box.pc.Key(0, kPgUp);
  box.Look(views);
  box.pc.Key(0, kHome);
  box.Look(views);
  box.pc.Key(0, kEnd);
  box.pc.Key(kEnter);
  EXPECT_EQ(box.Choose(0), 9'999u);
  EXPECT_EQ(views, (std::vector<std::pair<std::string, int>>{
                       {" Zeile 09982", 17}, {" Zeile 09928", 17}, {" Zeile 00000", 0}}));
  EXPECT_EQ(box.Lines()[17], " Zeile 09999");
}

TEST(ScrollListRows, TextsAreCutToTheBoxAndTheNoteStandsWholeAtTheRight) {
  const std::string longText(200, 'x');
  ListBox box({longText, longText, "kurz"}, {"", "12345", "7"});
  box.pc.Key(kEsc);
  box.Choose(0);
  const std::vector<std::string> lines = box.Lines();
  // Of the 69 cells the first and the last stay blank, which leaves 67 for the text. Lines has
  // already dropped the last blank.
  EXPECT_EQ(lines[0], " " + std::string(67, 'x'));
  // The note takes its 5 cells and a blank before it out of the 67, so 61 are left for the text.
  // The note is not shortened; the text gives way.
  EXPECT_EQ(lines[1], " " + std::string(61, 'x') + " 12345");
  EXPECT_EQ(lines[2], " kurz" + std::string(62, ' ') + "7");
  for (int row = kFirstRow; row < kFirstRow + 3; ++row) {
    EXPECT_EQ(box.Cells(row, kLeft - 1, kLeft - 1), "║"_cp437.str());
    EXPECT_EQ(box.Cells(row, kLeft + kWidth, kLeft + kWidth), "║"_cp437.str());
  }
  // Together with the frame cells checked above, this catches a long text that is written beyond
  // its row.
  EXPECT_EQ(box.pc.StrayVideoWrites(), 0);
}

TEST(ScrollListFilter, NarrowsAndWidensWithBackspaceAndShowsInTheFrame) {
  // The notes are there to be ignored: look cuts each line after its semicolon, so only the texts
  // are compared.
  ListBox box({"procedure Alpha;", "function Beta: Integer;", "procedure Gamma;", "uses Strings;", "procedure Delta;"},
              {"10", "20", "30", "40", "50"});
  std::vector<std::vector<std::string>> lists;
  std::vector<std::string> frames;
  std::vector<int> bars;
  const auto look = [&] {
    box.pc.Checkpoint([&] {
      std::vector<std::string> lines = box.Lines();
      lines.resize(4);
      // A blank row has no semicolon; npos + 1 is then 0 and the row stays "".
      for (std::string& line : lines) line = line.substr(0, line.find(';') + 1);
      lists.push_back(lines);
      frames.push_back(box.Frame());
      bars.push_back(box.BarRow());
    });
  };
  look();
  box.pc.Key(0, kDown);
  box.pc.Key(0, kDown);
  box.pc.Keys("proc");
  look();
  box.pc.Keys("edure g");
  look();
  box.pc.Key(kBackspace);
  look();
  // The filter is "procedure " at this point, ten characters with its blank, so ten Backspaces
  // empty it exactly and the plain frame must come back.
  for (int i = 0; i < 10; ++i) box.pc.Key(kBackspace);
  look();
  box.pc.Keys("PROCEDURE ");
  box.pc.Key(0, kDown);
  look();
  box.pc.Key(kEnter);
  EXPECT_EQ(box.Choose(3), 2u);  // the caller's number, not the place in the list

  const auto frame = [](const std::string& filter) {
    std::string cells = kPlainFrame;
    const std::string label = " Filter: \"" + filter + "\" ";
    // Overwrites as many cells as the label has, starting at the third, so the frame keeps its
    // length and the corner and one bar remain to its left.
    return cells.replace(2, label.size(), label);
  };
  const std::vector<std::string> all = {" procedure Alpha;", " function Beta: Integer;", " procedure Gamma;",
                                        " uses Strings;"};
  EXPECT_EQ(lists, (std::vector<std::vector<std::string>>{
                       all,
                       {" procedure Alpha;", " procedure Gamma;", " procedure Delta;", ""},
                       {" procedure Gamma;", "", "", ""},
                       {" procedure Alpha;", " procedure Gamma;", " procedure Delta;", ""},
                       all,
                       {" procedure Alpha;", " procedure Gamma;", " procedure Delta;", ""},
                   }));
  EXPECT_EQ(frames, (std::vector<std::string>{kPlainFrame, frame("proc"), frame("procedure g"), frame("procedure "),
                                              kPlainFrame, frame("PROCEDURE ")}));
  // The bar goes to the first row left whenever the filter changes, also when it becomes empty
  // again: it does not return to the row it was on. The last 1 comes from the Down after
  // "PROCEDURE ", which puts the bar on Gamma, number 2 for the caller.
  EXPECT_EQ(bars, (std::vector<int>{3, 0, 0, 0, 0, 1}));
}

// Upper and lower case umlauts match each other, while "ß" and "ss" remain different: "ß" finds
// only "Grüße" and "ss" only "Strasse".
TEST(ScrollListFilter, IgnoresLetterCaseByTheCodePageAndLooksOnlyAtTheFilterText) {
  const std::vector<std::string> texts = {"Übersicht"_cp437.str(), "Grüße"_cp437.str(), "Strasse", "GRÜN"_cp437.str(),
                                          "* Zeile 7"};
  const struct {
    std::string typed;
    std::vector<std::size_t> left;
  } cases[] = {
      {"ü"_cp437.str(), {0, 1, 3}},
      {"Ü"_cp437.str(), {0, 1, 3}},
      {"grü"_cp437.str(), {1, 3}},
      {"ß"_cp437.str(), {1}},
      {"ss", {2}},
      {"SS", {2}},
      {"e 7", {4}},
      {"*", {}},   // the mark before the filter text
      {"12", {}},  // the note
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ListBox box(texts, {"1", "2", "3", "4", "12"});
    // The returned view points into scratch, which belongs to the caller and so outlives this
    // call; a view of a local string would dangle. The first two characters of "* Zeile 7" are
    // left out, so the mark can be seen but not searched for.
    box.rows.filterText = [&box](std::size_t k, std::string& scratch) -> std::string_view {
      scratch = box.texts[k];
      return std::string_view(scratch).substr(scratch[0] == '*' ? 2 : 0);
    };
    std::vector<std::string> shown;
    box.pc.Keys(c.typed);
    box.pc.Checkpoint([&] { shown = box.Lines(); });
    box.pc.Key(kEsc);
    EXPECT_EQ(box.Choose(0), std::nullopt);
    // Only the start of each row is compared, since its note stands further right.
    for (std::size_t i = 0; i < c.left.size(); ++i)
      EXPECT_EQ(shown[i].substr(0, texts[c.left[i]].size() + 1), " " + texts[c.left[i]]);
    // The row after the last match must be blank, which proves that no further row was let
    // through. With no match this is the first row, and it carries the message.
    EXPECT_EQ(shown[c.left.size()], c.left.empty() ? " (kein passender Eintrag)" : "");
  }
}

// "001" leaves 11 of the 30 rows: 00001 and 00010 to 00019. The added "x" leaves none, and then
// Enter, a click, Down and End must all be without effect. Backspace brings the 11 back with the
// bar on the first, and End moves it to place 10, which is row 19.
TEST(ScrollListFilter, WithNoRowLeftItSaysSoAndEnterWaitsOn) {
  ListBox box(NumberedRows(30));
  std::vector<std::pair<std::string, int>> views;
  box.pc.Keys("001");
  box.Look(views);
  box.pc.Keys("x");
  box.pc.Key(kEnter);
  box.Look(views);
  box.pc.Press(kLeft + 3, kFirstRow);
  box.pc.Release(kLeft + 3, kFirstRow);
  box.Look(views);
  box.pc.Key(0, kDown);
  box.pc.Key(0, kEnd);
  box.pc.Key(kBackspace);
  box.pc.Key(0, kEnd);
  box.Look(views);
  box.pc.Key(kEnter);
  EXPECT_EQ(box.Choose(25), 19u);  // "Zeile 00019" is the last of the rows with "001"
  EXPECT_EQ(views, (std::vector<std::pair<std::string, int>>{{" Zeile 00001", 0},
                                                             {" (kein passender Eintrag)", -1},
                                                             {" (kein passender Eintrag)", -1},
                                                             {" Zeile 00001", 10}}));
}

TEST(ScrollListFilter, ALongFilterShowsItsEndAndKeepsTheFrame) {
  ListBox box(NumberedRows(3));
  const std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!";
  std::string frame;
  box.pc.Keys(typed);
  box.pc.Checkpoint([&] { frame = box.Frame(); });
  box.pc.Key(kEsc);
  box.Choose(0);
  // The label has 10 cells up to the opening quote, 3 dots, the last 52 of the 63 typed characters
  // and 2 closing cells, 67 in all. From the third cell of 71 this leaves two frame cells free on
  // either side.
  const std::string label = " Filter: \"..." + typed.substr(typed.size() - 52) + "\" ";
  EXPECT_EQ(frame, kPlainFrame.substr(0, 2) + label + kPlainFrame.substr(2 + label.size()));
  EXPECT_EQ(frame.size(), kPlainFrame.size());
}

// Guards the cost on long lists: drawing asks show for the 18 visible rows only, and a filter pass
// goes through filterText without calling show.
TEST(ScrollListFilter, ItsPassesAskOnlyForFilterTextsAndDrawingOnlyForTheRowsShown) {
  ListBox box(NumberedRows(10'000));
  std::size_t shows = 0;
  std::size_t filterTexts = 0;
  box.rows.show = [&](std::size_t k, std::string& text, std::string&) {
    ++shows;
    text = box.texts[k];
  };
  box.rows.filterText = [&](std::size_t k, std::string&) -> std::string_view {
    ++filterTexts;
    // Can return a view of the stored text and leave scratch alone, because box.texts outlives the
    // call.
    return box.texts[k];
  };
  std::vector<std::pair<std::size_t, std::size_t>> asked;
  const auto look = [&] { box.pc.Checkpoint([&] { asked.emplace_back(shows, filterTexts); }); };
  look();
  box.pc.Keys("9");  // every row, once
  look();
  box.pc.Keys("9");  // only the rows left: 3439 hold a 9
  look();
  box.pc.Key(kBackspace);  // anew
  look();
  box.pc.Key(kEsc);
  box.Choose(5'000);
  // Each filter change adds one drawing of 18 rows. The first 9 asks all 10,000 rows, the second
  // only the 3439 still left, and Backspace has to ask all 10,000 again, since a shorter filter
  // can bring back rows dropped before.
  EXPECT_EQ(asked,
            (std::vector<std::pair<std::size_t, std::size_t>>{{18, 0}, {36, 10'000}, {54, 13'439}, {72, 23'439}}));
}

// Some column well inside the rows; the tests using it depend on the row alone.
int RowColumn() { return kLeft + 4; }
int RowOf(int i) { return kFirstRow + i; }

// From start 50 the view begins at row 41. The press on place 2 moves the bar there, the drag
// takes it to place 5, and the release there chooses 41 + 5 = 46, although the pointer is 30
// columns further right by then.
TEST(ScrollListMouse, AClickOrADragAcrossTheRowsChoosesWhereTheButtonGoesUp) {
  ListBox box(NumberedRows(100));
  std::vector<std::pair<std::string, int>> views;
  box.pc.Press(RowColumn(), RowOf(2));
  box.Look(views);
  for (int i = 3; i <= 5; ++i) {
    box.pc.MouseMove(RowColumn(), RowOf(i));
    box.Look(views);
  }
  box.pc.Release(RowColumn() + 30, RowOf(5));
  EXPECT_EQ(box.Choose(50), 46u);
  const std::string top = " " + Numbered(41);
  EXPECT_EQ(views, (std::vector<std::pair<std::string, int>>{{top, 2}, {top, 3}, {top, 4}, {top, 5}}));

  ListBox click(NumberedRows(4));
  click.pc.Press(RowColumn(), RowOf(3));
  click.pc.Release(RowColumn(), RowOf(3));
  EXPECT_EQ(click.Choose(0), 3u);
}

// Each case drags the bar to place 4 first. A release on a row chooses it, one elsewhere in the
// box keeps the bar and the list waiting, and one outside cancels with the bar off. The shadow row
// counts as outside although it belongs to the window.
TEST(ScrollListMouse, WhereTheButtonGoesUpDecides) {
  const struct {
    const char* what;
    int column;
    int row;
    bool waitsOn;  // else the call ends with `chosen`
    std::optional<std::size_t> chosen;
    int bar;
  } cases[] = {
      {"on the row", RowColumn(), RowOf(4), false, 4, 4},
      {"on the next row", RowColumn(), RowOf(5), false, 5, 5},
      {"in the list below the last row", RowColumn(), RowOf(7), true, std::nullopt, 4},
      {"on the frame beside the rows", kLeft - 1, RowOf(4), true, std::nullopt, 4},
      {"beside the box", 79, 12, false, std::nullopt, -1},
      {"on the shadow row", RowColumn(), kShadowRow, false, std::nullopt, -1},
      {"on the status bar", RowColumn(), 0, false, std::nullopt, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListBox box(NumberedRows(6));
    std::vector<int> bars;
    box.pc.Press(RowColumn(), RowOf(2));
    box.pc.MouseMove(RowColumn(), RowOf(4));
    box.pc.Release(c.column, c.row);
    // Only the cases that wait on get an Enter; in the others the release itself has to end the
    // call.
    if (c.waitsOn) {
      box.pc.Checkpoint([&] { bars.push_back(box.BarRow()); });
      box.pc.Key(kEnter);  // the bar's row
    }
    EXPECT_EQ(box.Choose(0), c.waitsOn ? std::optional<std::size_t>{4} : c.chosen);
    EXPECT_EQ(bars, c.waitsOn ? std::vector<int>{c.bar} : std::vector<int>{});
    EXPECT_EQ(box.BarRow(), c.bar);
    EXPECT_TRUE(box.pc.ScriptDone());
  }
}

// A press outside does not cancel by itself, since only the release decides. Until then the bar
// comes and goes with the pointer, and the release on place 1 chooses that row.
TEST(ScrollListMouse, TheBarIsOffWhileThePointerIsOutsideAndAPressOutsideChoosesWhereItEnds) {
  ListBox box(NumberedRows(6));
  std::vector<int> bars;
  const auto look = [&] { box.pc.Checkpoint([&] { bars.push_back(box.BarRow()); }); };
  box.pc.Press(79, 12);
  look();
  box.pc.MouseMove(RowColumn(), RowOf(3));
  look();
  box.pc.MouseMove(79, RowOf(3));
  look();
  box.pc.MouseMove(RowColumn(), RowOf(1));
  look();
  box.pc.Release(RowColumn(), RowOf(1));
  EXPECT_EQ(box.Choose(4), 1u);
  EXPECT_EQ(bars, (std::vector<int>{-1, 3, -1, 1}));
}

// Where the view stands during a drag: the number of the row shown first,
// the bar's row on the screen and the tick count.
struct DragView {
  int top;
  int bar;
  std::uint32_t tick;
};

// Position 7 skips the leading blank and "Zeile ". The tick count is recorded too, so that the
// distance scrolled can be measured against the time that passed.
void LookWhileHeld(ListBox& box, std::vector<DragView>& views) {
  box.pc.Checkpoint([&box, &views] {
    views.push_back({std::stoi(box.First().substr(7)), box.BarRow(), box.pc.TickCount()});
  });
}

// Moving to the frame row above the list scrolls from 41 to 40 at once, and waiting there scrolls
// on. The exact distance is not fixed, so later steps are compared with the view before them.
TEST(ScrollListMouse, HeldAboveOrBelowTheRowsTheViewScrollsARowATick) {
  ListBox box(NumberedRows(100));
  std::vector<DragView> views;
  box.pc.Press(RowColumn(), RowOf(5));
  box.pc.MouseMove(RowColumn(), 2);  // the top frame row
  LookWhileHeld(box, views);
  box.pc.Ticks(3);
  LookWhileHeld(box, views);
  box.pc.MouseMove(RowColumn(), RowOf(8));
  LookWhileHeld(box, views);
  box.pc.MouseMove(RowColumn(), kFrameRow + 1);  // the margin below the frame
  LookWhileHeld(box, views);
  box.pc.Release(RowColumn(), kFrameRow);  // in the box off the rows: waits on
  box.pc.Key(kEnter);
  const std::optional<std::size_t> chosen = box.Choose(50);
  // Stops the test here if a checkpoint did not run, because the checks below index all four
  // views.
  ASSERT_EQ(views.size(), 4u);
  // Into the zone: a row at once, the bar on the row next to the pointer.
  EXPECT_EQ(views[0].top, 40);
  EXPECT_EQ(views[0].bar, 0);
  // Held there: on by a row a tick at most.
  EXPECT_LT(views[1].top, views[0].top);
  EXPECT_LE(views[0].top - views[1].top, static_cast<int>(views[1].tick - views[0].tick));
  EXPECT_EQ(views[1].bar, 0);
  // Back on the rows the view stands and the bar follows.
  EXPECT_EQ(views[2].top, views[1].top);
  EXPECT_EQ(views[2].bar, 8);
  // Below: the other way, the bar on the last row.
  EXPECT_EQ(views[3].top, views[2].top + 1);
  EXPECT_EQ(views[3].bar, 17);
  // The expected row is read from the final screen, as the top depends on how far the held button
  // has scrolled.
  EXPECT_EQ(chosen, static_cast<std::size_t>(std::stoi(box.First().substr(7)) + 17));
  EXPECT_EQ(box.BarRow(), 17);
}

// With 20 rows the last possible top is 2, so ten ticks are more than enough to reach either end.
// There the bar must rest on the outermost row shown. The release on the margin is still within
// the box, so the list waits and takes the Down to row 1.
TEST(ScrollListMouse, ADragBeyondTheRowsStopsAtEitherEnd) {
  ListBox box(NumberedRows(20));
  std::vector<DragView> views;
  box.pc.Press(RowColumn(), RowOf(0));
  box.pc.MouseMove(RowColumn(), kFrameRow);
  box.pc.Ticks(10);
  LookWhileHeld(box, views);
  box.pc.MouseMove(RowColumn(), 1);  // the margin above the frame
  box.pc.Ticks(10);
  LookWhileHeld(box, views);
  box.pc.Release(RowColumn(), 1);
  box.pc.Key(0, kDown);
  box.pc.Key(kEnter);
  EXPECT_EQ(box.Choose(0), 1u);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ((std::pair{views[0].top, views[0].bar}), (std::pair{2, 17}));
  EXPECT_EQ((std::pair{views[1].top, views[1].bar}), (std::pair{0, 0}));
}

// Builds its box by hand, since ListBox sets up its PC with the default arguments. The empty third
// member of ListRows leaves the filter text unset.
TEST(ScrollListMouse, WithoutAMouseTheKeysAlone) {
  testing::ViewerOnPc noMouse(25, false);
  ListRows rows{3, [](std::size_t k, std::string& text, std::string&) { text = Numbered(k); }, {}};
  noMouse.viewer.console.attribute = noMouse.viewer.colours[ColourRole::BoxText];
  OpenBox(noMouse.viewer.io, 76, 22);
  noMouse.pc.Key(0, kDown);
  noMouse.pc.Key(kEnter);
  EXPECT_EQ(ChooseFromList(noMouse.viewer.io, rows, 0), 1u);
}

TEST(ScrollListWait, TheScreenSaverCanStartWhileTheListWaitsAndGivesItBackAsItWas) {
  ListBox box(NumberedRows(100));
  // Starts the idle time from the present tick, so it is not counted from an older value.
  box.viewer.idle.lastTick = box.pc.TickCountLow();
  std::vector<std::uint8_t> before;
  box.pc.Checkpoint([&] {
    const auto video = box.pc.VideoMemory();
    before.assign(video.begin(), video.begin() + box.pc.PageSize());
  });
  box.pc.MouseMove(79, 0);  // the corner that starts the saver at once
  box.pc.Ticks(6);
  box.pc.Key('x');  // ends the saver and is lost
  box.pc.SettledCheckpoint([] {});
  box.pc.Key(kEnter);
  // Also proves that the "x" was swallowed: as a filter it would match no row, and the Enter would
  // then choose nothing.
  EXPECT_EQ(box.Choose(20), 20u);
  // Page 1 is selected once and page 0 after it, so the list ends on the page it was drawn on.
  EXPECT_EQ(box.pc.PageSelects(), (std::vector<std::uint8_t>{1, 0}));
  const auto video = box.pc.VideoMemory();
  // Compares the whole page byte for byte, attributes included, so the bar and its colours must be
  // back as well as the texts.
  EXPECT_EQ(std::vector<std::uint8_t>(video.begin(), video.begin() + box.pc.PageSize()), before);
}

}  // namespace
}  // namespace spiegel
