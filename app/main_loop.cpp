#include "app/main_loop.h"

#include "app/viewer.h"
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
    case 0x13:  // Ctrl-S
      Move(viewer, 0, -2);
      break;
    case 0x04:  // Ctrl-D
      Move(viewer, 0, 2);
      break;
    case 0x05:  // Ctrl-E
      Move(viewer, -1, 0);
      break;
    case 0x18:  // Ctrl-X
      Move(viewer, 1, 0);
      break;
    case 0x12:  // Ctrl-R
      Move(viewer, -page, 0);
      break;
    case 0x03:  // Ctrl-C
      Move(viewer, page, 0);
      break;
    case 0x1B:  // Esc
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
    case 0x4B:  // Left
      Move(viewer, 0, -2);
      break;
    case 0x4D:  // Right
      Move(viewer, 0, 2);
      break;
    case 0x73:  // Ctrl-Left
      Move(viewer, 0, -16);
      break;
    case 0x74:  // Ctrl-Right
      Move(viewer, 0, 16);
      break;
    case 0x48:  // Up
      Move(viewer, -1, 0);
      break;
    case 0x50:  // Down
      Move(viewer, 1, 0);
      break;
    case 0x49:  // PgUp
      Move(viewer, -page, 0);
      break;
    case 0x51:  // PgDn
      Move(viewer, page, 0);
      break;
    case 0x47:  // Home
    case 0x84:  // Ctrl-PgUp
      GoTo(viewer, 0);
      break;
    case 0x4F:  // End
    case 0x76:  // Ctrl-PgDn
      GoTo(viewer, kEndLine);
      break;
    case 0x3B:  // F1
      HelpScreen(viewer);
      break;
    case 0x3C:  // F2
      SaveConfigDialog(viewer);
      break;
    case 0x3D:  // F3
      ToggleShowControls(viewer);
      break;
    case 0x3E:  // F4
      CycleCaseStyle(viewer);
      break;
    case 0x3F:  // F5
      ColourDialog(viewer);
      break;
    case 0x58:  // Shift-F5
      StepBackground(viewer);
      break;
    case 0x6C:  // Alt-F5
      SwitchScheme(viewer);
      break;
    case 0x40:  // F6
      SetTabWidth(viewer, static_cast<std::int16_t>(viewer.settings.tabWidth + 1));
      break;
    case 0x59:  // Shift-F6
      SetTabWidth(viewer, static_cast<std::int16_t>(viewer.settings.tabWidth - 1));
      break;
    case 0x41:  // F7
      SearchDialog(viewer);
      break;
    case 0x5A:  // Shift-F7
      SearchNext(viewer);
      break;
    case 0x42:  // F8
      ToggleCharSet(viewer);
      break;
    case 0x44:  // F10
      viewer.quitRequested = true;
      break;
    default:
      break;
  }
}

void KeyBarField(Viewer& viewer, std::uint8_t field) {
  switch (field) {
    case 1:
      HelpScreen(viewer);
      break;
    case 2:
      SaveConfigDialog(viewer);
      break;
    case 3:
      ToggleShowControls(viewer);
      break;
    case 4:
      CycleCaseStyle(viewer);
      break;
    case 5:
      ColourDialog(viewer);
      break;
    case 6:
      SetTabWidth(viewer, static_cast<std::int16_t>(viewer.settings.tabWidth + 1));
      break;
    case 7:
      SearchDialog(viewer);
      break;
    case 8:
      ToggleCharSet(viewer);
      break;
    case 10:
      viewer.quitRequested = true;
      break;
    default:  // 9 has no command, 255 was released elsewhere
      break;
  }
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

}  // namespace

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

void MainLoop(Viewer& viewer) {
  viewer.quitRequested = false;
  while (!viewer.quitRequested) MainLoopPass(viewer);
}

}  // namespace spiegel
