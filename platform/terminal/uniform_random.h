// Uniformly distributed integers below a bound from a generator with a fixed
// seed: the same sequence in every run on every machine.
#pragma once

#include <cstdint>
#include <random>

namespace spiegel::platform {

// 0 <= r < bound (0 for a bound of 0, with no draw) from a generator of
// uniform 32-bit values. Draws that would favour the low values (the top,
// incomplete stretch of the generator's range) are drawn again.
template <typename Generator>
std::uint16_t UniformBelow(Generator& generator, std::uint16_t bound) {
  if (bound == 0) return 0;
  const std::uint32_t limit = 0xFFFFFFFFu - (0xFFFFFFFFu % bound + 1) % bound;
  std::uint32_t value = 0;
  do {
    value = static_cast<std::uint32_t>(generator());
  } while (value > limit);
  return static_cast<std::uint16_t>(value % bound);
}

class UniformRandom {
 public:
  std::uint16_t Below(std::uint16_t bound) { return UniformBelow(generator_, bound); }

 private:
  std::mt19937 generator_{20250101u};  // std::mt19937 is fixed by the standard
};

}  // namespace spiegel::platform
