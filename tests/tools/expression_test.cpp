#include "tools/expression.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <chrono>
#include <cstring>

#include "platform/cp437.h"

namespace spiegel {
namespace {

using platform::operator""_cp437;

Expression Compiled(std::string_view pattern, bool exactCase = false) {
  std::variant<Expression, ExpressionError> made = Expression::Compile(pattern, exactCase);
  if (const auto* error = std::get_if<ExpressionError>(&made))
    ADD_FAILURE() << pattern << ": " << error->reason << " at " << error->offset;
  return std::move(std::get<Expression>(made));
}

// The tables are PCRE2's layout: where they do not pair a code page letter
// they are what PCRE2 makes for the C locale, byte for byte, so a table
// out of place or a class bit misplaced shows here.
TEST(CodePage437Tables, AreTheCLocalesButForTheCodePagesLetterPairs) {
  const std::uint8_t* made = pcre2_maketables(nullptr);
  ASSERT_NE(made, nullptr);
  const auto& tables = CodePage437Tables();
  std::bitset<256> paired;  // the code page's letters with a case partner
  for (std::size_t c = 0x80; c < 256; ++c) {
    if (platform::kUpper437[c] == c) continue;
    paired.set(c);
    paired.set(platform::kUpper437[c]);
  }
  EXPECT_EQ(paired.count(), 16u);
  for (std::size_t c = 0; c < 256; ++c) {
    if (paired.test(c)) continue;
    EXPECT_EQ(tables[c], made[c]) << "lower case of " << c;
    EXPECT_EQ(tables[256 + c], made[256 + c]) << "flip case of " << c;
    EXPECT_EQ(tables[832 + c], made[832 + c]) << "character type of " << c;
  }
  EXPECT_EQ(std::memcmp(tables.data() + 512, made + 512, 320), 0) << "the class bitmaps";
  pcre2_maketables_free(nullptr, made);
  // The pairs of the code page: flip case both ways, lower case to the
  // small letter; ß and the letters without a capital pair with nothing.
  for (std::size_t c = 0x80; c < 256; ++c) {
    const std::uint8_t capital = platform::kUpper437[c];
    if (capital == c) continue;
    EXPECT_EQ(tables[256 + c], capital) << c;
    EXPECT_EQ(tables[256 + capital], c) << c;
    EXPECT_EQ(tables[capital], c) << c;
    EXPECT_EQ(tables[c], c) << c;
  }
  const auto sharpS = static_cast<unsigned char>("ß"_cp437.bytes[0]);
  EXPECT_EQ(tables[256 + sharpS], sharpS);
}

TEST(Expression, MatchesWithTheCodePagesLettersAndIdentifierCharacters) {
  const struct {
    std::string pattern;
    bool exactCase;
    std::string text;
    std::optional<Occurrence> found;
  } cases[] = {
      {"gr\x81\xE1", false, "Gr\x9A\xE1 dich", Occurrence{0, 4}},  // grüß finds GRÜß
      {"GR\x9A", false, "gr\x81n", Occurrence{0, 3}},              // and back
      {"gr\x81", true, "GR\x9A", std::nullopt},                    // exact case keeps them apart
      {"stra\xE1"
       "e",
       false, "STRASSE", std::nullopt},                 // ß pairs with nothing
      {"caf\x82", false, "CAF\x90", Occurrence{0, 4}},  // é, É
      {"\x83", false, "A\x83", Occurrence{1, 1}},       // â only â
      {"\x83", false, "\x8E", std::nullopt},
      {"[\x84-\x84]", false, "\x8E", Occurrence{0, 1}},  // a class of ä takes Ä too
      {"^\\w+$", false, "Step_12", Occurrence{0, 7}},    // \w: A-Z a-z 0-9 _
      {"\\w+", false, "M\x81ll", Occurrence{0, 1}},      // ü is none
      {"\\W", false, "a\x81", Occurrence{1, 1}},
      {"\\bend\\b", false, "x_end end", Occurrence{6, 3}},
      {"x*", false, "abc", Occurrence{0, 0}},  // an empty match is one
      {"[[:alpha:]]+", false, "\x84pfel", Occurrence{1, 4}},
  };
  for (const auto& c : cases) {
    Expression expression = Compiled(c.pattern, c.exactCase);
    const FindResult result = expression.Find(c.text, 0);
    if (c.found) {
      EXPECT_EQ(result.status, FindStatus::Found) << c.pattern;
      EXPECT_EQ(result.at, *c.found) << c.pattern;
    } else {
      EXPECT_EQ(result.status, FindStatus::None) << c.pattern;
    }
  }
}

TEST(Expression, AMalformedOneGivesWhereAndWhyAsPcre2Says) {
  const struct {
    std::string pattern;
    std::size_t offset;
    std::string reason;
  } cases[] = {
      {"(abc", 4, "missing closing parenthesis"},
      {"a{2,1}", 5, "numbers out of order in {} quantifier"},
      {"[z-a]", 3, "range out of order in character class"},
      {"(*UTF)x", 6, "using UTF is disabled by the application"},
  };
  for (const auto& c : cases) {
    std::variant<Expression, ExpressionError> made = Expression::Compile(c.pattern, false);
    ASSERT_TRUE(std::holds_alternative<ExpressionError>(made)) << c.pattern;
    EXPECT_EQ(std::get<ExpressionError>(made), (ExpressionError{c.offset, c.reason})) << c.pattern;
  }
}

TEST(Expression, ABacktrackingRunawayStopsAtItsLimitWithinASecond) {
  Expression expression = Compiled("(a*)*$");
  const std::string line = std::string(3000, 'a') + "c";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(expression.Find(line, 0).status, FindStatus::TooComplex);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(Expression, TellsTheBytesEveryMatchHolds) {
  const auto bytes = [](std::string_view pattern, bool exactCase = false) {
    return Compiled(pattern, exactCase).RequiredBytes();
  };
  const auto only = [](std::string_view letters) {
    std::bitset<256> set;
    for (const char c : letters) set.set(static_cast<unsigned char>(c));
    return set;
  };
  EXPECT_EQ(bytes("zielwort"), only("zZ"));
  // Both cases even for an exact search: (?i) may ignore case inside it.
  EXPECT_EQ(bytes("Zielwort", true), only("zZ"));
  EXPECT_EQ(bytes("\x81"
                  "ber"),
            only("\x81\x9A"));
  EXPECT_EQ(bytes("(begin|end)"), only("bBeE"));
  EXPECT_EQ(bytes("x*"), std::nullopt);  // it matches an empty text
}

}  // namespace
}  // namespace spiegel
