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
    DetectVga(viewer);
    MouseDetect(viewer);
    pc.ClearMouseCalls();
  }
  platform::ScriptedPc pc;
  Viewer viewer;
};

}  // namespace spiegel::testing

#include "display/bars.h"
#include "document/file_loader.h"

namespace spiegel::testing {

// A viewer showing a file, as the start-up leaves it before the main loop.
struct ViewerWithFile : ViewerOnPc {
  explicit ViewerWithFile(const std::string& bytes, int rows = 25, bool withMouse = true)
      : ViewerOnPc(rows, withMouse) {
    pc.AddFile("TEST.PAS", bytes);
    viewer.document.fileName = "TEST.PAS";
    viewer.document.displayName = "TEST.PAS";
    viewer.lines.Create(256, 256);
    LoadFile(viewer);
    DrawScreen(viewer);
    viewer.idle.lastTick = pc.TickCountLow();
    viewer.viewport = Viewport{};
  }
};

// "line 0\r\nline 1\r\n..." with the given number of lines.
inline std::string NumberedLines(int count, const std::string& end = "\r\n") {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "line " + std::to_string(i) + end;
  return bytes;
}

}  // namespace spiegel::testing
