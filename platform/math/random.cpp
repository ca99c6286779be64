/*
 * Draws uniform numbers from one shared generator, so integer and float calls advance the same
 * sequence and one seed repeats both.
 */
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
  // The distribution includes its upper bound, hence the - 1, which cannot overflow once the empty
  // range is ruled out.
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Generator());
}

float RandomRange(float minInclusive, float maxInclusive) {
  if (!(maxInclusive > minInclusive)) return minInclusive;
  // Both ends can come out: the draw is over 2^24 + 1 evenly spaced steps.
  constexpr uint32_t kSteps = 1u << 24;
  uint32_t k = std::uniform_int_distribution<uint32_t>(0, kSteps)(Generator());
  return minInclusive + (maxInclusive - minInclusive) * (static_cast<float>(k) / static_cast<float>(kSteps));
}

void SeedRandom(uint32_t seed) { Generator().seed(seed); }

}  // namespace hl
