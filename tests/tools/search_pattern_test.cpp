#include "tools/search_pattern.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/cp437.h"

namespace spiegel {
namespace {

SearchOptions Letters(std::string_view letters) { return std::get<SearchOptions>(ParseSearchOptions(letters)); }

TEST(SearchOptions, TakesTheFiveLettersInAnyOrderAndCaseAndNamesTheFirstOther) {
  const struct {
    std::string_view letters;
    std::variant<SearchOptions, char> read;
  } cases[] = {
      {"", SearchOptions{}},
      {"rwkag", SearchOptions{true, true, true, true, true}},
      {"GaKwR", SearchOptions{true, true, true, true, true}},
      {" r w", SearchOptions{.backwards = true, .wholeWords = true}},
      {"AA", SearchOptions{.expression = true}},
      {"x", 'x'},
      {"rWq", 'q'},
      {"R1", '1'},
      {"\x81", '\x81'},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSearchOptions(c.letters), c.read) << '"' << c.letters << '"';
}

// Each row a place the rules decide: the text, the search text, the
// letters, and where the first occurrence from the text's start lies.
TEST(SearchPattern, WholeWordsAndExactCaseDecideEachOccurrence) {
  const struct {
    std::string text;
    std::string sought;
    std::string_view letters;
    std::optional<Occurrence> first;
  } cases[] = {
      {"begin x", "begin", "w", Occurrence{0, 5}},   // at column 1
      {"x := end", "end", "w", Occurrence{5, 3}},    // at the line's last character
      {"ending end", "end", "w", Occurrence{7, 3}},  // a failing first hides no later one
      {"_end end1 end", "end", "w", Occurrence{10, 3}},
      {"xend", "end", "w", std::nullopt},
      {"a := b", ":=", "w", Occurrence{2, 2}},  // the rule holds for any match, not only words
      {"a:=b", ":=", "w", std::nullopt},
      {"Gr\x9A\xE1", "gr\x81\xE1", "", Occurrence{0, 4}},
      {"Gr\x9A\xE1", "gr\x81\xE1", "k", std::nullopt},
      {"gr\x81\xE1", "gr\x81\xE1", "k", Occurrence{0, 4}},
      {"GRUSS", "gr\x81\xE1", "", std::nullopt},  // ß is no SS, ü no U
      {"Begin BEGIN begin", "begin", "k", Occurrence{12, 5}},
      {"Begin BEGIN begin", "BEGIN", "kw", Occurrence{6, 5}},
      {"end_x end", "end", "wa", Occurrence{6, 3}},  // W holds for an expression's match
      {"e1 e22 e3", "e\\d\\d", "wa", Occurrence{3, 3}},
      {"e1x e2", "e\\d", "wa", Occurrence{4, 2}},
  };
  for (const auto& c : cases) {
    auto made = SearchPattern::Make(c.sought, Letters(c.letters));
    SearchPattern& pattern = std::get<SearchPattern>(made);
    const FindResult found = pattern.First(c.text, 0);
    if (c.first) {
      EXPECT_EQ(found.status, FindStatus::Found) << c.text << " / " << c.letters;
      EXPECT_EQ(found.at, *c.first) << c.text << " / " << c.letters;
    } else {
      EXPECT_EQ(found.status, FindStatus::None) << c.text << " / " << c.letters;
    }
  }
}

TEST(SearchPattern, FromAPlaceAndBeforeOne) {
  auto made = SearchPattern::Make("aa", {});
  SearchPattern& pattern = std::get<SearchPattern>(made);
  // Occurrences overlap: each is looked for from the one before's second
  // character.
  EXPECT_EQ(pattern.First("xaaa", 2).at, (Occurrence{2, 2}));
  EXPECT_EQ(pattern.First("xaaa", 3).status, FindStatus::None);
  EXPECT_EQ(pattern.First("aa", 9).status, FindStatus::None);
  EXPECT_EQ(pattern.Last("xaaa", 100).at, (Occurrence{2, 2}));
  EXPECT_EQ(pattern.Last("xaaa", 2).at, (Occurrence{1, 2}));
  EXPECT_EQ(pattern.Last("xaaa", 1).status, FindStatus::None);
  // An empty match is an occurrence of its own at every character.
  auto empty = SearchPattern::Make("x*", SearchOptions{.expression = true});
  EXPECT_EQ(std::get<SearchPattern>(empty).Last("ab", 100).at, (Occurrence{2, 0}));
}

// FindText against the plain definition, for both cases and exact case, at
// every length and offset, so that the sixteen-byte steps and their edges
// are all met.
TEST(FindText, AgreesWithThePlainDefinition) {
  std::mt19937 random(7);
  const std::string alphabet = "aAbB\x81\x9A\xE1 \n\r";
  const auto plain = [](std::string_view text, std::size_t from, std::size_t to, std::string_view pattern,
                        bool exactCase) -> std::size_t {
    for (std::size_t at = from; at < to && at + pattern.size() <= text.size(); ++at) {
      bool all = true;
      for (std::size_t k = 0; k < pattern.size() && all; ++k)
        all = exactCase ? text[at + k] == pattern[k] : platform::Upper437(text[at + k]) == pattern[k];
      if (all) return at;
    }
    return std::string_view::npos;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 70, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    std::string pattern(1 + random() % 4, ' ');
    for (char& c : pattern) c = alphabet[random() % alphabet.size()];
    const bool exactCase = random() % 2 == 0;
    if (!exactCase) pattern = platform::UpperCase437(pattern);
    const std::size_t from = random() % (text.size() + 2);
    const std::size_t to = random() % 3 == 0 ? text.size() : random() % (text.size() + 2);
    ASSERT_EQ(FindText(text, from, to, pattern, exactCase), plain(text, from, to, pattern, exactCase))
        << round << ": \"" << text << "\" / \"" << pattern << "\" " << from << ".." << to;
  }
}

}  // namespace
}  // namespace spiegel
