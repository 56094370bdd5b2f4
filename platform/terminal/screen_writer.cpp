#include "platform/terminal/screen_writer.h"

#include <algorithm>
#include <string_view>

#include "platform/cp437.h"
#include "platform/pc.h"

namespace spiegel::platform {

namespace {

// Stand-ins for terminals without UTF-8: the control pictures 00h-1Fh, then
// 80h-FFh; the letters lose their accents, the lines become + - | =, the
// blocks #.
constexpr std::string_view kAsciiLow = " oO****.#o#mfdd*><|!PS_|^v><L-^v";
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "asGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128);

std::string Utf8Of(char32_t codePoint) {
  std::string bytes;
  if (codePoint < 0x80) {
    bytes += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    bytes += static_cast<char>(0xC0 | codePoint >> 6);
    bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    bytes += static_cast<char>(0xE0 | codePoint >> 12);
    bytes += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return bytes;
}

struct GlyphTables {
  std::array<std::string, 256> utf8;
  std::array<std::string, 256> ascii;
  GlyphTables() {
    for (std::size_t b = 0; b < 256; ++b) {
      utf8[b] = b == 0 ? std::string(" ") : Utf8Of(kCp437ToUnicode[b]);
      char stand = static_cast<char>(b);
      if (b < 0x20) stand = kAsciiLow[b];
      if (b == 0x7F) stand = '^';
      if (b >= 0x80) stand = kAsciiHigh[b - 0x80];
      ascii[b] = std::string(1, stand);
    }
  }
};

const GlyphTables& Glyphs() {
  static const GlyphTables tables;
  return tables;
}

// PC colour order (blue 1, green 2, cyan 3, red 4, ...) to ANSI order (red 1,
// green 2, yellow 3, blue 4, ...).
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

const std::string& GlyphBytes(std::uint8_t character, bool utf8) {
  return utf8 ? Glyphs().utf8[character] : Glyphs().ascii[character];
}

std::string ColourSequence(std::uint8_t attribute) {
  const int foreground = (attribute & 0x08 ? 90 : 30) + kAnsiOfPc[attribute & 0x07];
  const int background = 40 + kAnsiOfPc[attribute >> 4 & 0x07];
  std::string sequence = "\x1b[0;" + std::to_string(foreground) + ";" + std::to_string(background);
  if (attribute & 0x80) sequence += ";5";
  return sequence + "m";
}

ScreenWriter::ScreenWriter(int rows, bool utf8)
    : rows_(rows),
      utf8_(utf8),
      terminalRows_(rows),
      terminalColumns_(kScreenColumns),
      shown_(static_cast<std::size_t>(rows * kScreenColumns), kUnknown) {}

void ScreenWriter::SetTerminalSize(int rows, int columns) {
  terminalRows_ = rows;
  terminalColumns_ = columns;
}

void ScreenWriter::Invalidate() {
  std::fill(shown_.begin(), shown_.end(), kUnknown);
  clearFirst_ = true;
  pen_.reset();
  cursorVisible_.reset();
  cursorColumn_ = cursorRow_ = -1;
}

void ScreenWriter::Scroll(int top, int bottom, bool up) {
  if (top < 0 || top >= bottom || bottom >= rows_) return;
  const auto rowAt = [this](int row) { return shown_.begin() + row * kScreenColumns; };
  if (bottom >= terminalRows_ || clearFirst_) {
    // The region is not all on the terminal: paint it again instead.
    std::fill(rowAt(top), rowAt(bottom + 1), kUnknown);
    return;
  }
  // Set the region, delete or insert a line at its top, free the region
  // again (which also homes the cursor).
  Append("\x1b[");
  AppendNumber(top + 1);
  Append(";");
  AppendNumber(bottom + 1);
  Append("r\x1b[");
  AppendNumber(top + 1);
  Append(up ? ";1H\x1b[M\x1b[r" : ";1H\x1b[L\x1b[r");
  cursorColumn_ = cursorRow_ = -1;
  if (up) {
    std::copy(rowAt(top + 1), rowAt(bottom + 1), rowAt(top));
    std::fill(rowAt(bottom), rowAt(bottom + 1), kUnknown);
  } else {
    std::copy_backward(rowAt(top), rowAt(bottom), rowAt(bottom + 1));
    std::fill(rowAt(top), rowAt(top + 1), kUnknown);
  }
}

void ScreenWriter::MoveTo(int column, int row) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  if (row == cursorRow_ && column > cursorColumn_ && cursorColumn_ >= 0) {
    Append("\x1b[");
    if (column - cursorColumn_ > 1) AppendNumber(column - cursorColumn_);
    Append("C");
  } else {
    Append("\x1b[");
    AppendNumber(row + 1);
    Append(";");
    AppendNumber(column + 1);
    Append("H");
  }
  cursorColumn_ = column;
  cursorRow_ = row;
}

void ScreenWriter::Render(std::span<const std::uint8_t> cells, const TerminalCursor& cursor) {
  if (clearFirst_) {
    Append("\x1b[0m\x1b[H\x1b[2J");
    clearFirst_ = false;
    pen_.reset();
    cursorColumn_ = cursorRow_ = 0;
  }
  const int rows = std::min(rows_, terminalRows_);
  const int columns = std::min(kScreenColumns, terminalColumns_);
  bool hidden = false;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const std::size_t index = static_cast<std::size_t>(row * kScreenColumns + column);
      const std::uint8_t character = cells[index * 2];
      const std::uint8_t attribute = cells[index * 2 + 1];
      const std::uint32_t cell = static_cast<std::uint32_t>(character | attribute << 8);
      if (shown_[index] == cell) continue;
      if (!hidden && cursorVisible_.value_or(true)) {
        // The cursor would flicker across the screen while cells are sent.
        Append("\x1b[?25l");
        cursorVisible_ = false;
      }
      hidden = true;
      MoveTo(column, row);
      if (pen_ != attribute) {
        Append(ColourSequence(attribute));
        pen_ = attribute;
      }
      Append(GlyphBytes(character, utf8_));
      shown_[index] = cell;
      // After the last column the cursor stays there or wraps, depending
      // on the terminal: the next cell moves it explicitly.
      cursorColumn_ = column + 1 < kScreenColumns ? column + 1 : -1;
    }
  }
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

std::string ScreenWriter::TakeOutput() {
  std::string bytes;
  bytes.swap(out_);
  return bytes;
}

}  // namespace spiegel::platform
