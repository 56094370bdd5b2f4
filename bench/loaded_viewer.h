// A viewer on the scripted PC with a file loaded and its first screen drawn,
// as the benchmarks start from.
#pragma once

#include <string>

#include "app/loading_screen.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel::bench {

struct LoadedViewer {
  // `drawn` false: start-up stops before the file, for a benchmark of the
  // load.
  explicit LoadedViewer(const std::string& bytes, bool drawn = true) : viewer(pc) {
    pc.AddFile("BENCH.PAS", bytes);
    pc.SetArguments({"BENCH.PAS"});
    StartUp(viewer, drawn ? StartUpEnd::BeforeMainLoop : StartUpEnd::BeforeFile);
  }
  platform::ScriptedPc pc;
  Viewer viewer;
};

}  // namespace spiegel::bench
