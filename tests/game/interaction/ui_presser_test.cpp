// The press-and-hold button: the 51st step completes about 3.5 s after the press, a plain
// button only fills, short taps drain, two runs fill twice as fast, the completion hides the
// button and its parent whatever the callback did, and a disabled presser hears no pointer.
#include "game/interaction/ui_presser.h"
#include "platform/ui/image.h"
#include "tests/platform/ui/ui_fixture.h"

namespace hl::test {
namespace {

class UIPresserTest : public UITest {
 protected:
  // A canvas with a panel holding the 100 x 100 button at (100, 100).
  _UIPresser* MakeButton(bool isFiller) {
    Canvas* canvas = MakeCanvas("Canvas");
    panel = MakeWidget("Panel", canvas, 0, 0, 400, 400, false);
    button = MakeWidget("Button", panel, 100, 100, 100, 100);
    fill = button->GetComponent<Image>();
    fill->setFillAmount(0.0f);
    _UIPresser* p = button->AddComponent<_UIPresser>();
    p->isFiller = isFiller;
    return p;
  }
  // Runs frames of `dt` until `t` seconds of game time have passed since `from`.
  void RunUntil(double from, double t, float dt = 0.01f) {
    while (engine().time().time + dt <= from + t + 1e-9) Frames(1, dt);
  }
  SceneObject* panel = nullptr;
  SceneObject* button = nullptr;
  Image* fill = nullptr;
};

TEST_F(UIPresserTest, HoldCompletesOnTheFiftyFirstStepAndStaysHiddenAndEmpty) {
  _UIPresser* presser = MakeButton(true);
  int completions = 0;
  presser->OnCompleteEvent.AddListener([&] {
    ++completions;
    EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f);
    // Shown again by a callback: the presser hides it anyway.
    button->SetActive(true);
    panel->SetActive(true);
  });
  Frames(1);
  const double pressedAt = engine().time().time;
  presser->OnPointerDown({});
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.02f);  // the first step comes with the press
  RunUntil(pressedAt, 3.45);                   // past the 50th step (3.43 s): not yet full
  EXPECT_EQ(completions, 0);
  EXPECT_LT(fill->fillAmount(), 1.0f);
  EXPECT_GT(fill->fillAmount(), 0.999f);
  RunUntil(pressedAt, 3.52);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(button->activeSelf());
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(fill->fillAmount(), 0.0f);
  EXPECT_EQ(presser->runningRoutineCount(), 0u);
}

TEST_F(UIPresserTest, WithoutIsFillerAHoldOnlyFills) {
  _UIPresser* presser = MakeButton(false);
  int completions = 0;
  presser->OnCompleteEvent.AddListener([&] { ++completions; });
  presser->OnPointerDown({});
  Frames(500, 0.01f);
  EXPECT_EQ(fill->fillAmount(), 1.0f);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(button->activeSelf());
}

TEST_F(UIPresserTest, ATapShorterThanATickDrainsWithinTwoTicks) {
  _UIPresser* presser = MakeButton(true);
  presser->OnPointerDown({});
  Frames(1, 0.01f);
  presser->OnPointerUp({});
  float highest = fill->fillAmount();
  for (int i = 0; i < 14; ++i) {
    Frames(1, 0.01f);
    highest = std::max(highest, fill->fillAmount());
  }
  EXPECT_LE(highest, 0.04f + 1e-6f);
  EXPECT_EQ(fill->fillAmount(), 0.0f);
  Frames(1, 0.01f);
  EXPECT_EQ(presser->runningRoutineCount(), 0u);
}

TEST_F(UIPresserTest, ReleaseAndPressWithinATickFillsTwiceAsFast) {
  _UIPresser* presser = MakeButton(false);
  presser->OnPointerDown({});
  Frames(15, 0.01f);  // just past the step at 0.14 s
  presser->OnPointerUp({});
  Frames(1, 0.01f);
  presser->OnPointerDown({});  // before the first run's next tick: it goes on filling
  Frames(14, 0.01f);           // the draining run ends at its next tick
  const float before = fill->fillAmount();
  Frames(70, 0.01f);  // ten ticks of two filling runs
  EXPECT_NEAR(fill->fillAmount() - before, 0.4f, 0.041f);
}

TEST_F(UIPresserTest, ADisabledPresserGetsNeitherPointerDownNorUp) {
  _UIPresser* presser = MakeButton(true);
  presser->SetEnabled(false);
  input().MoveMouse({150, 150});
  input().PressMouse(0);
  Frames(1);
  EXPECT_FALSE(presser->pressed);
  presser->SetEnabled(true);  // enabled while held: the press went nowhere, so no up either
  input().ReleaseMouse(0);
  Frames(1);
  EXPECT_EQ(fill->fillAmount(), 0.0f);
  EXPECT_EQ(presser->runningRoutineCount(), 0u);

  input().PressMouse(0);
  Frames(1);
  EXPECT_TRUE(presser->pressed);
  input().ReleaseMouse(0);
  Frames(1);
  EXPECT_FALSE(presser->pressed);
  EXPECT_GT(fill->fillAmount(), 0.0f);
}

}  // namespace
}  // namespace hl::test
