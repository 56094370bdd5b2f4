#include "platform/terminal/country_info.h"

#include <langinfo.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/utf8.h"

namespace spiegel::platform {

namespace {

// A format as fields (the conversion letter) and the literal text between
// them, with the composite conversions spelt out.
struct Token {
  char field = 0;       // 0: literal
  std::string literal;  // the literal's bytes
};

std::string_view Expansion(char conversion) {
  switch (conversion) {
    case 'D':
      return "%m/%d/%y";
    case 'F':
      return "%Y-%m-%d";
    case 'T':
      return "%H:%M:%S";
    case 'R':
      return "%H:%M";
    case 'r':
      return "%I:%M:%S %p";
    default:
      return {};
  }
}

void Tokenize(std::string_view format, std::vector<Token>& tokens, int depth = 0) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      if (tokens.empty() || tokens.back().field != 0) tokens.push_back({});
      tokens.back().literal += format[i];
      continue;
    }
    ++i;
    // Flags, a width and the E and O modifiers change no field.
    while (i < format.size() && std::string_view("-_0^#123456789EO").find(format[i]) != std::string_view::npos) ++i;
    if (i == format.size()) break;
    const char conversion = format[i];
    if (conversion == '%') {
      if (tokens.empty() || tokens.back().field != 0) tokens.push_back({});
      tokens.back().literal += '%';
    } else if (const std::string_view expansion = Expansion(conversion); !expansion.empty() && depth == 0) {
      Tokenize(expansion, tokens, depth + 1);
    } else {
      tokens.push_back({conversion, {}});
    }
  }
}

// The first character of a literal as a code page 437 byte: ASCII as itself,
// else a letter or sign of 80h-FFh (a picture of a control byte is no
// separator); none where the literal does not begin with well-formed UTF-8.
std::optional<std::uint8_t> FirstCharacter(std::string_view literal) {
  const std::optional<Utf8Sequence> sequence = DecodeUtf8(literal);
  if (!sequence) return std::nullopt;
  if (sequence->codePoint < 0x80) return static_cast<std::uint8_t>(sequence->codePoint);
  const std::optional<std::uint8_t> byte = Cp437Of(sequence->codePoint);
  if (!byte || *byte < 0x80) return std::nullopt;
  return byte;
}

// The separator: the first character between the first two fields.
std::optional<std::uint8_t> Separator(const std::vector<Token>& tokens) {
  int fields = 0;
  for (const Token& token : tokens) {
    if (token.field != 0) {
      if (++fields == 2) return std::nullopt;
    } else if (fields == 1) {
      return FirstCharacter(token.literal);
    }
  }
  return std::nullopt;
}

int FirstOf(const std::vector<Token>& tokens, std::string_view fields) {
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].field != 0 && fields.find(tokens[i].field) != std::string_view::npos) return static_cast<int>(i);
  return -1;
}

}  // namespace

std::array<std::uint8_t, 34> CountryInfoFromFormats(std::string_view dateFormat, std::string_view timeFormat) {
  std::vector<Token> date;
  Tokenize(dateFormat, date);
  std::vector<Token> time;
  Tokenize(timeFormat, time);

  const int day = FirstOf(date, "de");
  const int month = FirstOf(date, "mbBh");
  const int year = FirstOf(date, "yYCGg");
  std::uint16_t order = 0;
  if (year >= 0 && (day < 0 || year < day) && (month < 0 || year < month))
    order = 2;
  else if (day >= 0 && month >= 0 && day < month)
    order = 1;

  static constexpr std::array<std::uint8_t, 3> kUsualSeparator = {'/', '.', '-'};
  std::array<std::uint8_t, 34> info{};
  info[0x00] = static_cast<std::uint8_t>(order & 0xFF);
  info[0x01] = static_cast<std::uint8_t>(order >> 8);
  info[0x0B] = Separator(date).value_or(kUsualSeparator[order]);
  info[0x0D] = Separator(time).value_or(':');
  info[0x11] = FirstOf(time, "Hk") >= 0 ? 1 : 0;
  return info;
}

std::array<std::uint8_t, 34> CountryInfoFromLocale() {
  return CountryInfoFromFormats(nl_langinfo(D_FMT), nl_langinfo(T_FMT));
}

}  // namespace spiegel::platform
