// Video memory to terminal bytes.
//
// The writer keeps the cells it last sent and sends only cells that look
// different (a blank shows only its background), with the shortest cursor
// move to each and only the colour attributes that change. A console scroll
// becomes the terminal's own scroll of that region, whose margins stay set
// for the next one; the row it frees is painted first. On a terminal that
// erases in the current colour, blanks to a row's end are one erase and a
// scrolled-in row counts as blank; elsewhere (GNU screen) every blank is a
// cell. On a terminal wider than the screen, its columns right of the screen
// stay blank in its default colours: erases there go by count, and a scroll
// fills the freed row in the default colours. Output gathers until
// TakeOutput(), so that a flush is one write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/terminal_encoding.h"

namespace spiegel::platform {

struct TerminalCursor {
  bool visible = false;
  int column = 0;  // 0-based cell
  int row = 0;
};

// The terminal's colour setting for a PC attribute: foreground 0-15 and
// background 0-7 in ANSI order, bit 7 blinking.
std::string ColourSequence(std::uint8_t attribute);

class ScreenWriter {
 public:
  // `backColourErase`: the terminal fills what it erases or scrolls in
  // with the current background colour.
  ScreenWriter(int rows, TerminalEncoding encoding, bool backColourErase = false);

  // The terminal's present size. Cells outside it are not sent (the
  // terminal would pile them onto its last row or column) and are painted
  // when a resize brings them back.
  void SetTerminalSize(int rows, int columns);
  // The terminal's contents and modes are unknown (at the start, after a
  // resize, a stop or a garbling): the next Render resets the modes the
  // writer relies on, clears it and paints every cell.
  void Invalidate();
  // The screen has this many rows from now on (a new text mode); the next
  // Render paints every cell.
  void SetRows(int rows);
  // Clears the terminal and shows these lines of ASCII text, centred, in
  // its default colours, instead of the screen; the next Render paints
  // every cell again.
  void ShowNotice(std::span<const std::string> lines);
  // The rows top..bottom (0-based, inclusive) move by one row on the
  // terminal, up or down; the row this frees is painted by the next Render.
  void Scroll(int top, int bottom, bool up);
  // Brings the terminal to `cells` (rows x 80 character and attribute byte
  // pairs) and the cursor.
  void Render(std::span<const std::uint8_t> cells, const TerminalCursor& cursor);
  // The bytes gathered since the last call.
  std::string TakeOutput();

 private:
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;

  // An erase to the end of the line beats sending this many blanks.
  static constexpr int kEraseAtLeast = 4;
  struct PendingScroll {
    int top;
    int bottom;
    bool up;
  };

  static bool LooksSame(std::uint32_t shown, std::uint32_t wanted);
  // Sends the scrolls told since the last Render; the row the last freed.
  int SendScrolls(std::span<const std::uint8_t> cells);
  void RenderRow(std::span<const std::uint8_t> cells, int row);
  void HideCursor();
  // The pen for an erase that leaves blanks in `attribute`'s background,
  // and the cell such an erase leaves.
  void SetErasePen(std::uint8_t attribute);
  std::uint32_t ErasedCell() const;
  // The colour to send a cell in that the pen cannot draw.
  std::uint8_t PenFor(std::span<const std::uint8_t> cells, int row, int column) const;
  // Whether the cell can be sent without changing the colour.
  bool DrawsWithPen(std::uint32_t cell) const;
  bool VerticalMoveStays(int from, int to) const;
  void SetRegion(int top, int bottom);
  void SetPen(std::uint8_t attribute);
  void MoveTo(int column, int row);
  // Appends the bytes that move the cursor along `row` from one column to
  // another; with `overShownCells`, sending the cells between again is one
  // way.
  void AppendMoveAcross(std::string& out, int row, int from, int to, bool overShownCells) const;
  void Append(std::string_view bytes) { out_.append(bytes); }

  int rows_;
  TerminalEncoding encoding_;
  bool backColourErase_;
  int terminalRows_;
  int terminalColumns_;
  std::vector<std::uint32_t> shown_;  // character | attribute << 8, or kUnknown
  // Each row's video memory as last rendered; a row that is still the same
  // and not marked stale since needs no look at its cells.
  std::vector<std::uint8_t> rendered_;
  std::vector<bool> stale_;
  std::vector<PendingScroll> scrolls_;
  bool clearFirst_ = true;
  std::optional<std::uint8_t> pen_;
  std::optional<std::pair<int, int>> region_;  // the scroll margins, if not the whole screen
  std::optional<bool> cursorVisible_;
  int cursorColumn_ = -1;  // -1: unknown
  int cursorRow_ = -1;
  std::string out_;
};

}  // namespace spiegel::platform
