#include "app/startup.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>
#include <utility>

#include "app/hand_off.h"
#include "app/line_argument.h"
#include "app/loading_screen.h"
#include "app/main_loop.h"
#include "app/options.h"
#include "app/viewer.h"
#include "console/mouse_services.h"
#include "display/bars.h"
#include "display/viewport.h"
#include "platform/file_name.h"
#include "settings/colour_schemes.h"
#include "settings/config_file.h"
#include "tools/go_to_line.h"

namespace spiegel {

namespace {

// A hand-off block's name is taken up to this length; a name given as an
// argument is taken whole, so that the file opened is the file named.
constexpr std::size_t kMaxHandOffName = 255;
constexpr std::size_t kMaxDisplayName = 20;

// Reads the hand-off block at segment:offset. Offsets wrap within the
// segment as in real mode, and no more than 64 KiB are ever looked at, so
// a block without its NUL bytes cannot keep the reader going.
class HandOffBlockReader {
 public:
  HandOffBlockReader(platform::Pc& pc, std::uint16_t segment, std::uint16_t offset)
      : pc_(pc), segment_(segment), offset_(offset) {}

  bool Exhausted() const { return budget_ <= 0; }
  std::uint8_t Next() {
    --budget_;
    return pc_.ReadRealMemory(segment_, offset_++);
  }
  // The NUL-ended string from here, at most `limit` characters; the reader
  // then stands just past the last character taken.
  std::string String(std::size_t limit) {
    std::string text;
    while (text.size() < limit && !Exhausted()) {
      const std::uint8_t byte = pc_.ReadRealMemory(segment_, offset_);
      if (byte == 0) break;
      text += static_cast<char>(byte);
      ++offset_;
      --budget_;
    }
    return text;
  }
  // Moves past the next NUL byte.
  void SkipString() {
    while (!Exhausted() && Next() != 0) {
    }
  }

 private:
  platform::Pc& pc_;
  std::uint16_t segment_;
  std::uint16_t offset_;
  long budget_ = 0x10000;
};

CommandLine ReadHandOffBlock(platform::Pc& pc, std::int32_t address) {
  const auto value = static_cast<std::uint32_t>(address);
  HandOffBlockReader block(pc, static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value & 0xFFFF));
  block.Next();  // the first byte is not read by the viewer
  CommandLine result;
  result.handOff = true;
  result.fileName = block.String(kMaxHandOffName);
  for (int i = 0; i < 3; ++i) block.SkipString();
  const std::string marker = block.Exhausted() ? std::string() : block.String(255);
  result.hostMode = !block.Exhausted() && marker == kHandOffMarker ? 1 : 0;
  return result;
}

}  // namespace

std::int32_t ParseMemValue(std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size() && rest[i] == ' ') ++i;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
  const bool hex = i < rest.size() && rest[i] == '$';
  if (hex) ++i;
  std::uint64_t magnitude = 0;
  const char* const end = rest.data() + rest.size();
  const auto [stop, error] = std::from_chars(rest.data() + i, end, magnitude, hex ? 16 : 10);
  if (error != std::errc{} || stop != end || magnitude > 0xFFFFFFFFull) return 0;
  if (hex) {
    // Hexadecimal digits give the 32 bits themselves.
    const auto bits = static_cast<std::uint32_t>(negative ? 0u - magnitude : magnitude);
    return static_cast<std::int32_t>(bits);
  }
  const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return 0;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                  : static_cast<std::int32_t>(magnitude);
}

namespace {

FileArgument ReadFileArgument(platform::Pc& pc, const std::string& argument) {
  FileArgument file;
  file.fileName = argument;
  file.standardInput = argument == "-";
  if (file.standardInput) return file;
  NamedFile named = SplitLineFromName(pc, argument);
  if (named.position) {
    file.fileName = std::move(named.fileName);
    file.position = named.position;
    file.givenName = argument;
  }
  return file;
}

}  // namespace

CommandLine ReadCommandLine(platform::Pc& pc, const std::vector<std::string>& args) {
  const std::string& first = args.at(0);
  if (first.compare(0, 4, "/MEM") == 0) return ReadHandOffBlock(pc, ParseMemValue(std::string_view(first).substr(4)));
  CommandLine result;
  result.fileName = first;
  result.hostMode = args.size() >= 4 && args[2] == kHandOffToken && args[1] == kHandOffWord ? 1 : 0;
  result.handOff = result.hostMode == 1;
  result.standardInput = first == "-";
  if (result.handOff) return result;
  FileArgument named = ReadFileArgument(pc, first);
  result.fileName = std::move(named.fileName);
  result.givenName = std::move(named.givenName);
  result.position = named.position;
  result.standardInput = named.standardInput;
  result.laterFiles.reserve(args.size() - 1);
  for (std::size_t i = 1; i < args.size(); ++i) result.laterFiles.push_back(ReadFileArgument(pc, args[i]));
  return result;
}

std::string MakeDisplayName(std::string_view fileName) {
  // Shortened by characters on the screen, not by bytes of the name.
  const std::string shown = platform::ShownFileName(fileName);
  if (shown.size() <= kMaxDisplayName) return shown;
  return shown.substr(0, 2) + "..." + shown.substr(shown.size() - 15);
}

namespace {

// A host's three-argument form names its file first, whatever the name
// looks like: a host sends no options.
bool HostArguments(const std::vector<std::string>& args) {
  return args.size() >= 4 && args[2] == kHandOffToken && args[1] == kHandOffWord;
}

// A wrong option ends the program with one line naming it; `where` says
// where it stood when not on the command line.
void RefuseWrongOption(const OptionsRead& read, const std::string& where) {
  if (read.problem != OptionsRead::Problem::None)
    throw ProgramExit{1, std::string(ProblemText(read.problem)), read.word, {}, where + std::string(kHelpHint)};
}

// No argument: the file is standard input.
CommandLine StandardInputLine() {
  CommandLine line;
  line.fileName = "-";
  line.standardInput = true;
  return line;
}

void Shutdown(Viewer& viewer, StoreAtEnd store) {
  MouseHide(viewer.io);
  if (store == StoreAtEnd::Freed) viewer.lines.Destroy();
  viewer.console.attribute = viewer.colours[ColourRole::Plain];
  viewer.console.ClearWindow();
}

}  // namespace

std::optional<int> StartUp(Viewer& viewer, StartUpEnd end) {
  viewer.console.Init();
  std::vector<std::string> args = viewer.pc.Arguments();
  // The variable's options come first, so the command line's win; a wrong
  // one is reported as the command line's are, naming the variable.
  if (const std::optional<std::string> value = viewer.pc.Environment(std::string(kOptionsVariable))) {
    RefuseWrongOption(ReadVariableOptions(*value, viewer.options), " (in " + std::string(kOptionsVariable) + ")");
  }
  if (!HostArguments(args)) {
    const OptionsRead read = ReadOptions(args, viewer.options);
    RefuseWrongOption(read, "");
    args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(read.next));
  }
  if (viewer.options.help) {
    WriteHelp(viewer.console);
    return 0;
  }
  if (viewer.options.version) {
    WriteVersion(viewer.console);
    return 0;
  }
  // Without an argument a pipe or a file on standard input is the file.
  if (args.empty() && viewer.pc.StandardInputIsDevice()) {
    WriteUsage(viewer.console);
    return 1;
  }
  // What follows is the viewer's own work: the code that loading the
  // libraries ran (the expression library's too, which only Ctrl-Q F needs)
  // need not take memory.
  viewer.pc.StartDone();
  ReadCountryFormat(viewer.io);
  const CommandLine commandLine = args.empty() ? StandardInputLine() : ReadCommandLine(viewer.pc, args);
  viewer.document.fileName = commandLine.fileName;
  viewer.document.givenName = commandLine.givenName;
  viewer.document.standardInput = commandLine.standardInput;
  viewer.document.noLimits = viewer.options.noLimits;
  viewer.document.dialectChoice = viewer.options.dialect;
  viewer.hostMode = commandLine.hostMode;
  // The line after the name is the file's own; "+N" is the command line's
  // for the file it names. A host's form takes neither.
  if (!commandLine.handOff)
    viewer.startPosition = commandLine.position ? commandLine.position : viewer.options.startPosition;
  viewer.document.displayName =
      commandLine.standardInput ? std::string(kStandardInputName) : MakeDisplayName(viewer.document.fileName);
  // The first file is shown first; the line it opens at is taken already.
  viewer.session.Add({commandLine.fileName, commandLine.givenName, commandLine.standardInput, {}, {}});
  for (const FileArgument& file : commandLine.laterFiles)
    viewer.session.Add({file.fileName, file.givenName, file.standardInput, file.position, {}});
  LoadScheme(viewer.colours, kSchemeA);
  LoadConfig(viewer.pc, viewer.settings, viewer.colours);
  if (viewer.options.lineNumbers) viewer.settings.lineNumbers = LineNumbers::Shown;
  DetectVga(viewer.io);
  viewer.startWindow = viewer.console.window;
  if (viewer.hostMode == 1)
    viewer.mouse.present = 2;
  else
    MouseDetect(viewer.io);
  viewer.session.chosenCharSet = viewer.settings.charSet;
  if (end == StartUpEnd::BeforeMainLoop) StartWithFile(viewer);
  return std::nullopt;
}

void StartWithFile(Viewer& viewer) {
  LoadDocument(viewer);
  viewer.session.decidedCharSet = viewer.settings.charSet;
  CursorOff(viewer.io);
  MouseShow(viewer.io);
  DrawScreen(viewer.display);
  viewer.idle.lastTick = viewer.pc.TickCountLow();
  viewer.idle.idleTicks = 0;
  // The view as drawn, top left; the gutter keeps the width it was drawn
  // with, so that the first move by a line scrolls.
  viewer.viewport = Viewport{.drawnGutter = viewer.viewport.drawnGutter};
  viewer.quitRequested = false;
  // On the whole screen as drawn, the line the command line named lands
  // as a jump to a line does (a line past the last loaded is the last).
  if (viewer.startPosition) GoToPosition(viewer.display, viewer.search, *viewer.startPosition);
}

void Relayout(Viewer& viewer, int rows) {
  viewer.pc.SetRows(rows);
  viewer.console.Init();
  viewer.startWindow = viewer.console.window;
  // The range the start-up gave a mouse it found; a host's driver was
  // reset to the new screen by the mode change.
  if (viewer.mouse.present && viewer.hostMode != 1)
    viewer.pc.MouseVerticalRange(0, static_cast<std::uint16_t>(viewer.console.window.bottom * 8));
  CursorOff(viewer.io);
  // Video memory was cleared: every text row is drawn.
  viewer.viewport.drawnColumnOffset = kForceRedraw;
  DrawScreen(viewer.display);
  viewer.idle.lastTick = viewer.pc.TickCountLow();
  viewer.idle.idleTicks = 0;
}

std::string ShellNote(const Viewer& viewer) {
  if (viewer.loadCutBy.empty()) return {};
  // One line even on an 80-column terminal.
  return "Datei nicht ganz geladen (" + std::string(viewer.loadCutBy) +
         "); --no-limits l\x84"
         "dt sie ganz";
}

int RunViewer(Viewer& viewer, StoreAtEnd store) {
  if (const std::optional<int> ended = StartUp(viewer)) return *ended;
  MainLoop(viewer);
  Shutdown(viewer, store);
  return 0;
}

}  // namespace spiegel
