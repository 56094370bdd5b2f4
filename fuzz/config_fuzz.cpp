// Arbitrary bytes as the configuration file, beside executables of several
// path shapes: whatever loads, the settings end up in their ranges and only
// the first 24 bytes count; saving what loaded writes 24 bytes that load
// back to the same settings and colours.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/startup.h"
#include "app/viewer.h"
#include "platform/scripted/scripted_pc.h"
#include "settings/config_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::array<std::string_view, 5> kExecutables = {"/opt/bin/spiegel", "C:\\TOOLS\\SPIEGEL.EXE",
                                                          "/home/u/.spiegel", "", "/usr/lib/spiegel.d/spiegel.bin"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace spiegel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string executable(kExecutables[size % kExecutables.size()]);
  platform::ScriptedPc pc;
  pc.SetExecutablePath(executable);
  pc.SetArguments({"F"});
  Viewer viewer(pc);
  const std::string name = ConfigFileName(viewer.pc);
  pc.AddFile(name, bytes);
  StartUp(viewer, StartUpEnd::BeforeFile);
  const ViewSettings& s = viewer.settings;
  Check(s.caseStyle <= CaseStyle::AsWritten && s.charSet <= CharSet::Utf8 && s.showControls <= Controls::Shown &&
        s.tabWidth >= 1 && s.tabWidth <= 8);
  for (std::size_t i = 0; i < kColourCount && i + 1 < size; ++i)
    Check(viewer.colours[i] == static_cast<std::uint8_t>(bytes[i + 1]));
  Check(pc.OpenHandles() == 0);

  pc.Key(0x0D);
  try {
    SaveConfigDialog(viewer.setup);
  } catch (const platform::ScriptStalled&) {
    std::abort();  // the box must take the Enter it was given
  }
  const std::string saved = pc.FileBytes(name).value_or("");
  Check(saved.size() == kConfigFileSize && pc.OpenHandles() == 0);

  platform::ScriptedPc next;
  next.SetExecutablePath(executable);
  next.AddFile(name, saved);
  Viewer again(next);
  LoadConfig(again.pc, again.settings, again.colours);
  Check(again.colours == viewer.colours);
  Check(again.settings.caseStyle == s.caseStyle && again.settings.charSet == s.charSet &&
        again.settings.showControls == s.showControls && again.settings.tabWidth == s.tabWidth);
  return 0;
}
