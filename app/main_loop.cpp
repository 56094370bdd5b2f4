#include "app/main_loop.h"

#include "app/viewer.h"
#include "console/key_codes.h"
#include "console/mouse_services.h"
#include "display/bars.h"
#include "display/viewport.h"
#include "settings/colour_dialog.h"
#include "settings/config_file.h"
#include "settings/setting_commands.h"
#include "tools/help_screen.h"
#include "tools/idle_timer.h"
#include "tools/search.h"

namespace spiegel {

namespace {

// The last row of the file's store: End goes there and lets the clamp find
// the last page.
constexpr std::int16_t kEndLine = 16380;

std::int16_t PageStep(const Viewer& viewer) { return static_cast<std::int16_t>(viewer.console.window.bottom - 2); }

void Move(Viewer& viewer, int lines, int columnBytes) {
  Viewport& view = viewer.viewport;
  view.topLine = static_cast<std::int16_t>(view.topLine + lines);
  view.columnOffset = static_cast<std::int16_t>(view.columnOffset + columnBytes);
}

void GoTo(Viewer& viewer, std::int16_t topLine) {
  viewer.viewport.topLine = topLine;
  viewer.viewport.columnOffset = 0;
}

void PlainKey(Viewer& viewer, std::uint8_t key) {
  const int page = PageStep(viewer);
  switch (key) {
    case key::kCtrlS:
      Move(viewer, 0, -2);
      break;
    case key::kCtrlD:
      Move(viewer, 0, 2);
      break;
    case key::kCtrlE:
      Move(viewer, -1, 0);
      break;
    case key::kCtrlX:
      Move(viewer, 1, 0);
      break;
    case key::kCtrlR:
      Move(viewer, -page, 0);
      break;
    case key::kCtrlC:
      Move(viewer, page, 0);
      break;
    case key::kEsc:
      viewer.quitRequested = true;
      break;
    default:
      if (key >= '1' && key <= '8') SetTabWidth(viewer, static_cast<std::int16_t>(key - '0'));
      break;
  }
}

void ExtendedKey(Viewer& viewer, std::uint8_t scan) {
  const int page = PageStep(viewer);
  switch (scan) {
    case key::kLeft:
      Move(viewer, 0, -2);
      break;
    case key::kRight:
      Move(viewer, 0, 2);
      break;
    case key::kCtrlLeft:
      Move(viewer, 0, -16);
      break;
    case key::kCtrlRight:
      Move(viewer, 0, 16);
      break;
    case key::kUp:
      Move(viewer, -1, 0);
      break;
    case key::kDown:
      Move(viewer, 1, 0);
      break;
    case key::kPgUp:
      Move(viewer, -page, 0);
      break;
    case key::kPgDn:
      Move(viewer, page, 0);
      break;
    case key::kHome:
    case key::kCtrlPgUp:
      GoTo(viewer, 0);
      break;
    case key::kEnd:
    case key::kCtrlPgDn:
      GoTo(viewer, kEndLine);
      break;
    case key::kF1:
      HelpScreen(viewer);
      break;
    case key::kF2:
      SaveConfigDialog(viewer);
      break;
    case key::kF3:
      ToggleShowControls(viewer);
      break;
    case key::kF4:
      CycleCaseStyle(viewer);
      break;
    case key::kF5:
      ColourDialog(viewer);
      break;
    case key::kShiftF5:
      StepBackground(viewer);
      break;
    case key::kAltF5:
      SwitchScheme(viewer);
      break;
    case key::kF6:
      SetTabWidth(viewer, static_cast<std::int16_t>(viewer.settings.tabWidth + 1));
      break;
    case key::kShiftF6:
      SetTabWidth(viewer, static_cast<std::int16_t>(viewer.settings.tabWidth - 1));
      break;
    case key::kF7:
      SearchDialog(viewer);
      break;
    case key::kShiftF7:
      SearchNext(viewer);
      break;
    case key::kF8:
      ToggleCharSet(viewer);
      break;
    case key::kF10:
      viewer.quitRequested = true;
      break;
    default:
      break;
  }
}

// Field k of the key bar is the function key Fk: the same command, also
// none for F9; 255 (released elsewhere) is no field. A key of the same pass
// may have moved the view without drawing it: the command's redraw must
// then draw every row, since a scroll by one would keep the other rows as
// they were, drawn with the old settings or under a box that just closed.
void KeyBarField(Viewer& viewer, std::uint8_t field) {
  if (field < 1 || field > 10) return;
  Viewport& view = viewer.viewport;
  if (view.topLine != view.drawnTopLine) view.drawnColumnOffset = kForceRedraw;
  ExtendedKey(viewer, static_cast<std::uint8_t>(key::kF1 + field - 1));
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

// One pass: the idle poll, the redraw after a move, at most one key, then
// the key bar.
void MainLoopPass(Viewer& viewer) {
  IdlePoll(viewer);
  Viewport& view = viewer.viewport;
  if (view.topLine != view.drawnTopLine || view.columnOffset != view.drawnColumnOffset) {
    if (viewer.search.highlight) view.drawnColumnOffset = kForceRedraw;
    viewer.search.highlight = 0;
    RefreshText(viewer);
    ShowPercent(viewer);
  }
  if (viewer.console.KeyPressed()) {
    viewer.idle.idleTicks = 0;
    const std::uint8_t key = viewer.console.ReadKey();
    if (key != 0)
      PlainKey(viewer, key);
    else
      ExtendedKey(viewer, viewer.console.ReadKey());
  }
  const std::uint8_t field =
      TrackButtonRow(viewer, 0, static_cast<std::int16_t>(viewer.console.window.bottom + 1), 8, 10);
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
