// Regular expressions for the search, by PCRE2 (the 8-bit library, JIT
// where the machine has it), with character tables made for code page 437:
// ignoring case pairs exactly the letters UpperCase437 pairs, and \w is an
// identifier's character (A-Z, a-z, 0-9, _).
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace spiegel {

// A place in a line's display text that a search found: 0-based.
struct Occurrence {
  std::size_t column = 0;
  std::size_t length = 0;
  bool operator==(const Occurrence&) const = default;
};

// What looking for an occurrence came to.
enum class FindStatus : std::uint8_t {
  Found,
  None,
  // The expression reached a limit of its matching (steps, depth, memory,
  // the JIT stack) before it could tell.
  TooComplex,
};

struct FindResult {
  FindStatus status = FindStatus::None;
  Occurrence at;
};

// Why an expression does not compile: where PCRE2 noticed it (0-based, in
// bytes of the expression) and its own words.
struct ExpressionError {
  std::size_t offset = 0;
  std::string reason;
  bool operator==(const ExpressionError&) const = default;
};

// PCRE2's character tables (its documented layout: lower case, flip case,
// the class bitmaps, the character types) for code page 437. The classes
// are those of the C locale; the case tables pair a-z with A-Z and the
// small letters of code page 437 with their capitals, ß with nothing.
inline constexpr std::size_t kCharacterTablesLength = 1088;
const std::array<std::uint8_t, kCharacterTablesLength>& CodePage437Tables();

class Expression {
 public:
  // Compiled with the code page's tables, ignoring case unless exactCase;
  // the text can name no other encoding ((*UTF), (*UCP) are refused).
  static std::variant<Expression, ExpressionError> Compile(std::string_view pattern, bool exactCase);

  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  ~Expression();

  // The leftmost match that starts at `from` or later; an empty match is
  // one too.
  FindResult Find(std::string_view text, std::size_t from);
  // Bytes of which every match holds one: a text without any of them
  // holds no match. None when the expression does not tell (or can match
  // an empty text).
  const std::optional<std::bitset<256>>& RequiredBytes() const { return requiredBytes_; }
  // Compiled to machine code by the JIT.
  bool Jitted() const { return jitted_; }

 private:
  struct Parts;
  explicit Expression(std::unique_ptr<Parts> parts);

  std::unique_ptr<Parts> parts_;
  std::optional<std::bitset<256>> requiredBytes_;
  bool jitted_ = false;
};

}  // namespace spiegel
