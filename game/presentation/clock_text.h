#pragma once
// The clock text shared by the HUD clock and the countdowns: "MM:SS", minutes at least two
// digits, seconds rounded half to even with 60 carried into the minutes. The seconds-only
// form shows the same seconds field alone ("SS"), so 75 seconds read "15".
#include <string>

namespace hl {
std::string ClockText(float totalSeconds);
std::string ClockSecondsText(float totalSeconds);
}  // namespace hl
