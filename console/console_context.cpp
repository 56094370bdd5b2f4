#include "console/console_context.h"

#include "console/mouse_services.h"

namespace spiegel {

// The wait loops read the pointer's position from the mouse state, so it is
// read here, whatever the hook does with it.
void ConsoleContext::IdlePoll() const {
  MouseRefresh(*this);
  idleHook();
}

}  // namespace spiegel
