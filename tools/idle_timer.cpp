#include "tools/idle_timer.h"

#include "app/viewer.h"
#include "console/mouse_services.h"

namespace spiegel {

void IdlePoll(Viewer& viewer) { MouseRefresh(viewer); }

}  // namespace spiegel
