#include "display/line_renderer.h"

#include <algorithm>
#include <cstring>

#include "display/display_context.h"
#include "display/lexer.h"
#include "display/search_state.h"
#include "platform/utf8.h"
#include "settings/view_settings.h"

namespace spiegel {

std::string_view LineView(const DisplayContext& display, const SourceLine& line) {
  LineViewCache& cache = display.viewCache;
  const CharSet charSet = display.settings.charSet;
  std::string_view text = line.Text();
  // In UTF-8 the byte-order mark that starts a file is no character.
  if (charSet == CharSet::Utf8 && text.starts_with(kByteOrderMark) && display.lines.Count() > 0 &&
      &line == &display.lines[0])
    text.remove_prefix(kByteOrderMark.size());
  if (charSet == CharSet::Ascii || text.empty()) return text;
  // Only lines with text are keyed: each takes bytes of the file, so their
  // ends differ, while an empty last line ends where the line before it does.
  const bool cached = cache.endOffset == line.endOffset && cache.charSet == charSet;
  cache.endOffset = line.endOffset;
  cache.charSet = charSet;
  if (!cached) {
    if (charSet == CharSet::Utf8) {
      cache.length = static_cast<std::uint8_t>(platform::Cp437FromUtf8(text, cache.buffer));
    } else {
      cache.length = static_cast<std::uint8_t>(text.size());
      std::transform(text.begin(), text.end(), cache.buffer.begin(),
                     [](char c) { return static_cast<char>(kAnsiTable[static_cast<std::uint8_t>(c)]); });
    }
  }
  return {cache.buffer.data(), cache.length};
}

void CellsOfLine(const DisplayContext& display, CellLine& cells, const SourceLine& line) {
  const ViewSettings& settings = display.settings;
  const ColourTable& colours = display.io.colours;
  const bool visible = settings.showControls == Controls::Shown;
  const Glyphs& glyphs = kGlyphSet[visible ? 1 : 0];
  ++display.viewCache.linesRendered;

  std::uint8_t* out = cells.bytes.data();
  int count = 0;
  auto put = [&](std::uint8_t character, std::uint8_t attribute) {
    *out++ = character;
    *out++ = attribute;
    ++count;
  };

  const std::string_view view = LineView(display, line);
  if (!view.empty()) {
    LineCopy copy;
    copy.Assign(view);
    const std::size_t length = copy.Length();

    LexState state = line.lexState;
    LexState remembered = state;
    std::uint8_t colour = ColourClass(state);
    std::uint8_t skip = 0;
    std::uint8_t hold = 0;
    // Characters past the last cell are neither shown nor lexed: a "{" there
    // opens no comment for the following lines.
    for (std::size_t pos = 1; pos <= length && count < CellLine::kMaxCells; ++pos) {
      if (skip == 0) {
        state &= kTokenStartMask;
        const TokenScan scan = ScanToken(state, settings.caseStyle, copy, pos, display.document.dialect);
        skip = scan.skip;
        hold = scan.hold;
      } else {
        --skip;
      }
      if (hold == 0) {
        if (state != remembered) {
          colour = ColourClass(state);
          remembered = state;
        }
      } else {
        --hold;
      }

      const std::uint8_t attribute = colours[colour];
      const std::uint8_t c = copy[pos];
      if (c == '\t') {
        put(glyphs.tabFirst, attribute);
        while (count % settings.tabWidth != 0 && count < CellLine::kMaxCells) put(glyphs.tabFurther, attribute);
      } else if (c == ' ') {
        put(glyphs.space, attribute);
      } else {
        put(c, attribute);
      }
    }
    display.currentState = AtLineEnd(state);
  }

  if (visible && count < CellLine::kMaxCells) put(glyphs.endOfLine, colours[ColourRole::Blank]);
  cells.length = static_cast<std::uint8_t>(2 * count);
}

std::size_t ProcessedLength(std::string_view text, std::uint8_t tabWidth) {
  // Even a tab per character cannot widen a line of 15 past the last cell.
  if (text.size() <= 15) return text.size();
  if (text.size() <= CellLine::kMaxCells && !std::memchr(text.data(), '\t', text.size())) return text.size();
  int count = 0;
  std::size_t pos = 0;
  for (; pos < text.size() && count < CellLine::kMaxCells; ++pos) {
    ++count;
    if (text[pos] == '\t') {
      while (count % tabWidth != 0 && count < CellLine::kMaxCells) ++count;
    }
  }
  return pos;
}

void LexLine(const DisplayContext& display, const SourceLine& line) {
  ++display.viewCache.linesRendered;
  const std::string_view view = LineView(display, line);
  if (view.empty()) return;
  display.currentState =
      StateAfterText(line.lexState, view, ProcessedLength(view, display.settings.tabWidth), display.document.dialect);
}

void RenderLine(const DisplayContext& display, std::uint16_t n, CellLine& cells) {
  LineStore& lines = display.lines;
  const auto count = static_cast<std::uint16_t>(lines.Count());
  if (n >= count) {
    cells.length = 0;
    return;
  }

  // Start states are computed once, in file order, as far as drawing has
  // reached; a line without text passes the state on unchanged.
  if (lines.lexedLines < count) {
    display.currentState = lines[lines.lexedLines].lexState;
    while (lines.lexedLines <= n) {
      LexLine(display, lines[lines.lexedLines]);
      ++lines.lexedLines;
      if (lines.lexedLines < count) lines[lines.lexedLines].lexState = display.currentState;
    }
  }
  CellsOfLine(display, cells, lines[n]);

  // The match is marked by cell number, so a tab before it does not move it.
  const SearchState& search = display.search;
  if (search.highlight != 0 && n == search.matchLine) {
    const int first = std::max<int>(search.matchColumn, 1);
    const int last = std::min<int>(search.matchColumn + static_cast<int>(search.searchText.size()) - 1, cells.Cells());
    for (int k = first; k <= last; ++k)
      cells.bytes[static_cast<std::size_t>(2 * k - 1)] = display.io.colours[ColourRole::StatusText];
  }
}

}  // namespace spiegel
