#include "game/presentation/clock_text.h"

#include "platform/math/math.h"

#include <cmath>

#include <fmt/format.h>

namespace hl {

std::string ClockText(float totalSeconds) {
  int minutes = static_cast<int>(std::floor(totalSeconds / 60.0f));
  int seconds = static_cast<int>(RoundHalfToEven(std::fmod(totalSeconds, 60.0f)));
  if (seconds == 60) {
    seconds = 0;
    minutes += 1;
  }
  return fmt::format("{:02}:{:02}", minutes, seconds);
}

}  // namespace hl
