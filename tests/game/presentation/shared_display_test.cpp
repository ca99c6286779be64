// The clock text and the loading display, shared by the HUD, countdowns and loading screens.
#include "game/presentation/clock_text.h"
#include "game/presentation/loading_display.h"

#include <gtest/gtest.h>

namespace hl {
namespace {

TEST(ClockText, MinutesAndSecondsWithHalvesToEvenAndSixtyCarried) {
  struct Case {
    float t;
    const char* text;
  } cases[] = {{75, "01:15"},   {59.6f, "01:00"}, {3, "00:03"},   {0, "00:00"},    {0.5f, "00:00"},
               {1.5f, "00:02"}, {2.5f, "00:02"},  {600, "10:00"}, {6000, "100:00"}};
  for (auto& c : cases) EXPECT_EQ(ClockText(c.t), c.text) << c.t;
  // The seconds field alone: the minutes are dropped, not carried.
  EXPECT_EQ(ClockSecondsText(75), "15");
  EXPECT_EQ(ClockSecondsText(59.6f), "00");
  EXPECT_EQ(ClockSecondsText(5), "05");
}

TEST(LoadingDisplay, FractionOfNinetyPercentAsWholePercent) {
  struct Case {
    float progress;
    const char* text;
  } cases[] = {{0, "0%"}, {0.45f, "50%"}, {0.9f, "100%"}, {1.0f, "100%"}, {-0.2f, "0%"}};
  for (auto& c : cases) EXPECT_EQ(LoadingPercentText(c.progress), c.text) << c.progress;
  EXPECT_FLOAT_EQ(LoadingFraction(0.45f), 0.5f);
}

}  // namespace
}  // namespace hl
