// A viewer on the scripted PC with a file loaded and its first screen drawn,
// as the benchmarks start from.
#pragma once

#include <string>

#include "app/viewer.h"
#include "display/bars.h"
#include "document/file_loader.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel::bench {

struct LoadedViewer {
  // `drawn` false: the file is only added, for a benchmark of the load.
  explicit LoadedViewer(const std::string& bytes, bool drawn = true) : viewer(pc) {
    pc.AddFile("BENCH.PAS", bytes);
    viewer.console.Init();
    viewer.startWindow = viewer.console.window;
    viewer.document.fileName = "BENCH.PAS";
    viewer.document.displayName = "BENCH.PAS";
    viewer.lines.Create(256, 256);
    if (!drawn) return;
    LoadFile(viewer);
    DrawScreen(viewer);
  }
  platform::ScriptedPc pc;
  Viewer viewer;
};

}  // namespace spiegel::bench
