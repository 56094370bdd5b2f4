// The search's scan, which runs sixteen bytes at a time ahead of its check,
// against the plain definition: the first place where the text, upper-cased,
// holds the pattern.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "tools/search.h"

namespace spiegel {
namespace {

using namespace std::string_view_literals;

std::int64_t Plain(std::string_view text, std::string_view pattern) {
  const std::string upper = UpperCase437(text);
  const std::size_t at = upper.find(pattern);
  return pattern.empty() || at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

TEST(FindUpperCase437, AgreesWithThePlainDefinitionAcrossEveryBoundary) {
  std::mt19937 random(437);
  // Letters with and without a small form, their small forms, and bytes
  // that upper-casing leaves alone.
  const std::string_view alphabet = "aAbB\x84\x8E\x94\x99\xE1\x90\x82@`{[ \t\x00\xFF"sv;
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 70, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    std::string pattern(1 + random() % 4, ' ');
    for (char& c : pattern) c = alphabet[random() % alphabet.size()];
    pattern = UpperCase437(pattern);
    ASSERT_EQ(FindUpperCase437(text, pattern), Plain(text, pattern)) << round;
  }
  // A match in the last bytes, after a run of full blocks.
  const std::string far = std::string(10'000, 'x') + "Zielwort";
  EXPECT_EQ(FindUpperCase437(far, "ZIELWORT"), 10'001);
  EXPECT_EQ(FindUpperCase437(far, "ZIELWORTX"), 0);
  // A text is a view into the line store's bytes: what lies just past its
  // end is never looked at, whatever the text's length against the blocks.
  const std::string store = std::string(40, 'x') + "QQ";
  for (std::size_t length = 1; length <= 40; ++length)
    EXPECT_EQ(FindUpperCase437(std::string_view(store).substr(40 - length, length), "Q"), 0) << length;
  EXPECT_EQ(FindUpperCase437("", "A"), 0);
  EXPECT_EQ(FindUpperCase437("abc", ""), 0);
}

}  // namespace
}  // namespace spiegel
