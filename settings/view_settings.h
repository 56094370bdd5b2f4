// How the source is shown: four one-byte display settings and the twenty
// attributes of the colour table, with the two built-in schemes.
#pragma once

#include <array>
#include <cstdint>

namespace spiegel {

struct ViewSettings {
  std::uint8_t caseStyle = 0;     // 0 upper, 1 lower, 2 capitalised, 3 as written
  std::uint8_t charSet = 0;       // 0 ASCII, 1 ANSI
  std::uint8_t showControls = 0;  // 1: blanks, tabs and line ends visible
  std::uint8_t tabWidth = 8;      // 1..8
};

// Indices into the colour table. 0..9 are the syntax classes, in the order of
// the lexer's state bits; 10..19 are the roles of the user interface.
enum ColourRole : std::uint8_t {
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

// Text-mode attributes: bits 0-3 foreground, 4-6 background, 7 blink.
struct ColourTable {
  std::array<std::uint8_t, kColourCount> entries{};
  std::uint8_t& operator[](std::size_t index) { return entries[index]; }
  std::uint8_t operator[](std::size_t index) const { return entries[index]; }
  bool operator==(const ColourTable&) const = default;
};

inline constexpr ColourTable SchemeA{{0x1D, 0x17, 0x17, 0x1F, 0x1D, 0x1E, 0x1A, 0x1C, 0x1B, 0x1B,
                                      0x07, 0x08, 0x70, 0x30, 0x5F, 0x0F, 0x30, 0x30, 0x07, 0x4F}};
inline constexpr ColourTable SchemeB{{0x1B, 0x17, 0x17, 0x1B, 0x1B, 0x1A, 0x1E, 0x1C, 0x1F, 0x1F,
                                      0x07, 0x08, 0x70, 0x3F, 0x2F, 0x0F, 0x20, 0x71, 0x0C, 0x4F}};

// Copies all twenty bytes of a built-in scheme into the working table.
inline void LoadScheme(ColourTable& table, const ColourTable& scheme) { table = scheme; }

}  // namespace spiegel
