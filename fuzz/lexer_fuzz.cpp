// Renders arbitrary bytes as the lines of a file under every view setting and
// checks what a rendered line promises: whole cells, at most 127 of them,
// only syntax, blank and match colours, the text itself apart from the case of
// reserved words, and start states that carry nothing but their own bits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/viewer.h"
#include "display/lexer.h"
#include "display/line_renderer.h"
#include "platform/scripted/scripted_pc.h"

namespace spiegel {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::string_view kClassLetters = "SBP_CRANIY";
constexpr std::uint8_t kMatch = '#';

std::uint8_t LowerAsciiByte(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// The characters a line must show, worked out apart from the renderer.
std::string ExpectedChars(std::string_view text, const ViewSettings& settings) {
  const bool visible = settings.showControls == 1;
  std::string out;
  for (char ch : text) {
    if (out.size() >= CellLine::kMaxCells) break;
    std::uint8_t c = static_cast<std::uint8_t>(ch);
    if (settings.charSet == 1) c = AnsiTable[c];
    if (c == '\t') {
      out += visible ? '\x1A' : ' ';
      while (out.size() % settings.tabWidth != 0 && out.size() < CellLine::kMaxCells) out += ' ';
    } else if (c == ' ') {
      out += visible ? '\xFA' : ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  if (visible && out.size() < CellLine::kMaxCells) out += '\x14';
  return out;
}

void CheckCells(const CellLine& cells, std::string_view text, const ViewSettings& settings, bool marked) {
  Check(cells.length % 2 == 0);
  Check(cells.Cells() <= CellLine::kMaxCells);
  const std::string expected = ExpectedChars(text, settings);
  Check(static_cast<std::size_t>(cells.Cells()) == expected.size());
  for (int k = 1; k <= cells.Cells(); ++k) {
    const std::uint8_t shown = cells.Char(k);
    const std::uint8_t want = static_cast<std::uint8_t>(expected[static_cast<std::size_t>(k - 1)]);
    Check(settings.caseStyle == 3 ? shown == want : LowerAsciiByte(shown) == LowerAsciiByte(want));
    const std::uint8_t attribute = cells.Attribute(k);
    Check(kClassLetters.find(static_cast<char>(attribute)) != std::string_view::npos ||
          (marked && attribute == kMatch));
  }
}

}  // namespace
}  // namespace spiegel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace spiegel;
  if (size < 4) return 0;
  const std::int16_t matchColumn = static_cast<std::int16_t>(data[0] | data[1] << 8);
  const std::size_t matchLength = data[2] % 64;
  const std::size_t jump = data[3];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 4), size - 4);

  // The lines as the loader splits them: at a line feed, one carriage
  // return before it dropped.
  std::vector<std::string> texts;
  for (std::size_t start = 0; start <= bytes.size() && texts.size() < 16379;) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    texts.emplace_back(text.substr(0, 255));
    start = end + 1;
  }

  platform::ScriptedPc pc;
  Viewer viewer(pc);
  for (std::size_t i = 0; i < 10; ++i) viewer.colours[i] = static_cast<std::uint8_t>("SBP_CRANIY"[i]);
  viewer.colours[Plain] = '.';
  viewer.colours[StatusText] = '#';
  viewer.lines.Create(256, 256);
  std::int32_t endOffset = 0;
  for (const std::string& text : texts) {
    endOffset += static_cast<std::int32_t>(text.size()) + 2;
    viewer.lines.Insert(SourceLine(0, endOffset, SourceLine::CopyText(text)));
  }
  const auto count = static_cast<std::uint16_t>(viewer.lines.Count());
  viewer.search.searchText.assign(matchLength, 'x');
  viewer.search.highlight = 1;
  viewer.search.matchColumn = matchColumn;
  viewer.search.matchLine = static_cast<std::int16_t>(jump % count);

  CellLine cells;
  CellLine again;
  for (std::uint8_t caseStyle = 0; caseStyle <= 3; ++caseStyle) {
    for (std::uint8_t charSet = 0; charSet <= 1; ++charSet) {
      for (std::uint8_t showControls = 0; showControls <= 1; ++showControls) {
        for (std::uint8_t tabWidth = 1; tabWidth <= 8; ++tabWidth) {
          viewer.settings = {caseStyle, charSet, showControls, tabWidth};
          for (std::uint16_t n = 0; n < count; ++n) viewer.lines[n].lexState = 0;
          viewer.lines.lexedLines = 0;
          viewer.viewCache = {};

          // A jump into the file first, then every line in order and one
          // past the end.
          const std::uint16_t first = static_cast<std::uint16_t>(jump % count);
          RenderLine(viewer, first, cells);
          CheckCells(cells, texts[first], viewer.settings, viewer.search.matchLine == first);
          for (std::uint16_t n = 0; n < count; ++n) {
            RenderLine(viewer, n, cells);
            CheckCells(cells, texts[n], viewer.settings, viewer.search.matchLine == n);
            Check((viewer.lines[n].lexState & 0xFC00) == 0);
          }
          Check(viewer.lines.lexedLines == count);
          RenderLine(viewer, count, cells);
          Check(cells.length == 0);

          // Drawing is repeatable once the start states are known.
          RenderLine(viewer, first, again);
          RenderLine(viewer, first, cells);
          Check(cells.length == again.length &&
                std::equal(cells.bytes.begin(), cells.bytes.begin() + cells.length, again.bytes.begin()));
        }
      }
    }
  }
  return 0;
}
