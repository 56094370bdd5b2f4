// The terminal's character set, as its locale names it, and how code page
// 437 goes out in it and typed characters come in.
//
// Three kinds are told apart: UTF-8 shows every glyph; ISO 8859-1 and -15
// show the letters and signs they have (the German ones among them); any
// other set is taken as ASCII. What a set cannot show goes out as a
// stand-in of the set, one cell for one cell.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace spiegel::platform {

enum class TerminalEncoding : std::uint8_t { Utf8, Latin1, Latin9, Ascii };

// The encoding of a character set name as nl_langinfo(CODESET) gives it
// ("UTF-8", "ISO-8859-15", "ANSI_X3.4-1968", ...).
TerminalEncoding EncodingOfCodeset(std::string_view codeset);

// The bytes of a code page 437 byte's glyph in the encoding: the character
// itself where the encoding has it, else a stand-in. The viewer's marks for
// blank, line end and tab (FAh, 14h, 1Ah) are `·`, `¶` and `»` in ISO 8859-1
// and -15, and `~`, `$` and `>` in ASCII, signs that occur in no Pascal text
// where they stand.
const std::string& GlyphBytes(std::uint8_t character, TerminalEncoding encoding);

// A code page 437 text for the shell, where a letter may take more than one
// column: German letters the encoding lacks become ae, oe, ue, Ae, Oe, Ue,
// ss; everything else is as GlyphBytes has it.
std::string ShellText(std::string_view text, TerminalEncoding encoding);

// Bytes typed on the terminal as the key decoder takes them: a character of
// an ISO 8859 set as its UTF-8, the C1 controls dropped; other encodings'
// bytes as they are.
std::vector<std::uint8_t> TypedAsUtf8(std::span<const std::uint8_t> bytes, TerminalEncoding encoding);

}  // namespace spiegel::platform
