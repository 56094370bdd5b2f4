// The text console: a window of cells on page 0 of video memory with a
// current attribute and a cursor, and the keyboard behind it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace spiegel {

// The console's output rectangle, absolute 0-based cells, edges inclusive.
struct TextWindow {
  std::uint8_t left = 0;
  std::uint8_t top = 0;
  std::uint8_t right = 79;
  std::uint8_t bottom = 24;
  bool operator==(const TextWindow&) const = default;
};

class TextConsole {
 public:
  explicit TextConsole(platform::Pc& pc) : pc_(pc) {}

  // Switches a graphics or unusual mode to 80-column colour text, makes the
  // window the whole screen and takes the attribute under the cursor.
  void Init();

  TextWindow window;
  std::uint8_t attribute = 0x07;

  // Cursor positions are 1-based and relative to the window. A position
  // outside the window is ignored (both coordinates taken as bytes).
  void SetCursor(int column, int row);
  int CursorColumn() const { return cursorColumn_ - window.left + 1; }
  int CursorRow() const { return cursorRow_ - window.top + 1; }

  void Write(std::string_view text);
  void WriteChar(char character);
  // Right-aligned in a field of the given width; width 0: the digits alone.
  void WriteInt(std::int64_t value, int width = 0);
  void WriteLineEnd();
  void ClearToEndOfLine();
  void ClearWindow();
  void InsertLine();
  void DeleteLine();

  // The keyboard; Ctrl-Break seen here ends the program with exit code 255.
  bool KeyPressed();
  // An extended key gives 0, and the next read its scan code.
  std::uint8_t ReadKey();
  // Takes every key waiting into the console's own queue, from which
  // ReadKey gives them in order, and removes from it the first whose
  // character code is `character`: whether there was one. A long command
  // looks for Esc so, without losing the keys typed ahead.
  bool TakeWaitingCharacter(std::uint8_t character);

 private:
  std::uint8_t* CellAt(int column, int row);
  void PutCell(int column, int row, std::uint8_t character);
  void ClearCells(int row, int fromColumn, int toColumn);
  // Moves the window's rows from..to by one row, up or down, and clears the
  // row that is freed.
  void ScrollWindowRows(int from, int to, bool up);
  void NextRow();
  void CheckBreak();
  void SyncCursor();

  platform::Pc& pc_;
  int cursorColumn_ = 0;  // absolute
  int cursorRow_ = 0;
  int pendingScan_ = -1;
  std::vector<std::uint16_t> held_;  // keys taken from the PC, not yet read
};

}  // namespace spiegel
