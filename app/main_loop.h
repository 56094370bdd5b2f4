// The main loop: keys, key-bar clicks and a held mouse button become moves
// of the viewport or commands.
#pragma once

#include <cstdint>

namespace spiegel {

struct Viewer;

// Runs until Esc, F10 or the tenth key-bar field ends it.
void MainLoop(Viewer& viewer);

}  // namespace spiegel
