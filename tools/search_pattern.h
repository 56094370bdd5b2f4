// What a search looks for and where a text holds it: the text as typed,
// ignoring case by UpperCase437 or exactly, or a regular expression; whole
// words or anywhere.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tools/expression.h"

namespace spiegel {

// The letters of the search with options.
struct SearchOptions {
  bool backwards = false;   // R rückwärts
  bool wholeWords = false;  // W ganze Wörter
  bool exactCase = false;   // K Groß-/Kleinschreibung beachten
  bool expression = false;  // A regulärer Ausdruck
  bool wholeText = false;   // G ganzer Text
  bool operator==(const SearchOptions&) const = default;
};

// Reads R, W, K, A and G in any order and case; blanks between them mean
// nothing. Any other character is returned instead, the first one.
std::variant<SearchOptions, char> ParseSearchOptions(std::string_view letters);

// A character of an identifier: A-Z, a-z, 0-9 or _.
inline bool IsIdentifierCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// With no identifier character right before or after it in the text.
bool IsWholeWord(std::string_view text, const Occurrence& occurrence);

// Where the text, its characters compared as UpperCase437 has them (or
// exactly), first holds the pattern: the first start at `from` or later
// and before `to`; npos when there is none. The pattern is upper-cased
// already when case is ignored. Bytes after `to` are read as far as the
// pattern reaches.
std::size_t FindText(std::string_view text, std::size_t from, std::size_t to, std::string_view pattern, bool exactCase);

class SearchPattern {
 public:
  // The pattern for the text and the letters; an expression that does not
  // compile gives PCRE2's error instead.
  static std::variant<SearchPattern, ExpressionError> Make(std::string_view text, const SearchOptions& options);
  // A regular expression (the letter A), not the text as typed.
  bool IsExpression() const { return expression_.has_value(); }

  // The first occurrence that starts at `from` or later.
  FindResult First(std::string_view text, std::size_t from);
  // The last occurrence that starts before `before`, the occurrences being
  // those First finds one after the other, each from the character after
  // the start of the one before.
  FindResult Last(std::string_view text, std::size_t before);

  // Many lines at once, as their bytes lie one after the other with their
  // line ends: the first place at `from` or later and before `to` where an
  // occurrence within one of the lines may start or lie. Every line that
  // holds an occurrence has such a place (others may, too: First tells).
  // npos when there is none; HasPlaces is false when every line may hold
  // one.
  bool HasPlaces() const;
  std::size_t Place(std::string_view bytes, std::size_t from, std::size_t to) const;
  // A place is where an occurrence starts (a text), not only a byte that
  // it holds (an expression).
  bool PlacesAreStarts() const { return !IsExpression(); }

 private:
  SearchPattern() = default;

  std::string text_;  // upper-cased unless exactCase
  bool exactCase_ = false;
  bool wholeWords_ = false;
  std::optional<Expression> expression_;
  std::bitset<256> placeBytes_;
  bool hasPlaces_ = true;
};

}  // namespace spiegel
