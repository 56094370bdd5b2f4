#include "platform/terminal/uniform_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace spiegel::platform {
namespace {

// The generator's sequence is fixed by its seed and the standard's definition
// of std::mt19937, and the reduction is our own, so these values hold in
// every run, on every machine, with every standard library.
TEST(UniformRandom, TheSameSequenceInEveryRunAndEveryValueBelowTheBound) {
  UniformRandom random;
  std::vector<std::uint16_t> stars;
  for (int i = 0; i < 8; ++i) stars.push_back(random.Below(4000));
  EXPECT_EQ(stars, (std::vector<std::uint16_t>{1467, 1291, 1118, 476, 1891, 2530, 1564, 103}));
  std::vector<std::uint16_t> dots;
  for (int i = 0; i < 8; ++i) dots.push_back(random.Below(8));
  EXPECT_EQ(dots, (std::vector<std::uint16_t>{6, 5, 4, 6, 3, 0, 4, 6}));
  for (int bound = 1; bound <= 65535; bound += bound < 300 ? 1 : 997) {
    const std::uint16_t value = random.Below(static_cast<std::uint16_t>(bound));
    EXPECT_LT(value, bound);
  }
  EXPECT_EQ(random.Below(0), 0);
  EXPECT_EQ(random.Below(1), 0);
}

// Hands out the given 32-bit draws in turn.
struct ScriptedDraws {
  using result_type = std::uint32_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xFFFFFFFFu; }
  result_type operator()() {
    if (used == draws.size()) {
      ADD_FAILURE() << "more draws than scripted";
      return 0;
    }
    return draws[used++];
  }
  std::vector<std::uint32_t> draws;
  std::size_t used = 0;
};

// Exactly the top 2^32 mod bound draws are drawn again, and no other: the
// largest accepted draw gives bound - 1, the one above it is refused.
TEST(UniformRandom, OnlyTheIncompleteTopStretchIsDrawnAgain) {
  struct Case {
    std::uint16_t bound;
    std::vector<std::uint32_t> draws;
    std::uint16_t result;
  };
  const Case cases[] = {
      {0, {}, 0},                                       // no draw at all
      {1, {0xFFFFFFFFu}, 0},                            // 2^32 mod 1 = 0: nothing refused
      {2, {0xFFFFFFFFu}, 1},                            // a power of two: nothing refused
      {3, {0xFFFFFFFFu, 0xFFFFFFFEu}, 2},               // 2^32 mod 3 = 1
      {7, {0xFFFFFFFFu, 0xFFFFFFFCu, 0xFFFFFFFBu}, 6},  // 2^32 mod 7 = 4
      {7, {13}, 6},                                     // a low draw is taken at once
      {40000, {4294960000u, 4294959999u}, 39999},       // 2^32 mod 40000 = 7296
      {65535, {0xFFFFFFFFu, 0xFFFFFFFEu}, 65534},       // 2^32 mod 65535 = 1
  };
  for (const Case& c : cases) {
    ScriptedDraws draws{c.draws};
    EXPECT_EQ(UniformBelow(draws, c.bound), c.result) << "bound " << c.bound;
    EXPECT_EQ(draws.used, draws.draws.size()) << "bound " << c.bound;
  }
}

// Pearson's chi-square over the values (or equal stretches of them) of a few
// bounds, from the fixed seed: it never flakes, and a biased reduction, such
// as one from 16 bits of the draw, lies far above the 0.1% critical value.
TEST(UniformRandom, EveryValueComesAboutEquallyOften) {
  struct Case {
    std::uint16_t bound;
    int cells;  // the bound divided into this many equal stretches
    int draws;
  };
  for (const Case c : {Case{7, 7, 70000}, Case{8, 8, 80000}, Case{40000, 40, 200000}, Case{4000, 4000, 400000}}) {
    UniformRandom random;
    std::vector<int> counts(static_cast<std::size_t>(c.cells));
    for (int i = 0; i < c.draws; ++i)
      ++counts.at(static_cast<std::size_t>(random.Below(c.bound) / (c.bound / c.cells)));
    const double expected = static_cast<double>(c.draws) / c.cells;
    double chiSquare = 0;
    for (const int count : counts) chiSquare += (count - expected) * (count - expected) / expected;
    // Wilson and Hilferty's approximation of the quantile, z = 3.09.
    const double df = c.cells - 1;
    const double critical = df * std::pow(1 - 2 / (9 * df) + 3.09 * std::sqrt(2 / (9 * df)), 3);
    EXPECT_LT(chiSquare, critical) << "bound " << c.bound;
  }
}

}  // namespace
}  // namespace spiegel::platform
