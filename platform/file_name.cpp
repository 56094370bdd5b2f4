/*
 * Tests a name once, as a whole, for multi-byte UTF-8 and from that picks conversion to code page
 * 437, a plain copy, or upper-casing in the name's own encoding.
 */
#include "platform/file_name.h"

#include <optional>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace spiegel::platform {

std::string ShownFileName(std::string_view name) {
  return IsMultiByteUtf8(name) ? Cp437FromUtf8(name) : std::string(name);
}

std::string UpperCaseFileName(std::string_view name) {
  if (!IsMultiByteUtf8(name)) return UpperCase437(name);
  std::string upper;
  while (!name.empty()) {
    const Utf8Sequence sequence = DecodeUtf8(name).value();  // well-formed throughout
    const std::optional<std::uint8_t> byte = Cp437Of(sequence.codePoint);
    // The 0 only fills in for a character outside the code page; the test of byte below keeps it
    // from being used.
    const std::uint8_t capital = byte ? kUpper437[*byte] : 0;
    // A character whose capital is itself keeps its original bytes, so only changed letters are
    // encoded anew.
    if (byte && capital != *byte)
      upper += Utf8Of(kCp437ToUnicode[capital]);
    else
      upper += name.substr(0, sequence.length);
    name.remove_prefix(sequence.length);
  }
  return upper;
}

}  // namespace spiegel::platform
