// Arbitrary bytes as the viewed file: loaded, then every page drawn and a
// search run, on the scripted PC. Any crash, sanitizer report or hang is a
// fault; a limit message is answered by a queued key. What loads must be the
// file's lines as a line feed ends them (one carriage return before it
// dropped), up to the first line too long to hold, which is kept cut, each
// ending at the file position after its line end; loaded again without
// limits, every line of the file whole, each page drawn from far right and
// at the end of its longest line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/loading_screen.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "display/bars.h"
#include "display/viewport.h"
#include "document/file_loader.h"
#include "platform/scripted/scripted_pc.h"
#include "platform/utf8.h"
#include "tools/search.h"

namespace spiegel {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::size_t kLineRoom = 127;

struct ExpectedLine {
  std::string text;
  std::size_t end;  // the file position after the line as the reader takes it
};

std::vector<ExpectedLine> ExpectedLines(std::string_view bytes) {
  std::vector<ExpectedLine> lines;
  for (std::size_t start = 0; start <= bytes.size() && lines.size() + 1 < LineStore::kMaxEntries;) {
    std::size_t end = bytes.find('\n', start);
    // The reader takes a line feed with its line, and 255 bytes at most.
    const std::size_t taken =
        std::min<std::size_t>(end == std::string_view::npos ? bytes.size() - start : end - start + 1, 255);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(start, end - start);
    if (!text.empty() && text.back() == '\r' && text.size() <= 255) text.remove_suffix(1);
    lines.push_back({std::string(text.substr(0, kLineRoom)), start + taken});
    if (text.size() > kLineRoom) break;
    start = end + 1;
  }
  return lines;
}

// No limit stopped the load.
bool ReadWhole(const std::vector<ExpectedLine>& want) {
  return want.size() + 1 < LineStore::kMaxEntries && want.back().text.size() < kLineRoom;
}

void CheckLoaded(const Viewer& viewer, std::string_view bytes) {
  const std::vector<ExpectedLine> want = ExpectedLines(bytes);
  const LineStore& lines = viewer.lines;
  Check(static_cast<std::size_t>(lines.Count()) == want.size());
  for (std::size_t n = 0; n < want.size(); ++n) {
    Check(lines[n].Text() == want[n].text && lines[n].HasText() == !want[n].text.empty());
    Check(lines[n].endOffset == static_cast<std::int64_t>(want[n].end));
  }
  if (ReadWhole(want)) Check(lines[want.size() - 1].endOffset == static_cast<std::int64_t>(bytes.size()));
  Check(viewer.document.fileSize == static_cast<std::int64_t>(bytes.size()));
}

// Opened in ASCII: a file read whole that is UTF-8 with a multi-byte
// sequence shows in UTF-8; one without a byte above 7Fh, or with a malformed
// one in a line kept whole, does not.
void CheckCharSet(const Viewer& viewer, std::string_view bytes) {
  const bool utf8 = viewer.settings.charSet == CharSet::Utf8;
  const std::vector<ExpectedLine> want = ExpectedLines(bytes);
  if (ReadWhole(want) && platform::IsMultiByteUtf8(bytes)) Check(utf8);
  if (platform::Utf8FormOf(bytes, false) == platform::Utf8Form::Ascii) Check(!utf8);
  for (std::size_t n = 0; utf8 && n + 1 < want.size(); ++n)
    Check(platform::Utf8FormOf(want[n].text, false) != platform::Utf8Form::Malformed);
}

// Without limits: every line whole, as a line feed ends it.
void CheckUnlimited(const Viewer& viewer, std::string_view bytes) {
  const LineStore& lines = viewer.lines;
  std::size_t start = 0;
  std::int64_t n = 0;
  for (;; ++n) {
    const std::size_t feed = bytes.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? bytes.size() : feed + 1;
    std::string_view text = bytes.substr(start, (feed == std::string_view::npos ? bytes.size() : feed) - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    Check(n < lines.Count() && lines.Item(n).Text() == text);
    Check(lines.Item(n).endOffset == static_cast<std::int64_t>(end));
    if (feed == std::string_view::npos) break;
    start = end;
  }
  Check(lines.Count() == n + 1);
}

void DrawUnlimited(platform::ScriptedPc& pc, std::string_view bytes, std::size_t size) {
  pc.SetArguments({"--no-limits", "F"});
  Viewer viewer(pc);
  StartUp(viewer, StartUpEnd::BeforeFile);
  LoadDocument(viewer);
  CheckUnlimited(viewer, bytes);
  viewer.settings.showControls = static_cast<Controls>((size / 3) % 2);
  viewer.settings.charSet = static_cast<CharSet>((size / 5) % 3);
  viewer.settings.tabWidth = static_cast<std::uint8_t>(1 + size % 7);
  viewer.settings.lineNumbers = static_cast<LineNumbers>((size / 7) % 2);
  DrawScreen(viewer.display);
  for (std::int64_t top = 0; top < viewer.lines.Count(); top += 22) {
    viewer.viewport.topLine = top;
    viewer.viewport.columnOffset = static_cast<std::int64_t>((size * 7 + static_cast<std::size_t>(top)) % 600);
    RefreshText(viewer.display);
    viewer.viewport.columnOffset = LineEndsOffset(viewer.display);
    RefreshText(viewer.display);
    ShowPercent(viewer.display);
  }
  viewer.viewport.topLine = viewer.lines.Count();
  viewer.viewport.columnOffset = INT64_MAX / 4;
  RefreshText(viewer.display);
  ShowPercent(viewer.display);
  Check(pc.RowText(0).substr(75, 4) == "100%");
  if (size > 2) {
    viewer.viewport.topLine = -1;
    viewer.search.searchText.assign(bytes.data(), 2);
    pc.Key(' ');
    SearchNext(viewer.display, viewer.search, SearchCommand::Search);
  }
}

}  // namespace
}  // namespace spiegel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace spiegel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  platform::ScriptedPc pc;
  pc.AddFile("F", bytes).dateTime = {static_cast<std::uint16_t>(size * 40503u),
                                     static_cast<std::uint16_t>(size * 257u)};
  pc.Key(' ');
  pc.Key(' ');
  pc.SetArguments({"F"});
  Viewer viewer(pc);
  try {
    StartUp(viewer, StartUpEnd::BeforeFile);
    LoadDocument(viewer);
    CheckLoaded(viewer, bytes);
    CheckCharSet(viewer, bytes);
    viewer.settings.showControls = static_cast<Controls>(size % 2);
    viewer.settings.charSet = static_cast<CharSet>((size / 2) % 3);
    viewer.settings.tabWidth = static_cast<std::uint8_t>(1 + size % 8);
    DrawScreen(viewer.display);
    for (int top = 0; top < viewer.lines.Count(); top += 22) {
      viewer.viewport.topLine = top;
      viewer.viewport.columnOffset = top % 100;
      RefreshText(viewer.display);
      ShowPercent(viewer.display);
    }
    // The end of a file read whole is exactly 100%, whatever its line ends.
    viewer.viewport.topLine = LineStore::kMaxEntries;
    RefreshText(viewer.display);
    ShowPercent(viewer.display);
    if (ReadWhole(ExpectedLines(bytes))) Check(pc.RowText(0).substr(75, 4) == "100%");
    if (size > 2) {
      viewer.viewport.topLine = -1;
      viewer.search.searchText.assign(reinterpret_cast<const char*>(data), 2);
      pc.Key(' ');
      SearchNext(viewer.display, viewer.search, SearchCommand::Search);
    }
  } catch (const platform::ScriptStalled&) {
    // A message box waited for more keys than were queued: not a fault.
  }
  try {
    platform::ScriptedPc unlimited;
    unlimited.AddFile("F", bytes);
    DrawUnlimited(unlimited, bytes, size);
  } catch (const platform::ScriptStalled&) {
  }
  return 0;
}
