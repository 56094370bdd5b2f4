#include "settings/config_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/boxes.h"
#include "console/mouse_services.h"
#include "display/viewport.h"
#include "platform/cp437.h"
#include "platform/file_name.h"
#include "platform/key_codes.h"
#include "settings/colour_schemes.h"
#include "settings/settings_context.h"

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
constexpr auto kStartScreenProbe = static_cast<std::size_t>(platform::CellOffset(0, 1) + 1);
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

template <typename Setting>
constexpr std::uint8_t Byte(Setting value) {
  return static_cast<std::uint8_t>(value);
}

// A short file fills the fields in file order as far as it reaches; every
// field beyond its end keeps its value.
void TakeFields(std::span<const std::uint8_t> bytes, ViewSettings& settings, ColourTable& colours) {
  const auto has = [&](std::size_t offset) { return offset < bytes.size(); };
  if (has(kCaseStyleAt)) settings.caseStyle = static_cast<CaseStyle>(bytes[kCaseStyleAt]);
  for (std::size_t i = 0; i < kColourCount && has(kColoursAt + i); ++i) colours[i] = bytes[kColoursAt + i];
  if (has(kCharSetAt)) settings.charSet = static_cast<CharSet>(bytes[kCharSetAt]);
  if (has(kTabWidthAt)) settings.tabWidth = bytes[kTabWidthAt];
  if (has(kShowControlsAt)) settings.showControls = static_cast<Controls>(bytes[kShowControlsAt]);
}

// Settings out of range go back to their initial values; the colours are
// taken as they are, blink bits and all.
void RepairSettings(ViewSettings& settings) {
  if (Byte(settings.caseStyle) > Byte(CaseStyle::AsWritten)) settings.caseStyle = CaseStyle::Upper;
  if (Byte(settings.charSet) > Byte(CharSet::Utf8)) settings.charSet = CharSet::Ascii;
  if (Byte(settings.showControls) > Byte(Controls::Shown)) settings.showControls = Controls::Hidden;
  if (settings.tabWidth == 0 || settings.tabWidth > 8) settings.tabWidth = 8;
}

ConfigBytes MakeConfigBytes(const ViewSettings& settings, const ColourTable& colours) {
  ConfigBytes bytes{};
  bytes[kCaseStyleAt] = Byte(settings.caseStyle);
  std::copy(colours.entries.begin(), colours.entries.end(), bytes.begin() + kColoursAt);
  bytes[kCharSetAt] = Byte(settings.charSet);
  bytes[kTabWidthAt] = settings.tabWidth;
  bytes[kShowControlsAt] = Byte(settings.showControls);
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
Decision DecideOnePass(const ConsoleContext& io, std::int16_t okColumn, std::int16_t okRow) {
  io.IdlePoll();
  const ButtonEvents release = MouseReleases(io);
  if (release.count != 0)
    return InWindow(io.console.window, release.column, release.row) ? Decision::Pending : Decision::Cancel;
  if (TrackButtonRow(io, okColumn, okRow, kOkWidth, 1) == 1) return Decision::Accept;
  TextConsole& console = io.console;
  if (!console.KeyPressed()) return Decision::Pending;
  const std::uint8_t key = console.ReadKey();
  if (key == key::kEnter || key == key::kBlank) return Decision::Accept;
  if (key == key::kEsc) return Decision::Cancel;
  if (key == 0) console.ReadKey();  // the scan code of an extended key
  return Decision::Pending;
}

struct ConfigPlace {
  std::string directory;  // ends with its separator; "" is the current one
  std::string name;       // the file's own name
};

// Beside the executable: its directory, unchanged, and its base name
// without its last extension, upper-cased, with ".CFG".
ConfigPlace BesideExecutable(platform::Pc& pc) {
  const std::string path = pc.ExecutablePath();
  if (path.empty()) return {"", "CFG"};
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  std::string_view name = std::string_view(path).substr(nameStart);
  if (name.empty()) return {path, "CFG"};
  // A leading dot marks a hidden file, not an extension.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  // Only the name is upper-cased, and only its letters: the directory must
  // stay as the file system spells it, and a UTF-8 name must stay UTF-8.
  return {path.substr(0, nameStart), platform::UpperCaseFileName(name) + ".CFG"};
}

// The user's configuration directory for this program, with its final
// separator; empty when there is none. A relative XDG_CONFIG_HOME does not
// count, as the rule for it says.
std::string UserDirectory(platform::Pc& pc) {
  const auto absolute = [](const std::optional<std::string>& value) { return value && value->starts_with('/'); };
  const std::optional<std::string> base = pc.Environment("XDG_CONFIG_HOME");
  if (absolute(base)) return *base + "/spiegel/";
  const std::optional<std::string> home = pc.Environment("HOME");
  if (absolute(home)) return *home + "/.config/spiegel/";
  return {};
}

// Where the user's file goes when the executable's directory cannot take it
// (an installed copy); none while that directory can be written.
std::optional<std::string> UserConfigFile(platform::Pc& pc, const ConfigPlace& beside) {
  if (pc.DirectoryWritable(beside.directory)) return std::nullopt;
  const std::string directory = UserDirectory(pc);
  if (directory.empty()) return std::nullopt;
  return directory + beside.name;
}

// Creates the directories of the path that are missing, each in turn.
void MakeDirectoriesFor(platform::Pc& pc, const std::string& file) {
  for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
    pc.MakeDirectory(file.substr(0, slash));
}

// Writes the file where ConfigFileName says; the user's directory is made
// first where it is missing.
bool SaveConfigFile(platform::Pc& pc, const std::string& name, std::span<const std::uint8_t> bytes) {
  const ConfigPlace beside = BesideExecutable(pc);
  if (name != beside.directory + beside.name) MakeDirectoriesFor(pc, name);
  return WriteConfigFile(pc, name, bytes);
}

}  // namespace

std::string ConfigFileName(platform::Pc& pc) {
  const ConfigPlace beside = BesideExecutable(pc);
  return UserConfigFile(pc, beside).value_or(beside.directory + beside.name);
}

void LoadConfig(platform::Pc& pc, ViewSettings& settings, ColourTable& colours) {
  // The file F2 writes, where it exists: the user's once the executable's
  // directory cannot be written; else, or before the first save, the one
  // beside the executable (which an installer may have put there).
  const ConfigPlace beside = BesideExecutable(pc);
  std::optional<platform::FileHandle> handle;
  if (const std::optional<std::string> user = UserConfigFile(pc, beside)) handle = pc.Open(*user, 0);
  if (!handle) handle = pc.Open(beside.directory + beside.name, 0);
  if (!handle) {
    if (pc.VideoMemory()[kStartScreenProbe] == kBrightWhiteOnBlue) LoadScheme(colours, kSchemeB);
    return;
  }
  ConfigBytes bytes{};
  const std::size_t count = ReadUpTo(pc, *handle, bytes);
  pc.Close(*handle);
  TakeFields(std::span(bytes).first(count), settings, colours);
  RepairSettings(settings);
}

void SaveConfigDialog(const SettingsContext& context) {
  const ConsoleContext& io = context.display.io;
  TextConsole& console = io.console;
  const std::string name = ConfigFileName(io.pc);
  // A name too long for the screen is shortened in the box only.
  const std::string shown = FitText(platform::ShownFileName(name), kWidestBox - kBoxMargin);
  const auto w = static_cast<std::int16_t>(std::max(shown.size(), kShortestNameRoom) + kBoxMargin);

  console.attribute = context.colours[ColourRole::BoxText];
  OpenBox(io, w, kBoxHeight);
  CentreLine(io, " Konfiguration sichern ");
  console.WriteLineEnd();
  CentreLine(io, shown);
  console.WriteLineEnd();

  const auto okColumn = static_cast<std::int16_t>(w / 2 - 3);
  const auto okRow = static_cast<std::int16_t>(console.CursorRow());
  console.attribute = context.colours[ColourRole::InputText];
  {
    const PointerHidden hidden(io);
    console.SetCursor(okColumn, okRow);
    console.Write("   OK   ");
  }

  Decision decision = Decision::Pending;
  while (decision == Decision::Pending) decision = DecideOnePass(io, okColumn, okRow);

  if (decision == Decision::Accept) {
    RestoreWindow(io);
    const ConfigBytes bytes = MakeConfigBytes(context.settings, context.colours);
    if (!SaveConfigFile(io.pc, name, bytes))
      ShowError(io, "Kann Datei nicht schreiben:", platform::ShownFileName(name));
  }
  RestoreWindow(io);
  RefreshText(context.display);
}

}  // namespace spiegel
