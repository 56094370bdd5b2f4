#include "app/line_argument.h"

#include <vector>

namespace spiegel {

namespace {

// Digits with at most one of the separators between them, as a place; no
// blanks, signs or brackets, which ParseLinePosition would let pass. Read
// up to the first character that rules it out, so that a long argument
// full of colons costs one pass.
std::optional<LinePosition> DigitsPosition(std::string_view text, std::string_view separators) {
  bool separatorSeen = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') continue;
    if (separators.find(c) == std::string_view::npos || separatorSeen) return std::nullopt;
    separatorSeen = true;
  }
  return ParseLinePosition(text);
}

// What may follow a file's name: ":N", ":N:M", "(N)", "(N,M)".
std::optional<LinePosition> TailPosition(std::string_view tail) {
  if (tail.starts_with(':')) return DigitsPosition(tail.substr(1), ":");
  if (tail.size() >= 2 && tail.front() == '(' && tail.back() == ')')
    return DigitsPosition(tail.substr(1, tail.size() - 2), ",");
  return std::nullopt;
}

}  // namespace

std::optional<LinePosition> ReadPlusPosition(std::string_view word) {
  if (!word.starts_with('+')) return std::nullopt;
  return DigitsPosition(word.substr(1), ",:");
}

NamedFile SplitLineFromName(platform::Pc& pc, const std::string& argument) {
  // The places where a name may end and a line begin, the longest name
  // first; only those are looked at, so a plain name costs no look.
  struct Cut {
    std::size_t at;
    LinePosition position;
  };
  std::vector<Cut> cuts;
  for (std::size_t at = argument.size(); at-- > 1;) {
    if (argument[at] != ':' && argument[at] != '(') continue;
    if (const std::optional<LinePosition> position = TailPosition(std::string_view(argument).substr(at)))
      cuts.push_back({at, *position});
  }
  if (cuts.empty() || pc.FileExists(argument)) return {argument, std::nullopt};
  for (const Cut& cut : cuts) {
    std::string name = argument.substr(0, cut.at);
    if (name != "-" && pc.FileExists(name)) return {std::move(name), cut.position};
  }
  return {argument, std::nullopt};
}

}  // namespace spiegel
