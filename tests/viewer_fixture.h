// A fresh viewer on a fresh scripted PC, brought to the state the start-up
// leaves before the file is loaded: console ready, window saved, mouse found.
#pragma once

#include <gtest/gtest.h>

#include "app/viewer.h"
#include "console/mouse_services.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel::testing {

struct ViewerOnPc {
  explicit ViewerOnPc(int rows = 25, bool withMouse = true) : pc(rows), viewer(pc) {
    if (!withMouse) pc.RemoveMouseVector();
    viewer.console.Init();
    viewer.startWindow = viewer.console.window;
    MouseDetect(viewer);
    pc.ClearMouseCalls();
  }
  platform::ScriptedPc pc;
  Viewer viewer;
};

}  // namespace spiegel::testing
