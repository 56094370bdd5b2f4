#include "platform/terminal/uniform_random.h"

#include <gtest/gtest.h>

#include <array>

namespace spiegel::platform {
namespace {

TEST(UniformRandom, TheSameSequenceInEveryRunAndEveryValueBelowTheBound) {
  UniformRandom first;
  UniformRandom second;
  for (int i = 0; i < 2000; ++i) {
    const auto bound = static_cast<std::uint16_t>(i % 300 + 1);
    const std::uint16_t value = first.Below(bound);
    EXPECT_LT(value, bound);
    EXPECT_EQ(second.Below(bound), value);
  }
  EXPECT_EQ(first.Below(0), 0);
  EXPECT_EQ(first.Below(1), 0);
}

TEST(UniformRandom, EveryValueComesAboutEquallyOften) {
  UniformRandom random;
  std::array<int, 7> counts{};
  for (int i = 0; i < 70000; ++i) ++counts[random.Below(7)];
  for (const int count : counts) EXPECT_NEAR(count, 10000, 500);
}

}  // namespace
}  // namespace spiegel::platform
