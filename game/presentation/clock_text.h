#pragma once
// The clock text shared by the HUD clock and the countdowns: "MM:SS", minutes at least two
// digits, seconds rounded half to even with 60 carried into the minutes.
#include <string>

namespace hl {
std::string ClockText(float totalSeconds);
}  // namespace hl
