// File names as the user's system spells them: UTF-8 where they are
// well-formed UTF-8 with letters beyond ASCII, else code page 437 bytes as
// a PC would have them. Opening always uses the bytes as given; these are
// for showing a name and for deriving one.
#pragma once

#include <string>
#include <string_view>

namespace spiegel::platform {

// The name in code page 437 for the screen: a UTF-8 name as its letters
// (one stand-in for a character the code page lacks), any other as it is.
std::string ShownFileName(std::string_view name);

// The name with its letters upper-cased in its own encoding: a UTF-8 name
// stays UTF-8 (only characters with a capital in code page 437 change), any
// other is upper-cased as code page 437.
std::string UpperCaseFileName(std::string_view name);

}  // namespace spiegel::platform
