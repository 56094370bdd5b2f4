// How the source is shown: the one-byte display settings. A plain
// record that the display reads and the setting commands change.
#pragma once

#include <cstdint>

namespace spiegel {

// The values are the bytes of the configuration file.
enum class CaseStyle : std::uint8_t { Upper = 0, Lower = 1, Capitalised = 2, AsWritten = 3 };
enum class CharSet : std::uint8_t { Ascii = 0, Ansi = 1, Utf8 = 2 };
enum class Controls : std::uint8_t { Hidden = 0, Shown = 1 };  // blanks, tabs and line ends
enum class LineNumbers : std::uint8_t { Hidden = 0, Shown = 1 };

struct ViewSettings {
  CaseStyle caseStyle = CaseStyle::Upper;
  CharSet charSet = CharSet::Ascii;
  Controls showControls = Controls::Hidden;
  std::uint8_t tabWidth = 8;  // 1..8
  // The gutter of line numbers left of the text. Not one of the
  // configuration file's bytes: F2 leaves it out, an option sets it.
  LineNumbers lineNumbers = LineNumbers::Hidden;
};

}  // namespace spiegel
