#include "tools/search.h"

#include <array>

namespace spiegel {

namespace {

constexpr std::array<unsigned char, 256> kUpper437 = [] {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 'A');
  table[0x81] = 0x9A;  // ü
  table[0x82] = 0x90;  // é
  table[0x84] = 0x8E;  // ä
  table[0x86] = 0x8F;  // å
  table[0x87] = 0x80;  // ç
  table[0x91] = 0x92;  // æ
  table[0x94] = 0x99;  // ö
  table[0xA4] = 0xA5;  // ñ
  return table;
}();

}  // namespace

std::string UpperCase437(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(kUpper437[static_cast<unsigned char>(c)]);
  return upper;
}

}  // namespace spiegel
