// A viewer on the scripted PC with a file loaded and its first screen drawn,
// as the benchmarks start from.
#pragma once

#include <string>
#include <vector>

#include "app/loading_screen.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel::bench {

struct LoadedViewer {
  // `drawn` false: start-up stops before the file, for a benchmark of the
  // load.
  // `options` come before the file's name on the command line.
  explicit LoadedViewer(const std::string& bytes, bool drawn = true, std::vector<std::string> options = {})
      : viewer(pc) {
    pc.AddFile("BENCH.PAS", bytes);
    options.push_back("BENCH.PAS");
    pc.SetArguments(options);
    StartUp(viewer, drawn ? StartUpEnd::BeforeMainLoop : StartUpEnd::BeforeFile);
  }
  platform::ScriptedPc pc;
  Viewer viewer;
};

}  // namespace spiegel::bench
