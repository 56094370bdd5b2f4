// Arbitrary bytes as the viewed file: loaded, then every page drawn and a
// search run, on the scripted PC. Any crash, sanitizer report or hang is a
// fault; a limit message is answered by a queued key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/viewer.h"
#include "display/bars.h"
#include "display/viewport.h"
#include "document/file_loader.h"
#include "platform/scripted/scripted_pc.h"
#include "tools/search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace spiegel;
  platform::ScriptedPc pc;
  pc.AddFile("F", std::string(reinterpret_cast<const char*>(data), size));
  pc.Key(' ');
  pc.Key(' ');
  Viewer viewer(pc);
  viewer.console.Init();
  viewer.startWindow = viewer.console.window;
  viewer.document.fileName = "F";
  viewer.document.displayName = "F";
  viewer.lines.Create(256, 256);
  try {
    LoadFile(viewer);
    viewer.settings.showControls = size % 2;
    viewer.settings.charSet = (size / 2) % 2;
    viewer.settings.tabWidth = static_cast<std::uint8_t>(1 + size % 8);
    DrawScreen(viewer);
    for (int top = 0; top < viewer.lines.Count(); top += 22) {
      viewer.viewport.topLine = static_cast<std::int16_t>(top);
      viewer.viewport.columnOffset = static_cast<std::int16_t>(top % 100);
      RefreshText(viewer);
      ShowPercent(viewer);
    }
    if (size > 2) {
      viewer.viewport.topLine = -1;
      viewer.search.searchText.assign(reinterpret_cast<const char*>(data), 2);
      pc.Key(' ');
      SearchNext(viewer);
    }
  } catch (const platform::ScriptStalled&) {
    // A message box waited for more keys than were queued: not a fault.
  }
  return 0;
}
