#include "app/main_loop.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "app/files_box.h"
#include "app/outline_box.h"
#include "app/session.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "console/mouse_services.h"
#include "display/bars.h"
#include "display/viewport.h"
#include "platform/key_codes.h"
#include "settings/colour_dialog.h"
#include "settings/config_file.h"
#include "settings/setting_commands.h"
#include "tools/go_to_line.h"
#include "tools/help_screen.h"
#include "tools/idle_timer.h"
#include "tools/jump_history.h"
#include "tools/other_keys.h"
#include "tools/search.h"

namespace spiegel {

namespace {

// The last row of the file's store: End goes there and lets the clamp find
// the last page. Without limits the store has no last row; its count does.
constexpr std::int16_t kEndLine = 16380;

// What a key does.
enum class Action : std::uint8_t {
  None,
  ColumnLeft,
  ColumnRight,
  EightColumnsLeft,
  EightColumnsRight,
  LineUp,
  LineDown,
  PageUp,
  PageDown,
  FileStart,
  FileEnd,
  LineStarts,
  LineEnds,
  Help,
  OtherKeys,
  SaveConfig,
  ToggleControls,
  CycleCase,
  Colours,
  StepBackground,
  SwitchScheme,
  TabWider,
  TabNarrower,
  TabWidthOfDigit,
  Search,
  SearchWithOptions,
  SearchAgain,
  GoToLine,
  GoBack,
  Files,
  Outline,
  ToggleCharSet,
  ToggleLineNumbers,
  Quit,
};

// A key as the console delivers it: a character code, or the scan code of
// an extended key (which the console delivers after a 0).
struct KeyCode {
  bool extended;
  std::uint8_t code;
  bool operator==(const KeyCode&) const = default;
};
constexpr KeyCode Char(std::uint8_t code) { return {false, code}; }
constexpr KeyCode Scan(std::uint8_t code) { return {true, code}; }

struct KeyBinding {
  KeyCode key;
  Action action;
};

// Every key of the main loop; the key bar's field k is the function key Fk.
constexpr auto kKeyTable = std::to_array<KeyBinding>({
    {Char(key::kCtrlS), Action::ColumnLeft},
    {Char(key::kCtrlD), Action::ColumnRight},
    {Char(key::kCtrlE), Action::LineUp},
    {Char(key::kCtrlX), Action::LineDown},
    {Char(key::kCtrlR), Action::PageUp},
    {Char(key::kCtrlC), Action::PageDown},
    {Char(key::kCtrlG), Action::GoToLine},
    {Char(key::kCtrlN), Action::ToggleLineNumbers},
    {Char(key::kCtrlF), Action::Files},
    {Char(key::kCtrlO), Action::Outline},
    {Char(key::kEsc), Action::Quit},
    {Char('1'), Action::TabWidthOfDigit},
    {Char('2'), Action::TabWidthOfDigit},
    {Char('3'), Action::TabWidthOfDigit},
    {Char('4'), Action::TabWidthOfDigit},
    {Char('5'), Action::TabWidthOfDigit},
    {Char('6'), Action::TabWidthOfDigit},
    {Char('7'), Action::TabWidthOfDigit},
    {Char('8'), Action::TabWidthOfDigit},
    {Scan(key::kLeft), Action::ColumnLeft},
    {Scan(key::kRight), Action::ColumnRight},
    {Scan(key::kCtrlLeft), Action::EightColumnsLeft},
    {Scan(key::kCtrlRight), Action::EightColumnsRight},
    {Scan(key::kUp), Action::LineUp},
    {Scan(key::kDown), Action::LineDown},
    {Scan(key::kPgUp), Action::PageUp},
    {Scan(key::kPgDn), Action::PageDown},
    {Scan(key::kHome), Action::FileStart},
    {Scan(key::kCtrlPgUp), Action::FileStart},
    {Scan(key::kEnd), Action::FileEnd},
    {Scan(key::kCtrlPgDn), Action::FileEnd},
    {Scan(key::kCtrlHome), Action::LineStarts},
    {Scan(key::kCtrlEnd), Action::LineEnds},
    {Scan(key::kF1), Action::Help},
    // Shift-F1 reaches the viewer as F11 on the Linux console and rxvt.
    {Scan(key::kShiftF1), Action::OtherKeys},
    {Scan(key::kF11), Action::OtherKeys},
    {Scan(key::kF2), Action::SaveConfig},
    {Scan(key::kF3), Action::ToggleControls},
    {Scan(key::kF4), Action::CycleCase},
    {Scan(key::kF5), Action::Colours},
    {Scan(key::kShiftF5), Action::StepBackground},
    {Scan(key::kAltF5), Action::SwitchScheme},
    {Scan(key::kF6), Action::TabWider},
    {Scan(key::kShiftF6), Action::TabNarrower},
    {Scan(key::kF7), Action::Search},
    {Scan(key::kShiftF7), Action::SearchAgain},
    {Scan(key::kF8), Action::ToggleCharSet},
    {Scan(key::kF10), Action::Quit},
});

// The keys that complete a command after Ctrl-Q; any other key after it
// acts as it does alone.
constexpr auto kCtrlQTable = std::to_array<KeyBinding>({
    {Char('R'), Action::FileStart},
    {Char('r'), Action::FileStart},
    {Char('C'), Action::FileEnd},
    {Char('c'), Action::FileEnd},
    {Char('P'), Action::GoBack},
    {Char('p'), Action::GoBack},
    {Char(key::kCtrlP), Action::GoBack},
    {Char('F'), Action::SearchWithOptions},
    {Char('f'), Action::SearchWithOptions},
    {Char(key::kCtrlF), Action::SearchWithOptions},
});

// The commands that jump: the place each leaves is kept for the way back.
constexpr auto kJumps = std::to_array<Action>({
    Action::FileStart,
    Action::FileEnd,
    Action::Search,
    Action::SearchAgain,
    Action::SearchWithOptions,
    Action::GoToLine,
});

// Ctrl-Home and Ctrl-End move sideways only in a file without limits; a
// limited file leaves them without effect.
Action ActionOf(const Viewer& viewer, KeyCode key) {
  for (const KeyBinding& binding : kKeyTable) {
    if (binding.key != key) continue;
    const bool sideways = binding.action == Action::LineStarts || binding.action == Action::LineEnds;
    return sideways && !viewer.document.noLimits ? Action::None : binding.action;
  }
  return Action::None;
}

std::int16_t PageStep(const Viewer& viewer) { return static_cast<std::int16_t>(viewer.console.window.bottom - 2); }

void Move(Viewer& viewer, int lines, int columnBytes) {
  Viewport& view = viewer.viewport;
  view.topLine += lines;
  view.columnOffset += columnBytes;
}

void GoTo(Viewer& viewer, std::int64_t topLine) {
  viewer.viewport.topLine = topLine;
  viewer.viewport.columnOffset = 0;
}

// Back to the place before the last jump not walked back yet, in its file
// (read again when it is another); the next pass draws a move in the same
// file, which takes the mark away.
void GoBack(Viewer& viewer) {
  const std::optional<JumpPlace> place = viewer.jumps.Back(PlaceOf(viewer.display));
  if (!place) return;
  ShowPlace(viewer, *place);
}

void Command(Viewer& viewer, Action action, KeyCode key) {
  const int page = PageStep(viewer);
  switch (action) {
    case Action::None:
      break;
    case Action::ColumnLeft:
      Move(viewer, 0, -2);
      break;
    case Action::ColumnRight:
      Move(viewer, 0, 2);
      break;
    case Action::EightColumnsLeft:
      Move(viewer, 0, -16);
      break;
    case Action::EightColumnsRight:
      Move(viewer, 0, 16);
      break;
    case Action::LineUp:
      Move(viewer, -1, 0);
      break;
    case Action::LineDown:
      Move(viewer, 1, 0);
      break;
    case Action::PageUp:
      Move(viewer, -page, 0);
      break;
    case Action::PageDown:
      Move(viewer, page, 0);
      break;
    case Action::FileStart:
      GoTo(viewer, 0);
      break;
    case Action::FileEnd:
      GoTo(viewer, viewer.document.noLimits ? viewer.lines.Count() : kEndLine);
      break;
    case Action::LineStarts:
      viewer.viewport.columnOffset = 0;
      break;
    case Action::LineEnds:
      viewer.viewport.columnOffset = LineEndsOffset(viewer.display);
      break;
    case Action::Help:
      HelpScreen(viewer.display);
      break;
    case Action::OtherKeys:
      OtherKeysScreen(viewer.display);
      break;
    case Action::SaveConfig:
      SaveConfigDialog(viewer.setup);
      break;
    case Action::ToggleControls:
      ToggleShowControls(viewer.setup);
      break;
    case Action::CycleCase:
      CycleCaseStyle(viewer.setup);
      break;
    case Action::Colours:
      ColourDialog(viewer.setup);
      break;
    case Action::StepBackground:
      StepBackground(viewer.setup);
      break;
    case Action::SwitchScheme:
      SwitchScheme(viewer.setup);
      break;
    case Action::TabWider:
      SetTabWidth(viewer.setup, static_cast<std::int16_t>(viewer.settings.tabWidth + 1));
      break;
    case Action::TabNarrower:
      SetTabWidth(viewer.setup, static_cast<std::int16_t>(viewer.settings.tabWidth - 1));
      break;
    case Action::TabWidthOfDigit:
      SetTabWidth(viewer.setup, static_cast<std::int16_t>(key.code - '0'));
      break;
    case Action::Search:
      SearchDialog(viewer.display, viewer.search, viewer.lastSearch);
      break;
    case Action::SearchWithOptions:
      SearchWithOptionsDialog(viewer.display, viewer.search, viewer.lastSearch);
      break;
    case Action::SearchAgain:
      SearchAgain(viewer.display, viewer.search, viewer.lastSearch);
      break;
    case Action::GoToLine:
      GoToLineDialog(viewer.display, viewer.search);
      break;
    case Action::GoBack:
      GoBack(viewer);
      break;
    case Action::Files:
      FilesBox(viewer);  // opening another file is a jump of its own
      break;
    case Action::Outline:
      OutlineBox(viewer);  // its jump, or the file it opens, records itself
      break;
    case Action::ToggleCharSet:
      ToggleCharSet(viewer.setup);
      break;
    case Action::ToggleLineNumbers:
      ToggleLineNumbers(viewer.setup);
      break;
    case Action::Quit:
      viewer.quitRequested = true;
      break;
  }
}

// A jump keeps the place it left when it moved the view. Both places are
// taken in range, so End on the last page, a miss or a cancelled box is no
// jump.
void Perform(Viewer& viewer, Action action, KeyCode key) {
  if (std::find(kJumps.begin(), kJumps.end(), action) == kJumps.end()) return Command(viewer, action, key);
  const JumpPlace from = PlaceOf(viewer.display);
  Command(viewer, action, key);
  viewer.jumps.Record(from, PlaceOf(viewer.display));
}

void Dispatch(Viewer& viewer, KeyCode key) { Perform(viewer, ActionOf(viewer, key), key); }

// A key as the main loop reads it: Ctrl-Q waits for the next one, which
// either completes one of its commands or acts as it does alone (a second
// Ctrl-Q waits anew).
void TakeKey(Viewer& viewer, KeyCode key) {
  if (std::exchange(viewer.afterCtrlQ, false)) {
    for (const KeyBinding& binding : kCtrlQTable)
      if (binding.key == key) return Perform(viewer, binding.action, key);
  }
  if (key == Char(key::kCtrlQ)) {
    viewer.afterCtrlQ = true;
    return;
  }
  Dispatch(viewer, key);
}

// Field k of the key bar is the function key Fk: the same command, also
// none for F9; 255 (released elsewhere) is no field. A key of the same pass
// may have moved the view without drawing it: the command's redraw must
// then draw every row, since a scroll by one would keep the other rows as
// they were, drawn with the old settings or under a box that just closed.
void KeyBarField(Viewer& viewer, std::uint8_t field) {
  viewer.afterCtrlQ = false;  // a click after Ctrl-Q acts as it does alone
  if (field < 1 || field > 10) return;
  Viewport& view = viewer.viewport;
  if (view.topLine != view.drawnTopLine) view.drawnColumnOffset = kForceRedraw;
  Dispatch(viewer, Scan(static_cast<std::uint8_t>(key::kF1 + field - 1)));
}

// With a button held over the screen, the outer thirds scroll; the vertical
// rules come first, so a corner scrolls by lines.
void ScrollByHeldButton(Viewer& viewer) {
  const MouseState& mouse = viewer.mouse;
  const DragZones& zones = viewer.dragZones;
  if (mouse.buttons == 0) return;
  if (mouse.row < zones.rowThird)
    Move(viewer, -1, 0);
  else if (mouse.row > zones.rowTwoThirds)
    Move(viewer, 1, 0);
  else if (mouse.column < zones.columnThird)
    Move(viewer, 0, -2);
  else if (mouse.column > zones.columnTwoThirds)
    Move(viewer, 0, 2);
}

// One pass: the idle poll, the redraw after a move, a new layout if the
// screen's room changed, at most one key or else a step of idle work, then
// the key bar. A box open during a resize finishes on the old layout; this
// pass after it follows.
void MainLoopPass(Viewer& viewer) {
  viewer.io.IdlePoll();
  Viewport& view = viewer.viewport;
  if (view.topLine != view.drawnTopLine || view.columnOffset != view.drawnColumnOffset) {
    if (viewer.search.highlight) view.drawnColumnOffset = kForceRedraw;
    viewer.search.highlight = 0;
    RefreshText(viewer.display);
    ShowPercent(viewer.display);
  }
  if (const int rows = viewer.pc.AvailableRows(); rows != viewer.pc.RowsMinusOne() + 1) Relayout(viewer, rows);
  if (viewer.console.KeyPressed()) {
    viewer.idle.idleTicks = 0;
    const std::uint8_t code = viewer.console.ReadKey();
    TakeKey(viewer, code != 0 ? Char(code) : Scan(viewer.console.ReadKey()));
  } else if (viewer.mouse.buttons == 0) {
    // Idle: what was drawn has gone out with the poll for a key, and none
    // waits. The start states are brought to the end now, so that End or a
    // search far down later draws a page only, and the outline with them,
    // so that Ctrl-O lists it at once; no poll of the PC is made. While a
    // slice leaves lines, the PC is told not to sleep on the next pass's
    // polls, which still serve a key at once.
    const bool statesLeft = viewer.startStates.CatchUpWhileIdle(viewer.display);
    const bool outlineLeft = viewer.outline.CatchUpWhileIdle(viewer.display);
    if (statesLeft || outlineLeft) viewer.pc.Busy();
  }
  const std::uint8_t field =
      TrackButtonRow(viewer.io, 0, static_cast<std::int16_t>(viewer.console.window.bottom + 1), 8, 10);
  if (field == 0)
    ScrollByHeldButton(viewer);
  else
    KeyBarField(viewer, field);
}

}  // namespace

void MainLoop(Viewer& viewer) {
  viewer.quitRequested = false;
  while (!viewer.quitRequested) MainLoopPass(viewer);
}

}  // namespace spiegel
