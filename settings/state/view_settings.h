// How the source is shown: four one-byte display settings and the twenty
// attributes of the colour table, with the two built-in schemes. These are
// the records every layer draws with, so this header includes nothing of
// the system's own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace spiegel {

// The values are the bytes of the configuration file.
enum class CaseStyle : std::uint8_t { Upper = 0, Lower = 1, Capitalised = 2, AsWritten = 3 };
enum class CharSet : std::uint8_t { Ascii = 0, Ansi = 1, Utf8 = 2 };
enum class Controls : std::uint8_t { Hidden = 0, Shown = 1 };  // blanks, tabs and line ends

struct ViewSettings {
  CaseStyle caseStyle = CaseStyle::Upper;
  CharSet charSet = CharSet::Ascii;
  Controls showControls = Controls::Hidden;
  std::uint8_t tabWidth = 8;  // 1..8
};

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

inline constexpr ColourTable kSchemeA{{0x1D, 0x17, 0x17, 0x1F, 0x1D, 0x1E, 0x1A, 0x1C, 0x1B, 0x1B,
                                       0x07, 0x08, 0x70, 0x30, 0x5F, 0x0F, 0x30, 0x30, 0x07, 0x4F}};
inline constexpr ColourTable kSchemeB{{0x1B, 0x17, 0x17, 0x1B, 0x1B, 0x1A, 0x1E, 0x1C, 0x1F, 0x1F,
                                       0x07, 0x08, 0x70, 0x3F, 0x2F, 0x0F, 0x20, 0x71, 0x0C, 0x4F}};

// Copies all twenty bytes of a built-in scheme into the working table.
inline void LoadScheme(ColourTable& table, const ColourTable& scheme) { table = scheme; }

}  // namespace spiegel
