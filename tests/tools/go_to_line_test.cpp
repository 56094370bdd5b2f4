/*
 * Runs a table of entries through ParseLinePosition and compares each result, where nullopt stands
 * for an entry that is refused. A column of 0 in a result means that none was given, so "12" gives
 * {12, 0} while a typed "12,0" is refused.
 */
#include "tools/go_to_line.h"

#include <gtest/gtest.h>

#include <limits>

namespace spiegel {
namespace {

TEST(ParseLinePositionTest, ReadsTheFormsCompilersAndGrepPrint) {
  // Twenty nines do not fit in 64 bits: a number that large is expected to stop at this value,
  // neither wrapping round nor being refused.
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  const struct {
    std::string_view text;
    std::optional<LinePosition> position;
  } cases[] = {
      {"1234", LinePosition{1234, 0}},
      {"  12  ", LinePosition{12, 0}},
      {"12,5", LinePosition{12, 5}},
      {"12:5", LinePosition{12, 5}},
      {"(12,5)", LinePosition{12, 5}},
      {" ( 12 , 5 ) ", LinePosition{12, 5}},
      {"(12)", LinePosition{12, 0}},
      {"\t7 :\t3", LinePosition{7, 3}},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"12,0", std::nullopt},
      {"-3", std::nullopt},
      {"+5", std::nullopt},
      {"abc", std::nullopt},
      {"12,", std::nullopt},
      {",5", std::nullopt},
      {"12,5,6", std::nullopt},
      {"12:5:6", std::nullopt},
      {"(12,5", std::nullopt},
      {"12,5)", std::nullopt},
      {"1 2", std::nullopt},
      {"99999999999999999999", LinePosition{kLargest, 0}},  // past every line all the same
      {"12,99999999999999999999", LinePosition{12, kLargest}},
      {"00", std::nullopt},
      {"007", LinePosition{7, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLinePosition(c.text), c.position) << '"' << c.text << '"';
}

}  // namespace
}  // namespace spiegel
