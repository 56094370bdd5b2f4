// Arbitrary bytes as the configuration file: whatever loads, the settings
// end up in their ranges and only the first 24 bytes count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/viewer.h"
#include "platform/scripted/scripted_pc.h"
#include "settings/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace spiegel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  platform::ScriptedPc pc;
  pc.SetExecutablePath("/opt/bin/spiegel");
  Viewer viewer(pc);
  pc.AddFile(ConfigFileName(viewer), bytes);
  viewer.console.Init();
  LoadConfig(viewer);
  const ViewSettings& s = viewer.settings;
  if (s.caseStyle > 3 || s.charSet > 1 || s.showControls > 1 || s.tabWidth < 1 || s.tabWidth > 8) std::abort();
  for (std::size_t i = 0; i < kColourCount && i + 1 < size; ++i)
    if (viewer.colours[i] != static_cast<std::uint8_t>(bytes[i + 1])) std::abort();
  return 0;
}
