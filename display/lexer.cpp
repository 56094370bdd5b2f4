#include "display/lexer.h"

#include <bit>

namespace spiegel {

namespace {

constexpr bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(std::uint8_t c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
constexpr bool IsWordStart(std::uint8_t c) {
  return c == '@' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsWordPart(std::uint8_t c) {
  return c == '_' || IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr std::uint8_t UpperAscii(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// A reserved word's rewrite in the line copy. Inside an assembler block the
// caller does not get here: mnemonics and registers stay as written.
void ReCase(std::span<std::uint8_t> word, std::string_view upper, std::uint8_t caseStyle) {
  switch (caseStyle) {
    case 0:
      std::copy(upper.begin(), upper.end(), word.begin());
      break;
    case 1:
      LowerAscii(word);
      break;
    case 2:
      word[0] = UpperAscii(word[0]);
      if (word.size() > 1) LowerAscii(word.subspan(1));
      break;
    default:  // 3: as written
      break;
  }
}

}  // namespace

void LineCopy::Assign(std::string_view text) {
  const std::size_t length = std::min<std::size_t>(text.size(), 255);
  bytes[0] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, bytes.begin() + 1);
  bytes[length + 1] = 0;
}

TokenScan ScanToken(LexState& state, std::uint8_t caseStyle, LineCopy& line, std::size_t pos) {
  const std::size_t length = line.Length();
  const std::uint8_t c = line[pos];
  const std::uint8_t c2 = line[pos + 1];
  TokenScan scan;

  // Inside a comment only its own closing delimiter counts; it keeps the
  // comment's colour.
  if (state & lexbit::BraceComment) {
    if (c == '}') {
      state &= ~lexbit::BraceComment;
      scan.hold = 1;
    }
    return scan;
  }
  if (state & lexbit::ParenComment) {
    if (c == '*' && c2 == ')') {
      state &= ~lexbit::ParenComment;
      scan.skip = 1;
      scan.hold = 2;
    }
    return scan;
  }

  std::size_t last = pos;  // the token's last character
  auto extendWhile = [&](auto belongs) {
    while (last < length && belongs(line[last + 1])) ++last;
  };

  if (c == '\'') {
    // No escapes: a doubled quote ends this string and starts the next.
    state |= lexbit::StringLit;
    last = length;
    for (std::size_t i = pos + 1; i <= length; ++i) {
      if (line[i] == '\'') {
        last = i;
        break;
      }
    }
  } else if (c == '{') {
    state |= lexbit::BraceComment;
  } else if (c == '(' && c2 == '*') {
    state |= lexbit::ParenComment;
    last = pos + 1;
  } else if (c == '#') {
    state |= lexbit::CharConst;
    extendWhile([](std::uint8_t d) { return d == '$' || IsHexDigit(d); });
  } else if (c == '\t' || c == ' ') {
    state |= lexbit::Blank;
    extendWhile([](std::uint8_t d) { return d == '\t' || d == ' '; });
  } else if (c == '$') {
    state |= lexbit::Number;
    extendWhile(IsHexDigit);
  } else if (IsDigit(c)) {
    // A "." followed by another "." is a range operator, not a decimal point.
    state |= lexbit::Number;
    while (last < length) {
      const std::uint8_t d = line[last + 1];
      if (!(IsDigit(d) || d == 'E' || d == 'e' || (d == '.' && line[last + 2] != '.'))) break;
      ++last;
    }
  } else if (IsWordStart(c)) {
    extendWhile(IsWordPart);
    const std::size_t wordLength = last - pos + 1;
    const std::span<std::uint8_t> word(line.bytes.data() + pos, wordLength);
    // No reserved word is longer than the table's slots, so a longer word
    // need not be upper-cased to be found wanting.
    std::array<char, kMaxKeywordLength> upperBytes;
    std::string_view upper;
    if (wordLength <= kMaxKeywordLength) {
      for (std::size_t i = 0; i < wordLength; ++i) upperBytes[i] = static_cast<char>(UpperAscii(word[i]));
      upper = std::string_view(upperBytes.data(), wordLength);
    }
    if (upper.empty() || !IsReservedWord(upper)) {
      state |= lexbit::Identifier;
    } else {
      state |= lexbit::Reserved;
      if (upper == "END") {
        state &= ~lexbit::AsmBlock;
      } else if (state & lexbit::AsmBlock) {
        state &= ~lexbit::Reserved;
      }
      if (!(state & lexbit::AsmBlock)) ReCase(word, upper, caseStyle);
      if (upper == "ASM") state |= lexbit::AsmBlock;
    }
  } else {
    state |= lexbit::Symbol;
  }

  scan.skip = static_cast<std::uint8_t>(last - pos);
  return scan;
}

std::uint8_t ColourClass(LexState state) {
  return state == 0 ? static_cast<std::uint8_t>(Plain) : static_cast<std::uint8_t>(std::countr_zero(state));
}

bool IsReservedWord(std::string_view upperWord) {
  int lo = 0;
  int hi = static_cast<int>(KeywordTable.size()) - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int order = CompareWords(KeywordTable[static_cast<std::size_t>(mid)], upperWord);
    if (order < 0) {
      lo = mid + 1;
    } else if (order > 0) {
      hi = mid - 1;
    } else {
      return true;
    }
  }
  return false;
}

int CompareWords(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int diff = static_cast<std::uint8_t>(a[i]) - static_cast<std::uint8_t>(b[i]);
    if (diff != 0) return diff;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

void LowerAscii(std::span<std::uint8_t> text) {
  for (std::uint8_t& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
  }
}

}  // namespace spiegel
