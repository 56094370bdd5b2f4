#include "settings/config_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/viewer.h"
#include "console/boxes.h"
#include "console/key_codes.h"
#include "console/mouse_services.h"
#include "display/viewport.h"
#include "tools/idle_timer.h"
#include "tools/search.h"

namespace spiegel {

namespace {

using ConfigBytes = std::array<std::uint8_t, kConfigFileSize>;

// Where each field lies in the file.
constexpr std::size_t kCaseStyleAt = 0;
constexpr std::size_t kColoursAt = 1;
constexpr std::size_t kCharSetAt = kColoursAt + kColourCount;
constexpr std::size_t kTabWidthAt = kCharSetAt + 1;
constexpr std::size_t kShowControlsAt = kTabWidthAt + 1;
static_assert(kShowControlsAt + 1 == kConfigFileSize);

// The attribute byte of row 1, column 0 of the screen found at start.
constexpr std::size_t kStartScreenProbe = 0x00A1;
constexpr std::uint8_t kBrightWhiteOnBlue = 0x1F;

// A shorter file name gets the box of a name this long.
constexpr std::size_t kShortestNameRoom = 30;
constexpr std::size_t kBoxMargin = 14;
constexpr std::int16_t kBoxHeight = 8;
constexpr std::int16_t kOkWidth = 8;

// Reads until the buffer is full, the file ends or a read fails; returns
// how many bytes arrived.
std::size_t ReadUpTo(platform::Pc& pc, platform::FileHandle handle, std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const std::optional<std::size_t> count = pc.Read(handle, buffer.subspan(filled));
    if (!count || *count == 0) break;
    filled += std::min(*count, buffer.size() - filled);
  }
  return filled;
}

// A short file fills the fields in file order as far as it reaches; every
// field beyond its end keeps its value.
void TakeFields(std::span<const std::uint8_t> bytes, ViewSettings& settings, ColourTable& colours) {
  const auto has = [&](std::size_t offset) { return offset < bytes.size(); };
  if (has(kCaseStyleAt)) settings.caseStyle = bytes[kCaseStyleAt];
  for (std::size_t i = 0; i < kColourCount && has(kColoursAt + i); ++i) colours[i] = bytes[kColoursAt + i];
  if (has(kCharSetAt)) settings.charSet = bytes[kCharSetAt];
  if (has(kTabWidthAt)) settings.tabWidth = bytes[kTabWidthAt];
  if (has(kShowControlsAt)) settings.showControls = bytes[kShowControlsAt];
}

// Settings out of range go back to their initial values; the colours are
// taken as they are, blink bits and all.
void RepairSettings(ViewSettings& settings) {
  if (settings.caseStyle > 3) settings.caseStyle = 0;
  if (settings.charSet > 1) settings.charSet = 0;
  if (settings.showControls > 1) settings.showControls = 0;
  if (settings.tabWidth == 0 || settings.tabWidth > 8) settings.tabWidth = 8;
}

ConfigBytes MakeConfigBytes(const ViewSettings& settings, const ColourTable& colours) {
  ConfigBytes bytes{};
  bytes[kCaseStyleAt] = settings.caseStyle;
  std::copy(colours.entries.begin(), colours.entries.end(), bytes.begin() + kColoursAt);
  bytes[kCharSetAt] = settings.charSet;
  bytes[kTabWidthAt] = settings.tabWidth;
  bytes[kShowControlsAt] = settings.showControls;
  return bytes;
}

// Replaces the file as a whole: until the commit the old file stays as it
// was, so a failure at any step loses nothing.
bool WriteConfigFile(platform::Pc& pc, const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::optional<platform::FileHandle> handle = pc.CreateReplacement(name);
  if (!handle) return false;
  while (!bytes.empty()) {
    const std::optional<std::size_t> written = pc.Write(*handle, bytes);
    if (!written || *written == 0 || *written > bytes.size()) {
      pc.AbandonReplacement(*handle);
      return false;
    }
    bytes = bytes.subspan(*written);
  }
  return pc.CommitReplacement(*handle);
}

enum class Decision { Pending, Accept, Cancel };

// One pass of the save box's wait loop.
Decision DecideOnePass(Viewer& viewer, std::int16_t okColumn, std::int16_t okRow) {
  IdlePoll(viewer);
  const ButtonEvents release = MouseReleases(viewer);
  if (release.count != 0)
    return InWindow(viewer.console.window, release.column, release.row) ? Decision::Pending : Decision::Cancel;
  if (TrackButtonRow(viewer, okColumn, okRow, kOkWidth, 1) == 1) return Decision::Accept;
  TextConsole& console = viewer.console;
  if (!console.KeyPressed()) return Decision::Pending;
  const std::uint8_t key = console.ReadKey();
  if (key == key::kEnter || key == key::kBlank) return Decision::Accept;
  if (key == key::kEsc) return Decision::Cancel;
  if (key == 0) console.ReadKey();  // the scan code of an extended key
  return Decision::Pending;
}

}  // namespace

std::string ConfigFileName(Viewer& viewer) {
  const std::string path = viewer.pc.ExecutablePath();
  if (path.empty()) return "CFG";
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  const std::string directory = path.substr(0, nameStart);
  std::string_view name = std::string_view(path).substr(nameStart);
  if (name.empty()) return directory + "CFG";
  // A leading dot marks a hidden file, not an extension.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  // Only the name is upper-cased: the directory must stay as the file
  // system spells it.
  return directory + UpperCase437(name) + ".CFG";
}

void LoadConfig(Viewer& viewer) {
  platform::Pc& pc = viewer.pc;
  const std::optional<platform::FileHandle> handle = pc.Open(ConfigFileName(viewer), 0);
  if (!handle) {
    if (pc.VideoMemory()[kStartScreenProbe] == kBrightWhiteOnBlue) LoadScheme(viewer.colours, SchemeB);
    return;
  }
  ConfigBytes bytes{};
  const std::size_t count = ReadUpTo(pc, *handle, bytes);
  pc.Close(*handle);
  TakeFields(std::span(bytes).first(count), viewer.settings, viewer.colours);
  RepairSettings(viewer.settings);
}

void SaveConfigDialog(Viewer& viewer) {
  TextConsole& console = viewer.console;
  const std::string name = ConfigFileName(viewer);
  // A name too long for the screen is shortened in the box only.
  const std::string shown = FitText(name, kWidestBox - kBoxMargin);
  const auto w = static_cast<std::int16_t>(std::max(shown.size(), kShortestNameRoom) + kBoxMargin);

  console.attribute = viewer.colours[BoxText];
  OpenBox(viewer, w, kBoxHeight);
  CentreLine(viewer, " Konfiguration sichern ");
  console.WriteLineEnd();
  CentreLine(viewer, shown);
  console.WriteLineEnd();

  const auto okColumn = static_cast<std::int16_t>(w / 2 - 3);
  const auto okRow = static_cast<std::int16_t>(console.CursorRow());
  console.attribute = viewer.colours[InputText];
  MouseHide(viewer);
  console.SetCursor(okColumn, okRow);
  console.Write("   OK   ");
  MouseShow(viewer);

  Decision decision = Decision::Pending;
  while (decision == Decision::Pending) decision = DecideOnePass(viewer, okColumn, okRow);

  if (decision == Decision::Accept) {
    RestoreWindow(viewer);
    const ConfigBytes bytes = MakeConfigBytes(viewer.settings, viewer.colours);
    if (!WriteConfigFile(viewer.pc, name, bytes)) ShowError(viewer, "Kann Datei nicht schreiben:", name);
  }
  RestoreWindow(viewer);
  RefreshText(viewer);
}

}  // namespace spiegel
