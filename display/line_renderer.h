// One stored line rendered into coloured cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/lexer.h"

#include "display/view_settings.h"
#include "document/line_store.h"

namespace spiegel {

struct DisplayContext;

// A rendered line: at most 127 cells of (character, attribute), stored as
// bytes with an even length; no allocation per line. A line of a file
// loaded without limits is rendered from a cell on, as far as the screen
// shows it: firstCell counts the cells before the first one held.
struct CellLine {
  static constexpr int kMaxCells = 127;
  std::uint8_t length = 0;  // bytes, twice the cells
  std::int64_t firstCell = 0;
  std::array<std::uint8_t, 2 * kMaxCells> bytes{};
  int Cells() const { return length / 2; }
  // Cell k counted from 1, as the highlight numbers them.
  std::uint8_t Char(int k) const { return bytes[static_cast<std::size_t>(2 * k - 2)]; }
  std::uint8_t Attribute(int k) const { return bytes[static_cast<std::size_t>(2 * k - 1)]; }
};

// The glyphs for blanks, line ends and tabs, chosen by showControls.
struct Glyphs {
  std::uint8_t space;
  std::uint8_t endOfLine;  // drawn only when controls are shown
  std::uint8_t tabFirst;
  std::uint8_t tabFurther;
};
inline constexpr std::array<Glyphs, 2> kGlyphSet = {{
    {0x20, 0x20, 0x20, 0x20}, {0xFA, 0x14, 0x1A, 0x20},  // "·", "¶", "→", blank
}};

// The ANSI (Windows) character set in the screen's code page 437; 7Fh where
// the screen has no equivalent.
inline constexpr std::array<std::uint8_t, 256> kAnsiTable = [] {
  constexpr std::array<std::uint8_t, 128> upper = {
      0x7F, 0x7F, 0x2C, 0x9F, 0x7F, 0x7F, 0xC5, 0xD8, 0x5E, 0x7F, 0x7F, 0x3C, 0x4F, 0x7F, 0x7F, 0x7F,  // 8x
      0x7F, 0x60, 0x60, 0x22, 0x22, 0x07, 0x2D, 0xC4, 0x7E, 0x7F, 0x7F, 0x3E, 0x7F, 0x7F, 0x7F, 0x59,  // 9x
      0x20, 0xAD, 0x9B, 0x9C, 0x7F, 0x9D, 0x7C, 0x15, 0x22, 0x7F, 0xA6, 0xAE, 0xAA, 0x2D, 0x7F, 0x7F,  // Ax
      0xF8, 0xF1, 0xFD, 0x7F, 0x60, 0xE6, 0x14, 0xF9, 0x7F, 0x7F, 0xA7, 0xAF, 0xAC, 0xAB, 0x7F, 0xA8,  // Bx
      0x41, 0x41, 0x41, 0x41, 0x8E, 0x8F, 0x92, 0x80, 0x45, 0x90, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,  // Cx
      0x44, 0xA5, 0x4F, 0x4F, 0x4F, 0x4F, 0x99, 0x78, 0xED, 0x55, 0x55, 0x55, 0x9A, 0x59, 0x7F, 0xE1,  // Dx
      0x85, 0xA0, 0x83, 0x61, 0x84, 0x86, 0x6F, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // Ex
      0x7F, 0xA4, 0x95, 0xA2, 0x93, 0x6F, 0x94, 0xF6, 0xED, 0x97, 0xA3, 0x96, 0x81, 0x79, 0x7F, 0x98,  // Fx
  };
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < 128; ++i) table[i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 0; i < 128; ++i) table[128 + i] = upper[i];
  return table;
}();

// Where rendering a long line stood at a token start: rendering it from a
// cell far to the right goes on from the last mark before that cell
// instead of from the line's start.
struct RenderMark {
  std::size_t pos = 1;    // 1-based character of the shown text
  std::int64_t cell = 0;  // cells made before it
  LexState state = 0;
  LexState remembered = 0;
  // Inside a long token: its characters still to come and how many of them
  // keep the colour before it (0 at a token's start).
  std::size_t skip = 0;
  std::uint8_t hold = 0;
};

// The marks of one long line, for the settings they were made in.
struct LineMarks {
  const char* text = nullptr;  // the stored text they belong to
  std::size_t size = 0;
  CharSet charSet = CharSet::Ascii;
  std::uint8_t tabWidth = 0;
  LexState start = 0;
  std::uint64_t used = 0;  // when last used, to replace the oldest
  std::vector<RenderMark> marks;
};

// The cells of the longest line, for the settings and the line count it
// was found with; -1 before it is known.
struct LongestLine {
  std::int64_t count = 0;
  CharSet charSet = CharSet::Ascii;
  std::uint8_t tabWidth = 0;
  Controls showControls = Controls::Hidden;
  std::int64_t cells = -1;
  bool SameAs(const LongestLine& other) const {
    return count == other.count && charSet == other.charSet && tabWidth == other.tabWidth &&
           showControls == other.showControls;
  }
};

// The view of the line with text whose view was translated last, keyed by
// the stored bytes it shows and valid only while charSet is what it was
// then; and what rendering keeps between lines: its copy of the text and
// the marks of the long lines drawn lately.
struct LineViewCache {
  const char* source = nullptr;  // none
  std::size_t sourceSize = 0;
  CharSet charSet = CharSet::Ascii;
  std::string buffer;  // that line translated (ANSI, UTF-8)
  std::size_t length = 0;
  LineCopy copy;
  std::vector<LineMarks> longLines;
  std::uint64_t uses = 0;
  LongestLine longest;
  // Lines rendered so far (start-state catch-up included): lets a test or a
  // benchmark see how much lexing a drawing cost.
  std::uint32_t linesRendered = 0;

  // A new file is shown: no view or mark of the last one stays.
  void Forget() {
    source = nullptr;
    longLines.clear();
    longest = LongestLine{};
  }
};

// The bytes of a UTF-8 byte-order mark.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The line's text as shown: as stored in ASCII, through kAnsiTable in ANSI,
// each UTF-8 sequence as its code page 437 byte in UTF-8 (without the
// byte-order mark that may start the file); empty for a line without text. Everything that lexes, searches or marks a
// line works on this text, so its characters are the cells. Valid until the next call for another line.
std::string_view LineView(const DisplayContext& display, const SourceLine& line);
// Renders the line from its stored start state; leaves the start state of
// the next line (AtLineEnd of the state after the last character processed)
// in display.currentState (unchanged for a line without text). Without
// limits the line is rendered from firstCell on, as many cells as a
// CellLine holds, and no character is left unlexed.
void CellsOfLine(const DisplayContext& display, CellLine& cells, const SourceLine& line, std::int64_t firstCell = 0);
// How many characters of a shown text rendering processes: all of them,
// unless tabs widen the line past its last cell.
std::size_t ProcessedLength(std::string_view text, std::uint8_t tabWidth);
// The cells a shown text makes without limits: its characters, tabs
// widened to the next stop.
std::int64_t TextCells(std::string_view text, std::uint8_t tabWidth);
// The cells of a line as rendered without limits, its line-end mark
// included when controls are shown.
std::int64_t LineCells(const DisplayContext& display, const SourceLine& line);
// What rendering the line would leave in display.currentState, without the
// cells: the catch-up of start states before a line far down the file.
void LexLine(const DisplayContext& display, const SourceLine& line);
// Brings the start states up to date through line n, renders it and paints
// the search match. Without limits it renders from firstCell on.
void RenderLine(const DisplayContext& display, std::int64_t n, CellLine& cells, std::int64_t firstCell = 0);

}  // namespace spiegel
