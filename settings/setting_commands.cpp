/*
 * Each command changes the settings or colours in place through the context's references, then
 * redraws. Where the change can alter what the lexer sees, the start states are invalidated before
 * the redraw. Switching schemes redraws through DrawScreen, since interface colours change too.
 */
#include "settings/setting_commands.h"

#include "display/bars.h"
#include "display/display_context.h"
#include "display/start_states.h"
#include "display/viewport.h"
#include "settings/colour_schemes.h"
#include "settings/settings_context.h"

namespace spiegel {

namespace {

void RedrawKeyBarAndText(const SettingsContext& context) {
  DrawKeyBar(context.display);
  RefreshText(context.display);
}

}  // namespace

// The order is that of the enum's values, Upper, Lower, Capitalised, AsWritten; the wrap tests for
// AsWritten because it is the last.
void CycleCaseStyle(const SettingsContext& context) {
  CaseStyle& style = context.settings.caseStyle;
  style =
      style == CaseStyle::AsWritten ? CaseStyle::Upper : static_cast<CaseStyle>(static_cast<std::uint8_t>(style) + 1);
  RedrawKeyBarAndText(context);
}

void ToggleCharSet(const SettingsContext& context) {
  CharSet& charSet = context.settings.charSet;
  charSet = charSet == CharSet::Ascii ? CharSet::Ansi : charSet == CharSet::Ansi ? CharSet::Utf8 : CharSet::Ascii;
  // The lexer sees the text in the set shown: a UTF-8 line is shorter, so
  // more of it may lie before the last cell.
  context.display.startStates.Invalidate(0);
  RedrawKeyBarAndText(context);
}

void ToggleShowControls(const SettingsContext& context) {
  Controls& controls = context.settings.showControls;
  controls = controls == Controls::Hidden ? Controls::Shown : Controls::Hidden;
  RedrawKeyBarAndText(context);
}

void ToggleLineNumbers(const SettingsContext& context) {
  LineNumbers& numbers = context.settings.lineNumbers;
  numbers = numbers == LineNumbers::Hidden ? LineNumbers::Shown : LineNumbers::Hidden;
  RefreshText(context.display);
}

void SetTabWidth(const SettingsContext& context, std::int16_t width) {
  std::uint8_t& tabWidth = context.settings.tabWidth;
  // Only the low byte counts: 256 becomes 0 and so 8, while -1 becomes 255 and so 1.
  tabWidth = static_cast<std::uint8_t>(width & 0xFF);
  if (tabWidth == 0) tabWidth = 8;
  if (tabWidth > 8) tabWidth = 1;
  // How many characters fit the line's cells, and so are lexed, depends on
  // the tabs' width.
  context.display.startStates.Invalidate(0);
  RedrawKeyBarAndText(context);
}

void StepBackground(const SettingsContext& context) {
  ColourTable& colours = context.colours;
  // The Identifier's background is stepped for all ten; the mask drops foreground and blink: 0x1B
  // gives 0x20, 0x7B wraps to 0x00.
  const auto background = static_cast<std::uint8_t>((colours[ColourRole::Identifier] + 0x10) & 0x70);
  for (std::size_t i = IndexOf(ColourRole::StringLit); i <= IndexOf(ColourRole::Symbol); ++i)
    colours[i] = static_cast<std::uint8_t>((colours[i] & 0x0F) | background);
  RefreshText(context.display);
}

void SwitchScheme(const SettingsContext& context) {
  ColourTable& colours = context.colours;
  // The Identifier byte alone decides: 0x1B is scheme A, and any other value, such as 0x2B after a
  // background step, leads to A.
  const bool onA = colours[ColourRole::Identifier] == kSchemeA[ColourRole::Identifier];
  LoadScheme(colours, onA ? kSchemeB : kSchemeA);
  DrawScreen(context.display);
}

}  // namespace spiegel
