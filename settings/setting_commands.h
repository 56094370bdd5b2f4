// The one-key commands that change how the source is shown.
#pragma once

#include <cstdint>

namespace spiegel {

struct Viewer;

void CycleCaseStyle(Viewer& viewer);
void ToggleCharSet(Viewer& viewer);
void ToggleShowControls(Viewer& viewer);
// The low byte of the request is the new width; 0 wraps to 8, above 8 to 1.
void SetTabWidth(Viewer& viewer, std::int16_t width);
// The next background colour for the ten syntax colours.
void StepBackground(Viewer& viewer);
// The other built-in colour scheme.
void SwitchScheme(Viewer& viewer);

}  // namespace spiegel
