// The one-key commands that change how the source is shown.
#pragma once

#include <cstdint>

namespace spiegel {

struct SettingsContext;

void CycleCaseStyle(const SettingsContext& context);
void ToggleCharSet(const SettingsContext& context);
void ToggleShowControls(const SettingsContext& context);
// The gutter of line numbers on or off; the view keeps its top line and,
// as far as the text's narrower or wider columns let it, its columns.
void ToggleLineNumbers(const SettingsContext& context);
// The low byte of the request is the new width; 0 wraps to 8, above 8 to 1.
void SetTabWidth(const SettingsContext& context, std::int16_t width);
// The next background colour for the ten syntax colours.
void StepBackground(const SettingsContext& context);
// The other built-in colour scheme.
void SwitchScheme(const SettingsContext& context);

}  // namespace spiegel
