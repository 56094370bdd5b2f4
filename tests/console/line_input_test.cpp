/*
 * Runs EditLine on a scripted PC and checks the edited text, the return value, the field's cells
 * and the cursor. A test opens the box through FieldDialog, queues keys, mouse events and
 * checkpoints, and then calls Edit, which works through that script until something ends the edit.
 * Checkpoints run in their place between the queued events, so they see the screen while the edit
 * is still going on. The script has to be complete, with its ending event, before Edit is called.
 */
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/boxes.h"
#include "platform/cp437.h"
#include "tests/viewer_fixture.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;
using platform::ScriptedPc;

// A 30 x 7 box on the 25-row screen covers window columns 24-54 and rows
// 8-15 (15 is the shadow row); the field starts in window column 5, row 4,
// that is at the absolute cell (28, 11).
constexpr int kFieldColumn = 5;
constexpr int kFieldRow = 4;
// Window coordinates count from 1 and screen cells from 0, hence the - 1 in both sums: 24 + 5 - 1
// = 28 and 8 + 4 - 1 = 11.
constexpr int kX0 = 24 + kFieldColumn - 1;
constexpr int kY0 = 8 + kFieldRow - 1;
constexpr int kShadowRow = 15;

// A key as the BIOS gives it: its character code, or 0 and a scan code.
struct Key {
  std::uint8_t code;
  std::uint8_t scan = 0;
};
// The zero code sets an extended key apart from a letter of the same value: Ext(0x4B) is Left,
// while {'K'}, also 0x4B, is a character.
constexpr Key Ext(std::uint8_t scan) { return {0, scan}; }
constexpr Key kEnter{0x0D};
constexpr Key kEsc{0x1B};
constexpr Key kBackspace{0x08};
constexpr Key kCtrlS{0x13};
constexpr Key kCtrlD{0x04};
constexpr Key kF10 = Ext(0x44);
constexpr Key kDel = Ext(0x53);
constexpr Key kLeft = Ext(0x4B);
constexpr Key kRight = Ext(0x4D);
constexpr Key kHome = Ext(0x47);
constexpr Key kEnd = Ext(0x4F);

void Type(ScriptedPc& pc, const std::vector<Key>& keys) {
  for (const Key& key : keys) pc.Key(key.code, key.scan);
}

// The field shows blanks after a short text, so an expected "ab" in a field of 3 must be compared
// as "ab ". A text longer than n would be cut.
std::string Padded(std::string text, std::size_t n) {
  text.resize(n, ' ');
  return text;
}

struct FieldDialog {
  // The order matters: the attribute is set first so that the box is drawn in BoxText, and the
  // cursor is placed after OpenBox because its position counts from the new window. EditLine gets
  // no position as an argument; the field starts where this cursor stands.
  explicit FieldDialog(bool withMouse = true) : on(25, withMouse) {
    viewer.console.attribute = viewer.colours[ColourRole::BoxText];
    OpenBox(viewer.io, 30, 7);
    viewer.console.SetCursor(kFieldColumn, kFieldRow);
  }
  bool Edit(std::string& text, std::uint16_t n = 10) { return EditLine(viewer.io, text, n); }
  // The hardware cursor as an offset from the field's first cell; -100 when
  // it is not on the field's row.
  int CursorOffset() const {
    const auto [column, row] = pc.Cursor();
    return row == kY0 ? column - kX0 : -100;
  }
  std::string FieldCells(int n) const { return pc.RowText(kY0).substr(kX0, static_cast<std::size_t>(n)); }

  // Must stay the first member: pc and viewer below are references into it, and members are
  // initialised in the order of declaration.
  testing::ViewerOnPc on;
  ScriptedPc& pc = on.pc;
  Viewer& viewer = on.viewer;
};

struct KeyCase {
  const char* what;
  std::string start;
  // Both the width of the field and the longest text it takes; the cursor offset may equal n, one
  // cell past the last character.
  std::uint16_t n;
  std::vector<Key> keys;
  std::string text;  // after the keys, shown padded in the field
  int position;
};

TEST(LineInputKeys, EditByTheKeyTable) {
  // A text starts out fresh: a printable first key replaces it, and another first key ends that
  // state. For "Backspace deletes before the cursor", End goes to 3, Left to 2, and Backspace
  // removes the 'b', leaving "ac" with the cursor at 1. Where n is 3 and "abc" is no longer fresh,
  // a character is dropped, not written over another.
  const KeyCase cases[] = {
      {"a printable first key replaces the text", "abc", 10, {{'x'}}, "x", 1},
      {"a cursor key first keeps the text", "abc", 10, {kRight, {'x'}}, "axbc", 2},
      {"full: a character after Right changes nothing", "abc", 3, {kRight, {'x'}}, "abc", 1},
      {"full: a character after Left changes nothing", "abc", 3, {kLeft, {'x'}}, "abc", 0},
      {"full: a character after Home changes nothing", "abc", 3, {kHome, {'x'}}, "abc", 0},
      {"full: a character after End changes nothing", "abc", 3, {kEnd, {'x'}}, "abc", 3},
      {"full: a character after Ctrl-D changes nothing", "abc", 3, {kCtrlD, {'x'}}, "abc", 1},
      {"full: a character after Ctrl-S changes nothing", "abc", 3, {kCtrlS, {'x'}}, "abc", 0},
      {"full: the very first key still replaces", "abc", 3, {{'x'}}, "x", 1},
      {"the text stops growing at n", "ab", 3, {kEnd, {'x'}, {'y'}}, "abx", 3},
      {"Backspace at 0 changes nothing", "abc", 10, {kBackspace}, "abc", 0},
      {"an ignored key also ends the fresh state", "abc", 10, {{0x01}, {'x'}}, "xabc", 1},
      {"Backspace deletes before the cursor", "abc", 10, {kEnd, kLeft, kBackspace}, "ac", 1},
      {"Del at the end changes nothing", "abc", 10, {kEnd, kDel}, "abc", 3},
      {"Del in the middle keeps the cursor", "abc", 10, {kRight, kDel}, "ac", 1},
      {"Left stops at 0", "abc", 10, {kLeft, kLeft, {'x'}}, "xabc", 1},
      {"Right stops at the end", "abc", 10, {kEnd, kRight, {'x'}}, "abcx", 4},
      {"Ctrl-D and Ctrl-S move like Right and Left", "abc", 10, {kCtrlD, kCtrlD, kCtrlS, {'x'}}, "axbc", 2},
      {"Home and End", "abc", 10, {kEnd, {'x'}, kHome, {'y'}}, "yabcx", 1},
      {"letters with the scan codes' values are letters",
       "abc",
       10,
       {kHome, {'G'}, {'K'}, {'M'}, {'O'}, {'S'}},
       "GKMOSabc",
       5},
      {"extended keys with control keys' values are ignored",
       "abc",
       10,
       {kEnd, Ext(0x13), Ext(0x04), Ext(0x08), Ext(0x0D), Ext(0x1B), Ext(0x3B)},
       "abc",
       3},
      {"control codes are ignored", "abc", 10, {kHome, {0x01}, {0x09}, {0x1F}}, "abc", 0},
      {"code page 437 bytes are characters",
       "abc",
       10,
       {{0x81}, {0xE1}, {0xFF}, {0x7F}},
       "üß"_cp437.str() + "\xFF\x7F",
       4},
      {"Enter on an empty text", "", 10, {}, "", 0},
  };
  for (const bool withMouse : {true, false}) {
    for (const KeyCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (withMouse ? "" : " (no mouse)"));
      FieldDialog dialog(withMouse);
      Type(dialog.pc, c.keys);
      // No case expects -1, so a checkpoint that never ran fails the test.
      int position = -1;
      std::string shown;
      // Queued between the keys and Enter, because Enter ends the edit and the cursor offset has
      // to be read while the field is still active.
      dialog.pc.Checkpoint([&] {
        position = dialog.CursorOffset();
        shown = dialog.FieldCells(c.n);
      });
      Type(dialog.pc, {kEnter});
      std::string text = c.start;
      EXPECT_TRUE(dialog.Edit(text, c.n));
      EXPECT_EQ(text, c.text);
      EXPECT_EQ(shown, Padded(c.text, c.n));
      EXPECT_EQ(position, c.position);
      // Events left in the script would mean that Edit returned before it had read them all.
      EXPECT_TRUE(dialog.pc.ScriptDone());
    }
  }
}

// EditLine changes the caller's string in place, so a cancel returns false but doesn't bring the
// old text back: Right moves to 1, 'x' goes in there, and "axbc" remains.
TEST(LineInputEnd, EscF10AndAClickOutsideTheBoxCancelKeepingTheEdits) {
  const std::pair<const char*, std::function<void(ScriptedPc&)>> endings[] = {
      {"Esc", [](ScriptedPc& pc) { Type(pc, {kEsc}); }},
      {"F10", [](ScriptedPc& pc) { Type(pc, {kF10}); }},
      {"a click beside the box",
       [](ScriptedPc& pc) {
         pc.Press(2, 2);
         pc.Release(2, 2);
       }},
      {"a click on the shadow row",
       [](ScriptedPc& pc) {
         // The column lies within the box, so the row alone makes this click count as outside.
         pc.Press(kX0, kShadowRow);
         pc.Release(kX0, kShadowRow);
       }},
  };
  for (const auto& [what, end] : endings) {
    SCOPED_TRACE(what);
    FieldDialog dialog;
    Type(dialog.pc, {kRight, {'x'}});
    end(dialog.pc);
    std::string text = "abc";
    EXPECT_FALSE(dialog.Edit(text));
    EXPECT_EQ(text, "axbc");
    EXPECT_EQ(dialog.pc.CursorShape(), 0x2020);
    EXPECT_TRUE(dialog.pc.ScriptDone());
  }
}

TEST(LineInputField, IsDrawnInInputTextWithTheCursorShownOnlyWhileEditing) {
  FieldDialog dialog;
  const std::uint8_t input = dialog.viewer.colours[ColourRole::InputText];
  const std::uint8_t box = dialog.viewer.colours[ColourRole::BoxText];
  std::vector<std::uint8_t> attributes;
  std::uint16_t shapeWhileEditing = 0;
  dialog.pc.Checkpoint([&] {
    // Takes twelve cells, the ten of the field and one on either side, to show that the input
    // colour stops exactly at the field's edges.
    for (int column = kX0 - 1; column <= kX0 + 10; ++column) attributes.push_back(dialog.pc.Attr(column, kY0));
    shapeWhileEditing = dialog.pc.CursorShape();
  });
  Type(dialog.pc, {kEnter});
  std::string text = "abc";
  EXPECT_TRUE(dialog.Edit(text));

  std::vector<std::uint8_t> expected(12, input);
  expected.front() = box;
  expected.back() = box;
  EXPECT_EQ(attributes, expected);
  EXPECT_EQ(shapeWhileEditing, 0x0607);
  EXPECT_EQ(dialog.pc.CursorShapeCalls(), (std::vector<std::uint16_t>{0x0607, 0x2020}));
  EXPECT_EQ(dialog.pc.AlternateSelectCalls(), (std::vector<std::uint8_t>{0x34}));
  int hides = 0;
  int shows = 0;
  // Functions 2 and 1 of the mouse driver hide and show the pointer. The driver counts hides, so a
  // hide without its show would leave the pointer invisible. The check for more than zero keeps
  // the comparison from passing on no calls at all.
  for (const auto& call : dialog.pc.MouseCalls()) {
    hides += call.ax == 0x0002;
    shows += call.ax == 0x0001;
  }
  EXPECT_GT(hides, 0);
  EXPECT_EQ(hides, shows);
}

// The 'x' typed after the click shows both effects: it is inserted, not put in place of the text,
// and it lands at the cursor. A click at offset 7 is held to the text's end at 3, giving "abcx";
// one on another row leaves the cursor at 0.
TEST(LineInputMouse, AClickInTheBoxEndsTheFreshStateAndPlacesTheCursorOnTheField) {
  const struct {
    const char* what;
    int column;
    int row;
    std::string text;
  } cases[] = {
      {"on the first cell", kX0, kY0, "xabc"},
      {"on a character", kX0 + 1, kY0, "axbc"},
      {"on the cell after the text", kX0 + 3, kY0, "abcx"},
      {"past the text", kX0 + 7, kY0, "abcx"},
      {"on another row of the box", kX0 + 2, kY0 + 1, "xabc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FieldDialog dialog;
    dialog.pc.Press(c.column, c.row);
    dialog.pc.Release(c.column, c.row);
    Type(dialog.pc, {{'x'}, kEnter});
    std::string text = "abc";
    EXPECT_TRUE(dialog.Edit(text));
    EXPECT_EQ(text, c.text);
  }
}

// Only a pointer on the field's own cells moves the cursor. Offsets 1 and 2 are followed; the
// cells beside the field and the other row leave it at 2; offset 8 is on the field but past "abc",
// so it becomes 3. The release on another row keeps 3, where 'x' is added.
TEST(LineInputMouse, ADragAlongTheFieldMovesTheCursorWithinTheText) {
  FieldDialog dialog;
  ScriptedPc& pc = dialog.pc;
  std::vector<int> positions;
  const auto look = [&] { pc.Checkpoint([&] { positions.push_back(dialog.CursorOffset()); }); };
  pc.Press(kX0 + 1, kY0);
  look();
  pc.MouseMove(kX0 + 2, kY0);
  look();
  pc.MouseMove(kX0 + 10, kY0);  // just past the field
  look();
  pc.MouseMove(kX0 - 1, kY0);  // just before it
  look();
  pc.MouseMove(kX0 + 1, kY0 + 1);  // another row of the box
  look();
  pc.MouseMove(kX0 + 8, kY0);  // on the field past the text
  look();
  pc.Release(kX0 + 5, kY0 - 1);
  Type(pc, {{'x'}, kEnter});
  std::string text = "abc";
  EXPECT_TRUE(dialog.Edit(text));
  EXPECT_EQ(positions, (std::vector<int>{1, 2, 2, 2, 2, 3}));
  EXPECT_EQ(text, "abcx");
}

// The release is at offset 4, so 'x' goes between 'd' and 'e'. Going by the last move instead
// would put it at offset 1.
TEST(LineInputMouse, TheCursorGoesWhereTheButtonWentUpEvenBeforeAPollSawThePointerThere) {
  FieldDialog dialog;
  dialog.pc.Press(kX0, kY0);
  dialog.pc.MouseMove(kX0 + 1, kY0);
  dialog.pc.Release(kX0 + 4, kY0);  // taken in by the release query alone
  Type(dialog.pc, {{'x'}, kEnter});
  std::string text = "abcdef";
  EXPECT_TRUE(dialog.Edit(text));
  EXPECT_EQ(text, "abcdxef");
}

// The box decides here, not the field: (40, 10) is inside the box but one row above the field, and
// still brings the cursor back. The press also ends the fresh state, so 'x' is inserted at 0.
TEST(LineInputMouse, APressOutsideHidesTheCursorWhileOutsideAndAReleaseInsideGoesOnEditing) {
  FieldDialog dialog;
  ScriptedPc& pc = dialog.pc;
  std::vector<std::uint16_t> shapes;
  const auto look = [&] { pc.Checkpoint([&] { shapes.push_back(pc.CursorShape()); }); };
  pc.Press(2, 2);
  look();
  pc.MouseMove(40, 10);
  look();
  pc.MouseMove(kX0, kShadowRow);
  look();
  pc.Release(40, 10);
  look();
  Type(pc, {{'x'}, kEnter});
  std::string text = "abc";
  EXPECT_TRUE(dialog.Edit(text));
  EXPECT_EQ(shapes, (std::vector<std::uint16_t>{0x2020, 0x0607, 0x2020, 0x0607}));
  EXPECT_EQ(text, "xabc");
}

TEST(LineInputMouse, AReleaseInsideSeenBeforeThePointerCameBackShowsTheCursorAgain) {
  FieldDialog dialog;
  ScriptedPc& pc = dialog.pc;
  pc.Press(2, 2);
  pc.MouseMove(3, 3);
  pc.Release(40, 10);  // taken in by the release query alone
  // Zero is neither the shown nor the hidden shape, so the test can't pass unless the checkpoint
  // has run.
  std::uint16_t shape = 0;
  pc.Checkpoint([&] { shape = pc.CursorShape(); });
  Type(pc, {{'x'}, kEnter});
  std::string text = "abc";
  EXPECT_TRUE(dialog.Edit(text));
  EXPECT_EQ(shape, 0x0607);
  EXPECT_EQ(text, "xabc");
}

}  // namespace
}  // namespace spiegel
