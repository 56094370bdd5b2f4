// What the screen writer sends, played into a terminal emulator, must show
// exactly the cells it was given: whatever shortcuts it takes in moves,
// colours, blanks and scrolls. On a wider terminal the columns right of the
// screen stay blank in the default colours.
#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/screen_writer.h"

namespace spiegel::platform {
namespace {

constexpr int kRows = 8;
constexpr int kColumns = 80;
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Emulator {
  explicit Emulator(int columns) : vterm(vterm_new(kRows, columns)), screen(vterm_obtain_screen(vterm)) {
    vterm_set_utf8(vterm, 1);
    vterm_screen_reset(screen, 1);
    Feed("\x1b[?7l");  // as the session sends it on entering
  }
  ~Emulator() { vterm_free(vterm); }
  void Feed(const std::string& bytes) { vterm_input_write(vterm, bytes.data(), bytes.size()); }
  VTermScreenCell Cell(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    return cell;
  }
  VTerm* vterm;
  VTermScreen* screen;
};

// The first cell where the emulator shows something else than `cells`, or
// an empty string. A blank shows only its background and blink. Right of the
// screen, up to `terminalColumns`, every cell is the terminal's own blank.
std::string Difference(const Emulator& emulator, const std::vector<std::uint8_t>& cells, int terminalColumns) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = kColumns; column < terminalColumns; ++column) {
      const VTermScreenCell cell = emulator.Cell(column, row);
      if ((cell.chars[0] != 0 && cell.chars[0] != ' ') || !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || cell.attrs.reverse ||
          cell.attrs.blink) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": shows U+" +
               std::to_string(cell.chars[0]) + " on " +
               (VTERM_COLOR_IS_INDEXED(&cell.bg) ? std::to_string(cell.bg.indexed.idx) : std::string("default")) +
               ", right of the screen";
      }
    }
    for (int column = 0; column < kColumns; ++column) {
      const std::size_t at = static_cast<std::size_t>((row * kColumns + column) * 2);
      const std::uint8_t character = cells[at];
      const std::uint8_t attribute = cells[at + 1];
      const VTermScreenCell cell = emulator.Cell(column, row);
      const char32_t shown = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
      const char32_t wanted = character == 0 ? U' ' : kCp437ToUnicode[character];
      const bool blank = wanted == U' ';
      const int foreground = (attribute & 0x08 ? 8 : 0) + kAnsiOfPc[attribute & 0x07];
      const int background = kAnsiOfPc[attribute >> 4 & 0x07];
      const bool sameForeground = VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx == foreground;
      const bool sameBackground = VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx == background;
      if (shown != wanted || !sameBackground || (!blank && !sameForeground) ||
          (cell.attrs.blink != 0) != ((attribute & 0x80) != 0)) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": shows U+" +
               std::to_string(static_cast<std::uint32_t>(shown)) + " on " +
               (VTERM_COLOR_IS_INDEXED(&cell.bg) ? std::to_string(cell.bg.indexed.idx) : std::string("default")) +
               (cell.attrs.blink ? " blinking" : "") + ", wants " + std::to_string(character) + " in " +
               std::to_string(attribute);
      }
    }
  }
  return "";
}

// What may reach the terminal from elsewhere: text in colours, margins and
// scrolls within them, the line-drawing character set, insert and origin
// mode, a shown cursor.
const std::array<std::string, 4> kGarbage = {
    "\x1b[41;33;1;7mDurcheinander\x1b[2;5r\x1b[5;1H\n\n\x1bM\x1b[?25h",
    "\x1b(0lqqk\x0e\x1b[3;40Hxx",
    "\x1b[4h\x1b[1;1Hinsert\x1b[3;6r\x1b[?6h\x1b[1;1Horigin",
    "\x1b[2J\x1b[10;10H\r\n\r\n\x1b[44m\x1b[K",
};

TEST(ScreenWriterInAnEmulator, ShowsExactlyTheCellsThroughRandomChangesAndScrolls) {
  std::mt19937 random(20261222);
  // Few characters and colours, so that runs, gaps and blanks of every kind
  // come up; the line and block glyphs take three bytes each.
  const std::array<std::uint8_t, 8> characters = {' ', ' ', 0, 'a', 'Z', 0xC4, 0xDB, 0x14};
  const std::array<std::uint8_t, 7> attributes = {0x07, 0x1F, 0x1E, 0x17, 0x9E, 0x70, 0x0E};
  std::vector<std::uint8_t> cells;
  const auto anyCell = [&] {
    return std::pair{characters[random() % characters.size()], attributes[random() % attributes.size()]};
  };

  // A text and blanks in one colour to the end of the row, as most source
  // lines are: what an erase to the end of the line can send.
  const auto shortLine = [&](int row) {
    const int length = static_cast<int>(random() % 20);
    const std::uint8_t blank = attributes[random() % attributes.size()];
    for (int c = 0; c < kColumns; ++c) {
      const auto at = static_cast<std::size_t>((row * kColumns + c) * 2);
      std::tie(cells[at], cells[at + 1]) = c < length ? anyCell() : std::pair<std::uint8_t, std::uint8_t>{' ', blank};
    }
  };

  for (int run = 0; run < 80; ++run) {
    // Both kinds of terminal: those that erase in the current colour and
    // those that do not (the emulator does, so the second never relies on it);
    // as wide as the screen and wider.
    const bool erasesInColour = run % 2 == 1;
    const int terminalColumns = run % 4 < 2 ? kColumns : 120;
    Emulator emulator(terminalColumns);
    ScreenWriter writer(kRows, TerminalEncoding::Utf8, erasesInColour);
    writer.SetTerminalSize(kRows, terminalColumns);
    cells.assign(kRows * kColumns * 2, 0);
    for (std::size_t i = 0; i < cells.size(); i += 2) std::tie(cells[i], cells[i + 1]) = anyCell();
    for (int step = 0; step < 200; ++step) {
      const int change = static_cast<int>(random() % 5);
      if (step % 50 == 49) {
        // The terminal's contents are lost (a resize, a stop, something
        // written behind the writer's back): all again.
        emulator.Feed(kGarbage[random() % kGarbage.size()]);
        writer.Invalidate();
      } else if (change == 4) {
        for (int r = 0; r < 3; ++r) shortLine(static_cast<int>(random() % kRows));
      } else if (change == 0) {
        // A scroll of some rows, up or down, as the console makes it: the
        // writer is told, the rows move, the freed row gets new cells.
        const int top = static_cast<int>(random() % (kRows - 1));
        const int bottom = top + 1 + static_cast<int>(random() % static_cast<unsigned>(kRows - 1 - top));
        const bool up = random() % 2 == 0;
        writer.Scroll(top, bottom, up);
        const auto rowAt = [&](int row) { return cells.begin() + row * kColumns * 2; };
        if (up) {
          std::copy(rowAt(top + 1), rowAt(bottom + 1), rowAt(top));
        } else {
          std::copy_backward(rowAt(top), rowAt(bottom), rowAt(bottom + 1));
        }
        const int freed = up ? bottom : top;
        if (random() % 2 == 0) {
          shortLine(freed);
        } else {
          for (int c = 0; c < kColumns; ++c) {
            std::tie(cells[static_cast<std::size_t>((freed * kColumns + c) * 2)],
                     cells[static_cast<std::size_t>((freed * kColumns + c) * 2 + 1)]) = anyCell();
          }
        }
        // Now and then more changes before the screen is sent.
        if (random() % 4 == 0) continue;
      } else {
        // A few cells or runs anywhere.
        const int runs = 1 + static_cast<int>(random() % 6);
        for (int r = 0; r < runs; ++r) {
          const int start = static_cast<int>(random() % (kRows * kColumns));
          const int length = 1 + static_cast<int>(random() % 12);
          const auto [character, attribute] = anyCell();
          for (int k = start; k < std::min(start + length, kRows * kColumns); ++k) {
            cells[static_cast<std::size_t>(2 * k)] = random() % 3 == 0 ? anyCell().first : character;
            cells[static_cast<std::size_t>(2 * k + 1)] = attribute;
          }
        }
      }
      const TerminalCursor cursor{random() % 2 == 0, static_cast<int>(random() % kColumns),
                                  static_cast<int>(random() % kRows)};
      writer.Render(cells, cursor);
      emulator.Feed(writer.TakeOutput());
      ASSERT_EQ(Difference(emulator, cells, terminalColumns), "")
          << "run " << run << ", " << terminalColumns << " columns, step " << step;
      if (cursor.visible) {
        VTermPos position{};
        vterm_state_get_cursorpos(vterm_obtain_state(emulator.vterm), &position);
        ASSERT_EQ(position.col, cursor.column) << "run " << run << ", step " << step;
        ASSERT_EQ(position.row, cursor.row) << "run " << run << ", step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace spiegel::platform
