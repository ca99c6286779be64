#pragma once
// The game's one source of random choices (a uniform pick among levels, jump sounds, ...).
// Seeded from the system at start; tests and replays can seed it for repeatable runs.
#include <cstdint>

namespace hl {

// A uniformly random integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int RandomRange(int minInclusive, int maxExclusive);
// A uniformly random float in [minInclusive, maxInclusive]; minInclusive when the range is empty.
float RandomRange(float minInclusive, float maxInclusive);
void SeedRandom(uint32_t seed);

}  // namespace hl
