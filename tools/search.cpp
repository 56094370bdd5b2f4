#include "tools/search.h"

#include <algorithm>
#include <array>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/boxes.h"
#include "console/colour_table.h"
#include "console/line_input.h"
#include "console/text_console.h"
#include "display/bars.h"
#include "display/display_context.h"
#include "display/line_renderer.h"
#include "display/viewport.h"
#include "tools/landing.h"

namespace spiegel {

namespace {

constexpr std::uint16_t kMaxSearchText = 60;

using platform::Upper437;

// The small letter whose capital each byte is, or the byte itself.
constexpr std::array<unsigned char, 256> kSmallOf = [] {
  std::array<unsigned char, 256> small{};
  for (std::size_t b = 0; b < 256; ++b) small[b] = static_cast<unsigned char>(b);
  for (std::size_t b = 0; b < 256; ++b)
    if (platform::kUpper437[b] != b) small[platform::kUpper437[b]] = static_cast<unsigned char>(b);
  return small;
}();

}  // namespace

std::int64_t FindUpperCase437(std::string_view text, std::string_view upperPattern) {
  if (upperPattern.empty() || upperPattern.size() > text.size()) return 0;
  // The bytes whose capital is the pattern's first: the capital itself and
  // at most one small letter. The scan for them runs ahead of the check of
  // the rest, sixteen bytes at a time where it can.
  const auto first = static_cast<unsigned char>(upperPattern[0]);
  const unsigned char small = kSmallOf[first];
  const std::size_t last = text.size() - upperPattern.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto matchesAt = [&](std::size_t start) {
    std::size_t k = 1;
    while (k < upperPattern.size() && Upper437(text[start + k]) == upperPattern[k]) ++k;
    return k == upperPattern.size();
  };
  std::size_t start = 0;
#if defined(__SSE2__)
  const __m128i capital = _mm_set1_epi8(static_cast<char>(first));
  const __m128i lower = _mm_set1_epi8(static_cast<char>(small));
  for (; start + 16 <= last + 1; start += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start));
    auto hits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, capital), _mm_cmpeq_epi8(v, lower))));
    while (hits != 0) {
      const std::size_t at = start + static_cast<std::size_t>(std::countr_zero(hits));
      if (matchesAt(at)) return static_cast<std::int64_t>(at) + 1;
      hits &= hits - 1;
    }
  }
#endif
  for (; start <= last; ++start) {
    if (bytes[start] != first && bytes[start] != small) continue;
    if (matchesAt(start)) return static_cast<std::int64_t>(start) + 1;
  }
  return 0;
}

void SearchDialog(const DisplayContext& display, SearchState& search) {
  const ConsoleContext& io = display.io;
  TextConsole& console = io.console;
  console.attribute = io.colours[ColourRole::BoxText];
  OpenBox(io, 69, 6);
  CentreLine(io, " Suchen ");
  console.SetCursor(6, console.CursorRow());
  console.Write("Suche nach der Zeichenkette:");
  console.WriteLineEnd();
  console.SetCursor(6, console.CursorRow());
  const bool accepted = EditLine(io, search.searchText, kMaxSearchText);
  RestoreWindow(io);
  RefreshText(display);
  if (accepted && !search.searchText.empty()) SearchNext(display, search, SearchCommand::Search);
}

void SearchNext(const DisplayContext& display, SearchState& search, SearchCommand command) {
  if (search.searchText.empty()) return;
  const std::string pattern = UpperCase437(search.searchText);
  const std::int64_t count = display.lines.Count();
  Viewport& viewport = display.viewport;
  // A match in the last screenful stays below the top line; after a miss the
  // match line lies past the end, so searching again misses again until the
  // view moves. A jump's mark is no match to go on from.
  const bool fromMatch = command == SearchCommand::SearchAgain && search.highlight != 0 && search.markedBySearch;
  std::int64_t line = (fromMatch ? std::max(viewport.topLine, search.matchLine) : viewport.topLine) + 1;
  search.matchColumn = 0;
  for (; line < count; ++line) {
    const std::string_view text = LineView(display, display.lines.Line(line));
    search.matchColumn = FindUpperCase437(text, pattern);
    if (search.matchColumn > 0) break;
  }
  search.matchLine = line;
  if (search.matchColumn == 0) {
    RefreshText(display);
    ShowError(display.io, "Konnte Zeichenkette nicht finden:", "\"" + search.searchText + "\"");
    RefreshText(display);
    return;
  }
  const auto length = static_cast<std::int64_t>(search.searchText.size());
  Land(display, search, {search.matchLine, search.matchColumn, length, length + search.matchColumn, true});
}

}  // namespace spiegel
