/*
 * Draws text straight into video memory as pairs of character and attribute bytes, and hands out
 * keys one byte at a time. Cursor coordinates are held as absolute cells, while callers pass
 * positions relative to the window. Output runs through PutCell, which stamps the current
 * attribute, and the hardware cursor is moved once the cells are written. Keys come from three
 * places in a fixed order: a scan code still owed, the held queue, then the PC.
 */
#include "console/text_console.h"

#include <algorithm>
#include <string>

namespace spiegel {

using platform::kScreenColumns;

void TextConsole::Init() {
  const std::uint8_t mode = pc_.VideoMode();
  if (mode > 3 && mode != 7) pc_.SetVideoMode(3);
  window = TextWindow{0, 0, static_cast<std::uint8_t>(kScreenColumns - 1), pc_.RowsMinusOne()};
  const auto [column, row] = pc_.CursorPosition();
  cursorColumn_ = std::min<int>(column, window.right);
  cursorRow_ = std::min<int>(row, window.bottom);
  // Bit 7 of the attribute is dropped, so 9Fh under the cursor becomes 1Fh. The cursor must
  // already be clamped to the window here, because it picks the cell to read.
  attribute = CellAt(cursorColumn_, cursorRow_)[1] & 0x7F;
  pendingScan_ = -1;
}

std::uint8_t* TextConsole::CellAt(int column, int row) {
  return pc_.VideoMemory().data() + platform::CellOffset(column, row);
}

void TextConsole::SyncCursor() {
  pc_.SetCursorPosition(static_cast<std::uint8_t>(cursorColumn_), static_cast<std::uint8_t>(cursorRow_));
}

void TextConsole::SetCursor(int column, int row) {
  // Narrowing comes before the range check, so 257 counts as column 1 and 256 as 0, which is
  // ignored.
  const auto x = static_cast<std::uint8_t>(column);
  const auto y = static_cast<std::uint8_t>(row);
  if (x < 1 || y < 1) return;
  if (x - 1 + window.left > window.right || y - 1 + window.top > window.bottom) return;
  cursorColumn_ = window.left + x - 1;
  cursorRow_ = window.top + y - 1;
  SyncCursor();
}

void TextConsole::PutCell(int column, int row, std::uint8_t character) {
  std::uint8_t* cell = CellAt(column, row);
  cell[0] = character;
  cell[1] = attribute;
}

void TextConsole::ClearCells(int row, int fromColumn, int toColumn) {
  for (int column = fromColumn; column <= toColumn; ++column) PutCell(column, row, ' ');
}

void TextConsole::ScrollWindowRows(int from, int to, bool up) {
  if (from > to) return;
  const bool fullWidth = window.left == 0 && window.right == kScreenColumns - 1;
  if (fullWidth) pc_.WillScrollRows(from, to, up);
  const int width = (window.right - window.left + 1) * 2;
  if (up) {
    // Rows are copied from the top down, so that each is read before it is overwritten; moving
    // down needs the opposite order. With from equal to to nothing is copied and the row is only
    // cleared.
    for (int row = from; row < to; ++row) std::copy_n(CellAt(window.left, row + 1), width, CellAt(window.left, row));
    ClearCells(to, window.left, window.right);
  } else {
    for (int row = to; row > from; --row) std::copy_n(CellAt(window.left, row - 1), width, CellAt(window.left, row));
    ClearCells(from, window.left, window.right);
  }
}

void TextConsole::NextRow() {
  cursorColumn_ = window.left;
  if (cursorRow_ < window.bottom)
    ++cursorRow_;
  else
    ScrollWindowRows(window.top, window.bottom, true);
}

// The step to the next row comes right after the last column is filled, so a character in the
// bottom right cell scrolls the window at once. Control characters are drawn as cells, not obeyed.
void TextConsole::Write(std::string_view text) {
  for (char c : text) {
    PutCell(cursorColumn_, cursorRow_, static_cast<std::uint8_t>(c));
    if (cursorColumn_ < window.right)
      ++cursorColumn_;
    else
      NextRow();
  }
  SyncCursor();
}

void TextConsole::WriteChar(char character) { Write(std::string_view(&character, 1)); }

void TextConsole::WriteInt(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  // 42 in width 5 gets three spaces in front; a number wider than the field is written whole.
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  Write(digits);
}

void TextConsole::WriteLineEnd() {
  NextRow();
  SyncCursor();
}

void TextConsole::ClearToEndOfLine() { ClearCells(cursorRow_, cursorColumn_, window.right); }

void TextConsole::ClearWindow() {
  for (int row = window.top; row <= window.bottom; ++row) ClearCells(row, window.left, window.right);
  cursorColumn_ = window.left;
  cursorRow_ = window.top;
  SyncCursor();
}

void TextConsole::InsertLine() { ScrollWindowRows(cursorRow_, window.bottom, false); }

void TextConsole::DeleteLine() { ScrollWindowRows(cursorRow_, window.bottom, true); }

void TextConsole::CheckBreak() {
  if (pc_.TakeBreak()) throw ProgramExit{255, {}};
}

bool TextConsole::KeyPressed() {
  CheckBreak();
  return pendingScan_ >= 0 || !held_.empty() || pc_.KeyWaiting();
}

std::uint8_t TextConsole::ReadKey() {
  CheckBreak();
  if (pendingScan_ >= 0) {
    const auto scan = static_cast<std::uint8_t>(pendingScan_);
    pendingScan_ = -1;
    return scan;
  }
  std::uint16_t key = 0;
  if (!held_.empty()) {
    key = held_.front();
    held_.erase(held_.begin());
  } else {
    key = pc_.ReadKey();
    // A break may arrive while the read waits for a key.
    CheckBreak();
  }
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  // A key of 4B00h returns 0 now and 4Bh on the next call, ahead of any held key.
  if (character == 0) pendingScan_ = key >> 8;
  return character;
}

bool TextConsole::TakeWaitingCharacter(std::uint8_t character) {
  CheckBreak();
  while (pc_.KeyWaiting()) {
    held_.push_back(pc_.ReadKey());
    CheckBreak();
  }
  const auto found =
      std::find_if(held_.begin(), held_.end(), [&](std::uint16_t key) { return (key & 0xFF) == character; });
  if (found == held_.end()) return false;
  held_.erase(found);
  return true;
}

}  // namespace spiegel
