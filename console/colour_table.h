// The twenty attributes every part of the screen is drawn in: the syntax
// classes of the text and the roles of the user interface. A plain record,
// the console's lowest need, read by every layer above it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace spiegel {
// Indices into the colour table. 0..9 are the syntax classes, in the order of
// the lexer's state bits; 10..19 are the roles of the user interface.
enum class ColourRole : std::uint8_t {
  StringLit = 0,
  BraceComment = 1,
  ParenComment = 2,
  Blank = 3,
  CharConst = 4,
  Reserved = 5,
  AsmBlock = 6,
  Number = 7,
  Identifier = 8,
  Symbol = 9,
  Plain = 10,
  Shadow = 11,
  BoxText = 12,
  StatusText = 13,
  ListText = 14,
  ListSelect = 15,
  InputText = 16,
  KeyLabel = 17,
  KeyNumber = 18,
  ErrorText = 19,
};

inline constexpr std::size_t kColourCount = 20;

constexpr std::size_t IndexOf(ColourRole role) { return static_cast<std::size_t>(role); }

// Text-mode attributes: bits 0-3 foreground, 4-6 background, 7 blink.
// Indexed by role, or by number where a loop or the file's order runs over
// the entries.
struct ColourTable {
  std::array<std::uint8_t, kColourCount> entries{};
  std::uint8_t& operator[](ColourRole role) { return entries[IndexOf(role)]; }
  std::uint8_t operator[](ColourRole role) const { return entries[IndexOf(role)]; }
  std::uint8_t& operator[](std::size_t index) { return entries[index]; }
  std::uint8_t operator[](std::size_t index) const { return entries[index]; }
  bool operator==(const ColourTable&) const = default;
};

}  // namespace spiegel
