#include "platform/terminal/screen_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "platform/pc.h"

namespace spiegel::platform {

namespace {

// PC colour order (blue 1, green 2, cyan 3, red 4, ...) to ANSI order (red 1,
// green 2, yellow 3, blue 4, ...).
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendDecimal(std::string& out, int value) {
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// A cursor move by `count` cells (CSI n and the final byte); the terminal
// takes a left-out count as 1.
void AppendCursorMove(std::string& out, int count, char final) {
  out += "\x1b[";
  if (count != 1) AppendDecimal(out, count);
  out += final;
}

// A vertical move, down by line feeds where they are no longer than the
// count, up by a count.
void AppendMoveDown(std::string& out, int lines) {
  if (lines > 0 && lines <= 2)
    out.append(static_cast<std::size_t>(lines), '\n');
  else if (lines != 0)
    AppendCursorMove(out, std::abs(lines), lines > 0 ? 'B' : 'A');
}

void KeepShorter(std::string& best, const std::string& candidate) {
  if (candidate.size() < best.size()) best = candidate;
}

// A blank shows only its background; the blink bit stays with it, as some
// terminals show blinking as a bright background.
bool IsBlank(std::uint8_t character) { return character == ' ' || character == 0; }
constexpr std::uint8_t kBackgroundBits = 0xF0;

}  // namespace

std::string ColourSequence(std::uint8_t attribute) {
  std::string sequence = "\x1b[0;";
  AppendDecimal(sequence, (attribute & 0x08 ? 90 : 30) + kAnsiOfPc[attribute & 0x07]);
  sequence += ';';
  AppendDecimal(sequence, 40 + kAnsiOfPc[attribute >> 4 & 0x07]);
  if (attribute & 0x80) sequence += ";5";
  return sequence + "m";
}

ScreenWriter::ScreenWriter(int rows, TerminalEncoding encoding, bool backColourErase)
    : rows_(rows),
      encoding_(encoding),
      backColourErase_(backColourErase),
      terminalRows_(rows),
      terminalColumns_(kScreenColumns) {
  SetRows(rows);
}

void ScreenWriter::SetTerminalSize(int rows, int columns) {
  terminalRows_ = rows;
  terminalColumns_ = columns;
  std::fill(stale_.begin(), stale_.end(), true);
}

void ScreenWriter::Invalidate() {
  std::fill(shown_.begin(), shown_.end(), kUnknown);
  std::fill(stale_.begin(), stale_.end(), true);
  scrolls_.clear();
  clearFirst_ = true;
  pen_.reset();
  cursorVisible_.reset();
  cursorColumn_ = cursorRow_ = -1;
}

void ScreenWriter::SetRows(int rows) {
  rows_ = rows;
  shown_.assign(static_cast<std::size_t>(rows * kScreenColumns), kUnknown);
  rendered_.assign(static_cast<std::size_t>(rows * kScreenColumns * 2), 0);
  stale_.assign(static_cast<std::size_t>(rows), true);
  Invalidate();
}

void ScreenWriter::ShowNotice(std::span<const std::string> lines) {
  Append("\x1b[0m\x1b[r\x1b[?25l\x1b[2J");
  const int top = std::max(0, (terminalRows_ - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int column = std::max(0, (terminalColumns_ - static_cast<int>(lines[i].size())) / 2);
    Append("\x1b[");
    AppendDecimal(out_, top + static_cast<int>(i) + 1);
    Append(";");
    AppendDecimal(out_, column + 1);
    Append("H");
    Append(lines[i]);
  }
  Invalidate();
}

bool ScreenWriter::LooksSame(std::uint32_t shown, std::uint32_t wanted) {
  if (shown == wanted) return true;
  return shown != kUnknown && IsBlank(static_cast<std::uint8_t>(shown)) && IsBlank(static_cast<std::uint8_t>(wanted)) &&
         ((shown >> 8) & kBackgroundBits) == ((wanted >> 8) & kBackgroundBits);
}

bool ScreenWriter::DrawsWithPen(std::uint32_t cell) const {
  if (cell == kUnknown || !pen_) return false;
  const auto attribute = static_cast<std::uint8_t>(cell >> 8);
  return attribute == *pen_ ||
         (IsBlank(static_cast<std::uint8_t>(cell)) && (attribute & kBackgroundBits) == (*pen_ & kBackgroundBits));
}

void ScreenWriter::SetRegion(int top, int bottom) {
  if (region_ && region_->first == top && region_->second == bottom) return;
  Append("\x1b[");
  AppendDecimal(out_, top + 1);
  Append(";");
  AppendDecimal(out_, bottom + 1);
  Append("r");
  region_ = std::pair{top, bottom};
  // Setting the margins homes the cursor.
  cursorColumn_ = cursorRow_ = 0;
}

void ScreenWriter::Scroll(int top, int bottom, bool up) {
  if (top < 0 || top >= bottom || bottom >= rows_) return;
  const auto rowAt = [this](int row) { return shown_.begin() + row * kScreenColumns; };
  if (bottom >= terminalRows_ || clearFirst_) {
    // The region is not all on the terminal: paint it again instead.
    std::fill(rowAt(top), rowAt(bottom + 1), kUnknown);
    std::fill(stale_.begin() + top, stale_.begin() + bottom + 1, true);
    return;
  }
  // Sent with the next Render, which knows what the freed row will hold.
  // What is known of each row moves with it; the freed row is unknown.
  scrolls_.push_back({top, bottom, up});
  const auto renderedAt = [this](int row) { return rendered_.begin() + CellOffset(0, row); };
  const auto staleAt = [this](int row) { return stale_.begin() + row; };
  if (up) {
    std::copy(rowAt(top + 1), rowAt(bottom + 1), rowAt(top));
    std::copy(renderedAt(top + 1), renderedAt(bottom + 1), renderedAt(top));
    std::copy(staleAt(top + 1), staleAt(bottom + 1), staleAt(top));
  } else {
    std::copy_backward(rowAt(top), rowAt(bottom), rowAt(bottom + 1));
    std::copy_backward(renderedAt(top), renderedAt(bottom), renderedAt(bottom + 1));
    std::copy_backward(staleAt(top), staleAt(bottom), staleAt(bottom + 1));
  }
  const int freed = up ? bottom : top;
  std::fill(rowAt(freed), rowAt(freed + 1), kUnknown);
  stale_[static_cast<std::size_t>(freed)] = true;
}

int ScreenWriter::SendScrolls(std::span<const std::uint8_t> cells) {
  int freed = 0;
  // A terminal wider than the screen scrolls its whole rows. There the freed
  // row is filled in the default colours, which right of the screen are the
  // terminal's own blank (also where GNU screen was taken for a terminal that
  // does erase in colour), and then painted whole.
  const bool wide = terminalColumns_ > kScreenColumns;
  const bool eraseInPen = backColourErase_ && scrolls_.size() == 1 && !wide;
  if (wide) {
    Append("\x1b[0m");
    pen_.reset();
  }
  for (const PendingScroll& scroll : scrolls_) {
    // The margins stay set for the next scroll of the same rows. A line
    // feed on the bottom margin moves the region up, a reverse index on the
    // top margin moves it down, and the cursor is then where the freed row
    // starts.
    SetRegion(scroll.top, scroll.bottom);
    freed = scroll.up ? scroll.bottom : scroll.top;
    MoveTo(0, freed);
    // A terminal that erases in the current colour fills the freed row
    // with the pen's background: the one the row ends in saves its blanks.
    if (eraseInPen) SetErasePen(cells[static_cast<std::size_t>(CellOffset(kScreenColumns - 1, freed) + 1)]);
    Append(scroll.up ? "\n" : "\x1bM");
  }
  if (eraseInPen) std::fill_n(shown_.begin() + freed * kScreenColumns, kScreenColumns, ErasedCell());
  scrolls_.clear();
  return freed;
}

bool ScreenWriter::VerticalMoveStays(int from, int to) const {
  // Relative moves stop at a margin they would cross, and a line feed on
  // the bottom margin would scroll.
  if (!region_) return true;
  const auto [top, bottom] = *region_;
  return !(from <= bottom && to > bottom) && !(from >= top && to < top);
}

void ScreenWriter::MoveTo(int column, int row) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  // The absolute move, row 1 and column 1 left out where the terminal
  // takes them as given; from a known row the relative ones, vertical and
  // then across from the cursor's column or from a carriage return. The
  // shortest goes.
  std::string best = "\x1b[";
  if (row != 0 || column != 0) AppendDecimal(best, row + 1);
  if (column != 0) {
    best += ';';
    AppendDecimal(best, column + 1);
  }
  best += 'H';
  if (cursorRow_ >= 0 && VerticalMoveStays(cursorRow_, row)) {
    std::string move;
    AppendMoveDown(move, row - cursorRow_);
    const std::size_t vertical = move.size();
    if (cursorColumn_ >= 0) {
      AppendMoveAcross(move, row, cursorColumn_, column, row == cursorRow_);
      KeepShorter(best, move);
      move.resize(vertical);
    }
    move += '\r';
    AppendMoveAcross(move, row, 0, column, false);
    KeepShorter(best, move);
  }
  Append(best);
  cursorColumn_ = column;
  cursorRow_ = row;
}

void ScreenWriter::AppendMoveAcross(std::string& out, int row, int from, int to, bool overShownCells) const {
  if (to < from) {
    if (from - to <= 4)
      out.append(static_cast<std::size_t>(from - to), '\b');
    else
      AppendCursorMove(out, from - to, 'D');
    return;
  }
  if (to == from) return;
  const std::size_t start = out.size();
  AppendCursorMove(out, to - from, 'C');
  // Sending the cells in between again moves too: where the pen draws them
  // as they are shown and they are shorter.
  const std::size_t moveSize = out.size() - start;
  if (!overShownCells || static_cast<std::size_t>(to - from) >= moveSize) return;
  std::string cells;
  for (int c = from; c < to && cells.size() < moveSize; ++c) {
    const std::uint32_t cell = shown_[static_cast<std::size_t>(row * kScreenColumns + c)];
    if (!DrawsWithPen(cell)) return;
    cells += GlyphBytes(static_cast<std::uint8_t>(cell), encoding_);
  }
  if (!cells.empty() && cells.size() < moveSize) out.replace(start, moveSize, cells);
}

void ScreenWriter::SetPen(std::uint8_t attribute) {
  if (pen_ == attribute) return;
  std::string sequence = ColourSequence(attribute);
  if (pen_) {
    // Only what changes, if that is shorter than setting all.
    std::string change = "\x1b[";
    const auto add = [&](int code) {
      if (change.size() > 2) change += ';';
      AppendDecimal(change, code);
    };
    if ((*pen_ & 0x0F) != (attribute & 0x0F)) add((attribute & 0x08 ? 90 : 30) + kAnsiOfPc[attribute & 0x07]);
    if ((*pen_ & 0x70) != (attribute & 0x70)) add(40 + kAnsiOfPc[attribute >> 4 & 0x07]);
    if ((*pen_ & 0x80) != (attribute & 0x80)) add(attribute & 0x80 ? 5 : 25);
    change += 'm';
    if (change.size() < sequence.size()) sequence = change;
  }
  Append(sequence);
  pen_ = attribute;
}

void ScreenWriter::Render(std::span<const std::uint8_t> cells, const TerminalCursor& cursor) {
  if (clearFirst_) {
    // Whatever wrote to the terminal meanwhile may have left it in any
    // state: the character set, insert and origin mode as the cells and
    // moves assume them, no colour, no margins, then the clear.
    Append("\x1b(B\x0f\x1b[4l\x1b[?6l\x1b[0m\x1b[r\x1b[2J");
    clearFirst_ = false;
    pen_.reset();
    region_.reset();
    cursorColumn_ = cursorRow_ = 0;
  }
  const int rows = std::min(rows_, terminalRows_);
  // The row a scroll freed comes first: the cursor is already there.
  const int first = scrolls_.empty() ? 0 : SendScrolls(cells);
  for (int i = 0; i < rows; ++i) RenderRow(cells, (first + i) % rows);
  const int columns = std::min(kScreenColumns, terminalColumns_);
  const bool visible =
      cursor.visible && cursor.row >= 0 && cursor.row < rows && cursor.column >= 0 && cursor.column < columns;
  if (visible) {
    MoveTo(cursor.column, cursor.row);
    if (cursorVisible_ != true) Append("\x1b[?25h");
  } else if (cursorVisible_ != false) {
    Append("\x1b[?25l");
  }
  cursorVisible_ = visible;
}

void ScreenWriter::RenderRow(std::span<const std::uint8_t> cells, int row) {
  constexpr std::size_t kRowBytes = kScreenColumns * 2;
  const auto videoRow = cells.subspan(static_cast<std::size_t>(CellOffset(0, row)), kRowBytes);
  const auto renderedRow = rendered_.begin() + CellOffset(0, row);
  if (!stale_[static_cast<std::size_t>(row)] && std::equal(videoRow.begin(), videoRow.end(), renderedRow)) return;
  std::copy(videoRow.begin(), videoRow.end(), renderedRow);
  stale_[static_cast<std::size_t>(row)] = false;

  const int columns = std::min(kScreenColumns, terminalColumns_);
  const auto cellAt = [&](int column) {
    return static_cast<std::uint32_t>(videoRow[static_cast<std::size_t>(column) * 2] |
                                      videoRow[static_cast<std::size_t>(column) * 2 + 1] << 8);
  };
  std::uint32_t* shown = shown_.data() + row * kScreenColumns;
  // Where the row's last run of blanks in one background starts: with a
  // terminal that erases in the current colour, one erase to the end of
  // the line sends them if enough of them changed.
  int erase = columns;
  if (backColourErase_) {
    const std::uint32_t last = cellAt(columns - 1);
    int start = columns;
    while (start > 0 && IsBlank(static_cast<std::uint8_t>(cellAt(start - 1))) &&
           ((cellAt(start - 1) >> 8) & kBackgroundBits) == ((last >> 8) & kBackgroundBits))
      --start;
    if (IsBlank(static_cast<std::uint8_t>(last)) && !(last & 0x8000)) {
      int first = columns;
      int changed = 0;
      for (int column = start; column < columns; ++column) {
        if (LooksSame(shown[column], cellAt(column))) continue;
        first = std::min(first, column);
        ++changed;
      }
      if (changed >= kEraseAtLeast) erase = first;
    }
  }
  for (int column = 0; column < erase; ++column) {
    const std::uint32_t cell = cellAt(column);
    if (LooksSame(shown[column], cell)) continue;
    HideCursor();
    MoveTo(column, row);
    const auto character = static_cast<std::uint8_t>(cell);
    if (!DrawsWithPen(cell)) SetPen(PenFor(cells, row, column));
    Append(GlyphBytes(character, encoding_));
    shown[column] = static_cast<std::uint32_t>(character | *pen_ << 8);
    // After the terminal's last column the cursor stays there or wraps,
    // depending on the terminal: the next cell moves it explicitly.
    cursorColumn_ = column + 1 < columns ? column + 1 : -1;
  }
  if (erase < columns) {
    HideCursor();
    MoveTo(erase, row);
    SetErasePen(static_cast<std::uint8_t>(cellAt(columns - 1) >> 8));
    if (terminalColumns_ > kScreenColumns) {
      // An erase to the end of the line would colour the terminal's columns
      // right of the screen too: the screen's blanks are erased by count.
      Append("\x1b[");
      AppendDecimal(out_, columns - erase);
      Append("X");
    } else {
      Append("\x1b[K");
    }
    std::fill(shown + erase, shown + columns, ErasedCell());
  }
}

void ScreenWriter::SetErasePen(std::uint8_t attribute) {
  // What a terminal erases gets the background only, never blinking.
  if (!pen_ || (*pen_ & kBackgroundBits) != (attribute & 0x70))
    SetPen(static_cast<std::uint8_t>(((pen_ ? *pen_ : attribute) & 0x0F) | (attribute & 0x70)));
}

std::uint32_t ScreenWriter::ErasedCell() const { return static_cast<std::uint32_t>(' ' | (*pen_ & 0x70) << 8); }

void ScreenWriter::HideCursor() {
  // The cursor would flicker across the screen while cells are sent.
  if (cursorVisible_ == false) return;
  Append("\x1b[?25l");
  cursorVisible_ = false;
}

std::uint8_t ScreenWriter::PenFor(std::span<const std::uint8_t> cells, int row, int column) const {
  const auto at = static_cast<std::size_t>(CellOffset(column, row));
  const std::uint8_t attribute = cells[at + 1];
  if (!IsBlank(cells[at])) return attribute;
  // A blank shows only its background: it takes the colour of the next
  // character on the same background, so that one colour change serves
  // both, or else keeps the pen's foreground.
  for (int next = column + 1; next < kScreenColumns; ++next) {
    const auto there = static_cast<std::size_t>(CellOffset(next, row));
    if ((cells[there + 1] & kBackgroundBits) != (attribute & kBackgroundBits)) break;
    if (!IsBlank(cells[there])) return cells[there + 1];
  }
  return pen_ ? static_cast<std::uint8_t>((*pen_ & 0x0F) | (attribute & kBackgroundBits)) : attribute;
}

std::string ScreenWriter::TakeOutput() {
  std::string bytes;
  bytes.swap(out_);
  return bytes;
}

}  // namespace spiegel::platform
