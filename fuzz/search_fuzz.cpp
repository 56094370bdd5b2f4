// Arbitrary bytes as a search and the file it runs in: the first byte picks
// the letters (R, W, K, A as bits) and how the file is read, the bytes up to
// the first line feed are the search text (an expression when A is set,
// compiled with the code page's tables), the rest is the file. The search
// runs down and up from a few places; the store's runs searched at once must
// give what each line searched on its own gives, and a match must lie
// within its line's text. Any crash, sanitizer report or hang is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "app/startup.h"
#include "app/viewer.h"
#include "display/line_renderer.h"
#include "platform/scripted/scripted_pc.h"
#include "tools/line_scan.h"
#include "tools/search_pattern.h"

namespace spiegel {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Same(const ScanResult& a, const ScanResult& b) {
  return a.outcome == b.outcome && (a.outcome != ScanOutcome::Found || (a.line == b.line && a.at == b.at));
}

void CheckWithinItsLine(const Viewer& viewer, const ScanResult& result) {
  if (result.outcome != ScanOutcome::Found) return;
  Check(result.line >= 0 && result.line < viewer.lines.Count());
  const std::string_view text = LineView(viewer.display, viewer.lines.Line(result.line));
  Check(result.at.column + result.at.length <= text.size());
}

void Search(Viewer& viewer, SearchPattern& pattern, std::size_t seed) {
  SearchWatch watch(viewer.io);
  const std::int64_t count = viewer.lines.Count();
  for (std::int64_t k = 0; k < 4; ++k) {
    const std::int64_t line = static_cast<std::int64_t>(seed * 7 + static_cast<std::size_t>(k) * 13) % (count + 1) - 1;
    const std::size_t place = (seed >> k) % 9;
    const ScanResult down = ScanDown(viewer.display, pattern, line, place, watch);
    Check(Same(down, ScanDown(viewer.display, pattern, line, place, watch, ScanWay::LineByLine)));
    CheckWithinItsLine(viewer, down);
    const ScanResult up = ScanUp(viewer.display, pattern, line, place, watch);
    Check(Same(up, ScanUp(viewer.display, pattern, line, place, watch, ScanWay::LineByLine)));
    CheckWithinItsLine(viewer, up);
  }
}

}  // namespace
}  // namespace spiegel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace spiegel;
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto choice = static_cast<std::uint8_t>(input[0]);
  std::string_view rest = input.substr(1);
  const std::size_t end = std::min(rest.find('\n'), std::size_t{60});
  const std::string text(rest.substr(0, end));
  rest.remove_prefix(std::min(rest.size(), end + 1));
  const SearchOptions options{.backwards = (choice & 1) != 0,
                              .wholeWords = (choice & 2) != 0,
                              .exactCase = (choice & 4) != 0,
                              .expression = (choice & 8) != 0};
  const bool pipe = (choice & 16) != 0;  // read in blocks: many runs
  const bool noLimits = (choice & 32) != 0;
  platform::ScriptedPc pc;
  for (int i = 0; i < 4; ++i) pc.Key(' ');  // for the limit messages
  std::vector<std::string> arguments;
  if (noLimits) arguments.push_back("--no-limits");
  arguments.push_back(pipe ? "-" : "F");
  pc.SetArguments(arguments);
  if (pipe)
    pc.SetStandardInput(std::string(rest));
  else
    pc.AddFile("F", std::string(rest));
  Viewer viewer(pc);
  try {
    StartUp(viewer, StartUpEnd::BeforeMainLoop);
    viewer.settings.charSet = static_cast<CharSet>((choice >> 6) % 3);
    std::variant<SearchPattern, ExpressionError> made = SearchPattern::Make(text, options);
    if (auto* pattern = std::get_if<SearchPattern>(&made)) Search(viewer, *pattern, size);
  } catch (const platform::ScriptStalled&) {
    // A message box waited for more keys than were queued: not a fault.
  }
  return 0;
}
