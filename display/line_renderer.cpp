#include "display/line_renderer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "console/colour_table.h"
#include "display/display_context.h"
#include "display/lexer.h"
#include "display/search_state.h"
#include "display/start_states.h"
#include "display/view_settings.h"
#include "platform/utf8.h"

namespace spiegel {

namespace {

// Marks are set a token start at least this many characters apart, on
// lines longer than that.
constexpr std::size_t kMarkStep = 4096;
// Long lines whose marks are kept: more than a screen has rows.
constexpr std::size_t kMarkedLines = 128;
// Characters copied past the last one that can reach the screen: every
// token there is classed by its first few characters (a reserved word has
// at most 14, the two-character symbols 2), so the ones in view are
// coloured and cased as in the whole line.
constexpr std::size_t kLookahead = 64;

// The cell count after the characters, starting at `cell`: one each, a tab
// on to the next stop.
std::int64_t CellsAfter(std::string_view text, std::int64_t cell, std::uint8_t tabWidth) {
  const std::int64_t width = std::max<std::uint8_t>(tabWidth, 1);
  for (const char c : text) {
    ++cell;
    if (c == '\t') cell = (cell + width - 1) / width * width;
  }
  return cell;
}

// The colour rule, at every character: each cell of a token has the colour
// of the state its first character left; a closing "}" or "*)" holds the
// colour before it for its own characters.
struct Colouring {
  LexState remembered;
  std::uint8_t colour;
  explicit Colouring(LexState state) : remembered(state), colour(ColourClass(state)) {}
  void Step(LexState state, std::uint8_t& hold) {
    if (hold != 0) {
      --hold;
    } else if (state != remembered) {
      colour = ColourClass(state);
      remembered = state;
    }
  }
};

// The cells of one character: a tab's first glyph and its further ones up
// to the stop `atStop` tells, a blank's glyph, or the byte itself.
template <typename Put, typename AtStop>
void PutCharacter(std::uint8_t c, const Glyphs& glyphs, std::uint8_t attribute, Put put, AtStop atStop) {
  if (c == '\t') {
    put(glyphs.tabFirst, attribute);
    while (!atStop()) put(glyphs.tabFurther, attribute);
  } else if (c == ' ') {
    put(glyphs.space, attribute);
  } else {
    put(c, attribute);
  }
}

LineMarks& MarksOf(const DisplayContext& display, const SourceLine& line) {
  LineViewCache& cache = display.viewCache;
  const ViewSettings& settings = display.settings;
  ++cache.uses;
  LineMarks* oldest = nullptr;
  for (LineMarks& marks : cache.longLines) {
    if (marks.text == line.text.data() && marks.size == line.text.size() && marks.charSet == settings.charSet &&
        marks.tabWidth == settings.tabWidth && marks.start == line.lexState) {
      marks.used = cache.uses;
      return marks;
    }
    if (!oldest || marks.used < oldest->used) oldest = &marks;
  }
  if (cache.longLines.size() < kMarkedLines || !oldest) oldest = &cache.longLines.emplace_back();
  *oldest = LineMarks{line.text.data(), line.text.size(), settings.charSet,        settings.tabWidth,
                      line.lexState,    cache.uses,       std::move(oldest->marks)};
  oldest->marks.clear();
  return *oldest;
}

// The cells of a line loaded without limits, from firstCell on: lexed from
// the last mark before that cell, as far as the CellLine holds.
void CellsFrom(const DisplayContext& display, CellLine& cells, const SourceLine& line, std::int64_t firstCell) {
  const ViewSettings& settings = display.settings;
  const ColourTable& colours = display.io.colours;
  const bool visible = settings.showControls == Controls::Shown;
  const Glyphs& glyphs = kGlyphSet[visible ? 1 : 0];
  ++display.viewCache.linesRendered;

  cells.firstCell = firstCell;
  const std::int64_t endCell = firstCell + CellLine::kMaxCells;
  std::uint8_t* out = cells.bytes.data();
  int held = 0;
  std::int64_t cell = 0;
  auto put = [&](std::uint8_t character, std::uint8_t attribute) {
    if (cell >= firstCell && cell < endCell) {
      *out++ = character;
      *out++ = attribute;
      ++held;
    }
    ++cell;
  };

  const std::string_view view = LineView(display, line);
  bool ended = true;
  if (!view.empty()) {
    LineMarks* marks = view.size() > kMarkStep ? &MarksOf(display, line) : nullptr;
    RenderMark from{1, 0, line.lexState, line.lexState};
    if (marks && !marks->marks.empty()) {
      const auto after = std::upper_bound(marks->marks.begin(), marks->marks.end(), firstCell,
                                          [](std::int64_t c, const RenderMark& m) { return c < m.cell; });
      if (after != marks->marks.begin()) from = *(after - 1);
    }
    std::size_t nextMark = marks && !marks->marks.empty() ? marks->marks.back().pos + kMarkStep : kMarkStep;
    cell = from.cell;
    // Every character makes at least one cell, so no character past this
    // one reaches the CellLine.
    const std::size_t begin = from.pos - 1;
    const auto reach = static_cast<std::size_t>(std::max<std::int64_t>(endCell - from.cell, 0)) + kLookahead;
    std::size_t end = view.size() - begin > reach ? begin + reach : view.size();
    LineCopy& copy = display.viewCache.copy;
    copy.Assign(view.substr(begin, end - begin));
    std::size_t length = copy.Length();

    LexState state = from.state;
    LexState remembered = from.remembered;
    // As the loop below keeps them before the character at `at`: the
    // token's characters still to come, and how many keep the colour.
    std::size_t skip = from.skip;
    std::uint8_t hold = from.hold;
    std::size_t at = 1;
    // The token at `at` is scanned, its first character not yet taken.
    bool scanned = false;
    // The token's end lies in the copy (or the copy ends with the line): its
    // length is its own, not the copy's, and a mark may be set inside it.
    bool wholeToken = true;
    std::string_view copied = copy.Text();
    std::size_t nextTab = std::min(copied.find('\t'), length);  // 0-based; length: none
    // The cells after the n characters from `from0` (0-based) on.
    const auto cellsOver = [&](std::size_t from0, std::size_t n, std::int64_t start) {
      if (from0 + n <= nextTab) return start + static_cast<std::int64_t>(n);
      return CellsAfter(copied.substr(from0, n), start, settings.tabWidth);
    };
    // Left of the first cell shown, a token or a part of one at a time:
    // only the state and the cells count. A long token gets marks inside
    // it, so that a view far into it goes on from there.
    while (at <= length && cell < firstCell) {
      if (skip == 0 && !scanned) {
        if (marks && begin + at >= nextMark) {
          marks->marks.push_back(RenderMark{begin + at, cell, state, remembered});
          nextMark = begin + at + kMarkStep;
        }
        state &= kTokenStartMask;
        const LexState masked = state;
        TokenScan scan = ScanToken(state, settings.caseStyle, copy, at, display.document.dialect);
        if (at + scan.skip + 2 >= length && end < view.size()) {
          // A token that runs past the copy (a long string or comment):
          // the rest of the line is copied, so that its length is its own
          // and marks can be set inside it.
          end = view.size();
          copy.Assign(view.substr(begin, end - begin));
          length = copy.Length();
          copied = copy.Text();
          nextTab = std::min(copied.find('\t', at - 1), length);
          state = masked;
          scan = ScanToken(state, settings.caseStyle, copy, at, display.document.dialect);
        }
        skip = scan.skip;
        hold = scan.hold;
        scanned = true;
        wholeToken = at + skip + 2 < length || end == view.size();
      }
      const std::size_t rest = std::min(scanned ? skip + 1 : skip, length - at + 1);
      const std::size_t part = std::min(rest, kMarkStep);
      std::size_t taken = part;
      std::int64_t after = cellsOver(at - 1, part, cell);
      if (after > firstCell) {
        // The first cell shown lies in this part: up to the character
        // that makes it.
        taken = 0;
        after = cell;
        if (at - 1 + part <= nextTab) {
          taken = static_cast<std::size_t>(firstCell - cell);
          after = firstCell;
        }
        while (taken < part) {
          const std::int64_t next = cellsOver(at - 1 + taken, 1, after);
          if (next > firstCell) break;
          after = next;
          ++taken;
        }
      }
      cell = after;
      if (taken > 0) {
        skip -= scanned ? taken - 1 : taken;
        scanned = false;
        // A closing delimiter keeps the colour before it for its own
        // characters; any other token takes its own.
        if (taken > hold) {
          remembered = state;
          hold = 0;
        } else {
          hold = static_cast<std::uint8_t>(hold - taken);
        }
        at += taken;
      }
      if (nextTab < at - 1) nextTab = std::min(copied.find('\t', at - 1), length);
      if (taken < part) break;
      if (marks && skip > 0 && wholeToken && begin + at >= nextMark && cell < firstCell) {
        marks->marks.push_back(RenderMark{begin + at, cell, state, remembered, skip, hold});
        nextMark = begin + at + kMarkStep;
      }
    }
    Colouring colouring(remembered);
    for (; at <= length && cell < endCell; ++at) {
      if (scanned) {
        scanned = false;
      } else if (skip == 0) {
        if (marks && begin + at >= nextMark) {
          marks->marks.push_back(RenderMark{begin + at, cell, state, colouring.remembered});
          nextMark = begin + at + kMarkStep;
        }
        state &= kTokenStartMask;
        const TokenScan scan = ScanToken(state, settings.caseStyle, copy, at, display.document.dialect);
        skip = scan.skip;
        hold = scan.hold;
      } else {
        --skip;
      }
      colouring.Step(state, hold);
      PutCharacter(copy[at], glyphs, colours[colouring.colour], put, [&] { return cell % settings.tabWidth == 0; });
    }
    ended = at > length && end == view.size();
    display.currentState = AtLineEnd(state);
  }
  if (visible && ended) put(glyphs.endOfLine, colours[ColourRole::Blank]);
  cells.length = static_cast<std::uint8_t>(2 * held);
}

}  // namespace

std::string_view LineView(const DisplayContext& display, const SourceLine& line) {
  LineViewCache& cache = display.viewCache;
  const CharSet charSet = display.settings.charSet;
  std::string_view text = line.Text();
  // In UTF-8 the byte-order mark that starts a file is no character.
  if (charSet == CharSet::Utf8 && text.starts_with(kByteOrderMark) && display.lines.Count() > 0 &&
      text.data() == display.lines.Line(0).text.data())
    text.remove_prefix(kByteOrderMark.size());
  if (charSet == CharSet::Ascii || text.empty()) return text;
  // Keyed by the stored bytes: every line with text has bytes of its own,
  // while an empty last line ends where the line before it does.
  const bool cached = cache.source == text.data() && cache.sourceSize == text.size() && cache.charSet == charSet;
  if (!cached) {
    cache.source = text.data();
    cache.sourceSize = text.size();
    cache.charSet = charSet;
    try {
      if (cache.buffer.size() < text.size()) cache.buffer.resize(std::max<std::size_t>(text.size(), 255));
    } catch (const std::bad_alloc&) {
      // A line as long as the memory left (a load without limits that
      // stopped there) is shown as its bytes rather than not at all.
      cache.source = nullptr;
      return text;
    }
    if (charSet == CharSet::Utf8) {
      cache.length = platform::Cp437FromUtf8(text, std::span<char>(cache.buffer.data(), text.size()));
    } else {
      cache.length = text.size();
      std::transform(text.begin(), text.end(), cache.buffer.begin(),
                     [](char c) { return static_cast<char>(kAnsiTable[static_cast<std::uint8_t>(c)]); });
    }
  }
  return {cache.buffer.data(), cache.length};
}

void CellsOfLine(const DisplayContext& display, CellLine& cells, const SourceLine& line, std::int64_t firstCell) {
  if (display.document.noLimits) {
    try {
      CellsFrom(display, cells, line, std::max<std::int64_t>(firstCell, 0));
    } catch (const std::bad_alloc&) {
      cells.length = 0;  // no room for the lexer's copy: a blank row
    }
    return;
  }
  const ViewSettings& settings = display.settings;
  const ColourTable& colours = display.io.colours;
  const bool visible = settings.showControls == Controls::Shown;
  const Glyphs& glyphs = kGlyphSet[visible ? 1 : 0];
  ++display.viewCache.linesRendered;

  cells.firstCell = 0;
  std::uint8_t* out = cells.bytes.data();
  int count = 0;
  auto put = [&](std::uint8_t character, std::uint8_t attribute) {
    *out++ = character;
    *out++ = attribute;
    ++count;
  };

  const std::string_view view = LineView(display, line);
  if (!view.empty()) {
    LineCopy& copy = display.viewCache.copy;
    copy.Assign(view.substr(0, std::min<std::size_t>(view.size(), 255)));
    const std::size_t length = copy.Length();

    LexState state = line.lexState;
    Colouring colouring(state);
    std::size_t skip = 0;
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
      colouring.Step(state, hold);
      PutCharacter(copy[pos], glyphs, colours[colouring.colour], put,
                   [&] { return count % settings.tabWidth == 0 || count >= CellLine::kMaxCells; });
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

std::int64_t TextCells(std::string_view text, std::uint8_t tabWidth) {
  if (text.empty()) return 0;
  const std::int64_t width = std::max<std::uint8_t>(tabWidth, 1);
  std::int64_t cells = 0;
  std::size_t from = 0;
  while (const void* tab = std::memchr(text.data() + from, '\t', text.size() - from)) {
    const auto at = static_cast<std::size_t>(static_cast<const char*>(tab) - text.data());
    cells += static_cast<std::int64_t>(at - from) + 1;
    cells = (cells + width - 1) / width * width;
    from = at + 1;
  }
  return cells + static_cast<std::int64_t>(text.size() - from);
}

std::int64_t LineCells(const DisplayContext& display, const SourceLine& line) {
  const bool visible = display.settings.showControls == Controls::Shown;
  return TextCells(LineView(display, line), display.settings.tabWidth) + (visible ? 1 : 0);
}

void LexLine(const DisplayContext& display, const SourceLine& line) {
  ++display.viewCache.linesRendered;
  const std::string_view view = LineView(display, line);
  if (view.empty()) return;
  // Without limits every character is shown somewhere, so every one is lexed.
  const std::size_t processed =
      display.document.noLimits ? view.size() : ProcessedLength(view, display.settings.tabWidth);
  try {
    // In ASCII the view is the stored text, read where it lies.
    display.currentState = display.settings.charSet == CharSet::Ascii
                               ? StateAfterStoredText(line.lexState, view, processed, display.document.dialect)
                               : StateAfterText(line.lexState, view, processed, display.document.dialect);
  } catch (const std::bad_alloc&) {
    // No room to copy a line as long as the memory left: the state passes
    // on as it came.
  }
}

void RenderLine(const DisplayContext& display, std::int64_t n, CellLine& cells, std::int64_t firstCell) {
  const LineStore& lines = display.lines;
  const std::int64_t count = lines.Count();
  cells.firstCell = 0;
  if (n < 0 || n >= count) {
    cells.length = 0;
    return;
  }

  display.startStates.Reach(display, n);
  CellsOfLine(display, cells, lines.Line(n), firstCell);

  // The match is marked by cell number, so a tab before it does not move it.
  const SearchState& search = display.search;
  if (search.highlight != 0 && n == search.matchLine) {
    const std::int64_t first = std::max<std::int64_t>({search.matchColumn, 1, cells.firstCell + 1});
    const std::int64_t last =
        std::min<std::int64_t>(search.matchColumn + search.matchLength - 1, cells.firstCell + cells.Cells());
    for (std::int64_t k = first; k <= last; ++k)
      cells.bytes[static_cast<std::size_t>(2 * (k - cells.firstCell) - 1)] = display.io.colours[ColourRole::StatusText];
  }
}

}  // namespace spiegel
