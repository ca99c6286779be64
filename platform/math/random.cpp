#include "platform/math/random.h"

#include <random>

namespace hl {
namespace {
std::mt19937& Generator() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}
}  // namespace

int RandomRange(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Generator());
}

void SeedRandom(uint32_t seed) { Generator().seed(seed); }

}  // namespace hl
