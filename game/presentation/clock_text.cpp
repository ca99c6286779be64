/*
 * Splits a time in seconds into minutes and rounded seconds, then formats both or the seconds
 * alone from that one split, so the two texts agree.
 */
#include "game/presentation/clock_text.h"

#include "platform/math/math.h"

#include <cmath>

#include <fmt/format.h>

namespace hl {

namespace {
struct ClockParts {
  int minutes;
  int seconds;  // 0..59
};
ClockParts SplitClock(float totalSeconds) {
  ClockParts p{static_cast<int>(std::floor(totalSeconds / 60.0f)),
               static_cast<int>(RoundHalfToEven(std::fmod(totalSeconds, 60.0f)))};
  // Rounding can reach 60: 119.7 splits into 1 minute and 59.7 seconds, which rounds to 60 and
  // becomes 02:00.
  if (p.seconds == 60) {
    p.seconds = 0;
    p.minutes += 1;
  }
  return p;
}
}  // namespace

std::string ClockText(float totalSeconds) {
  const ClockParts p = SplitClock(totalSeconds);
  return fmt::format("{:02}:{:02}", p.minutes, p.seconds);
}

std::string ClockSecondsText(float totalSeconds) {
  return fmt::format("{:02}", SplitClock(totalSeconds).seconds);
}

}  // namespace hl
