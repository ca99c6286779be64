// Every shipped level played by its input script over and over: no error line, and memory
// flat once warm (the allocator's live bytes after the last pass within 1 % of those after the
// first round of levels). The suite plays two rounds; scripts/soak plays an hour of game time
// under the sanitizers (HL_SOAK_GAME_SECONDS), and HL_SOAK_WALL_SECONDS bounds a shorter run.
#include "platform/core/log.h"
#include "tests/e2e/longrun/level_run.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// GCC ships the sanitizer runtime without its headers: the one call we need, declared here.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace hl::longrun {
namespace {

size_t LiveBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST(Soak, EveryLevelOverAndOverWithoutErrorsOrGrowth) {
  SetLogConsole(false);
  const double gameSeconds = static_cast<double>(EnvNumber("HL_SOAK_GAME_SECONDS", 0));
  const int64_t wallSeconds = EnvNumber("HL_SOAK_WALL_SECONDS", 0);
  if (gameSeconds <= 0 && wallSeconds <= 0)
    GTEST_SKIP() << "a long run: scripts/soak, or HL_SOAK_WALL_SECONDS";
  const auto start = std::chrono::steady_clock::now();
  const auto scripts = LevelScripts();
  ASSERT_FALSE(scripts.empty());
  double played = 0;
  size_t afterFirstRound = 0;
  int rounds = 0;
  const size_t errorsBefore = LogCount(LogLevel::Error);
  for (;; ++rounds) {
    for (const auto& script : scripts) {
      test::TempDir dir;
      played += PlayLevel(script, dir.path() / "settings", 30000, {}) / 60.0;
    }
    if (rounds == 0) afterFirstRound = LiveBytes();
    const auto wall = std::chrono::steady_clock::now() - start;
    if (wallSeconds > 0 && wall > std::chrono::seconds(wallSeconds) && rounds >= 1) break;
    if (gameSeconds > 0 && played >= gameSeconds && rounds >= 1) break;
  }
  const size_t atEnd = LiveBytes();
  const double growth = (static_cast<double>(atEnd) - static_cast<double>(afterFirstRound)) / afterFirstRound;
  std::printf(
      "soak: %d rounds of %zu levels, %.0f s of game time, live bytes %zu after the first round, %zu at "
      "the end (%+.2f %%)\n",
      rounds + 1, scripts.size(), played, afterFirstRound, atEnd, growth * 100);
  EXPECT_EQ(LogCount(LogLevel::Error), errorsBefore);
  EXPECT_LE(growth, 0.01);
  SetLogConsole(true);
}

}  // namespace
}  // namespace hl::longrun
