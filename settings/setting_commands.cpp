#include "settings/setting_commands.h"

#include "app/viewer.h"
#include "display/bars.h"
#include "display/viewport.h"

namespace spiegel {

namespace {

void RedrawKeyBarAndText(Viewer& viewer) {
  DrawKeyBar(viewer);
  RefreshText(viewer);
}

}  // namespace

void CycleCaseStyle(Viewer& viewer) {
  std::uint8_t& style = viewer.settings.caseStyle;
  style = style == 3 ? 0 : static_cast<std::uint8_t>(style + 1);
  RedrawKeyBarAndText(viewer);
}

void ToggleCharSet(Viewer& viewer) {
  viewer.settings.charSet = static_cast<std::uint8_t>(1 - viewer.settings.charSet);
  RedrawKeyBarAndText(viewer);
}

void ToggleShowControls(Viewer& viewer) {
  viewer.settings.showControls = static_cast<std::uint8_t>(1 - viewer.settings.showControls);
  RedrawKeyBarAndText(viewer);
}

void SetTabWidth(Viewer& viewer, std::int16_t width) {
  std::uint8_t& tabWidth = viewer.settings.tabWidth;
  tabWidth = static_cast<std::uint8_t>(width & 0xFF);
  if (tabWidth == 0) tabWidth = 8;
  if (tabWidth > 8) tabWidth = 1;
  RedrawKeyBarAndText(viewer);
}

void StepBackground(Viewer& viewer) {
  ColourTable& colours = viewer.colours;
  const auto background = static_cast<std::uint8_t>((colours[Identifier] + 0x10) & 0x70);
  for (std::size_t i = StringLit; i <= Symbol; ++i)
    colours[i] = static_cast<std::uint8_t>((colours[i] & 0x0F) | background);
  RefreshText(viewer);
}

void SwitchScheme(Viewer& viewer) {
  LoadScheme(viewer.colours, viewer.colours[Identifier] == SchemeA[Identifier] ? SchemeB : SchemeA);
  DrawScreen(viewer);
}

}  // namespace spiegel
