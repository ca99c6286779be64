// The screen fader on a tiny scene: hub, HUD and a full-screen overlay.
#include "game/presentation/fading.h"
#include "game/core/game_manager.h"
#include "game/presentation/ui_manager.h"
#include "platform/ui/canvas_group.h"
#include "tests/testkit/testkit.h"

namespace hl {
namespace {

// Drives the fader frame by frame and checks four things together: the overlay's alpha, whether it
// blocks input, whether the HUD holds focus, and how often the end event fired. Build must come
// before the first frame, because the hub's start in that frame is what sets off a fade on load.
// Tests then start fades by hand, run to a chosen time with Until and compare the state there with
// the fade's expected course.
class FadingTest : public test::EngineTest {
 protected:
  // Frames of 0.1 s; the hub starts (and runs the init list) in the first one.
  void Build(bool withHud, bool fadeOutOnLoad) {
    SceneObject* hub = SceneObject::Create("Hub");
    hub->AddComponent<GameManager>();
    // ui stays null without a HUD, so focus() must not be called in a test built that way.
    if (withHud) ui = hub->AddComponent<UIManager>();
    overlay = SceneObject::Create("Overlay")->AddComponent<CanvasGroup>();
    overlay->setAlpha(0.0f);
    fading = hub->AddComponent<Fading>();
    fading->Fader = overlay;
    fading->FadeOutOnLoad = fadeOutOnLoad;
    fading->OnFadeEnd.AddListener([this] { ++ends; });
  }
  // Runs until the given scaled time (frames of 0.1 s).
  void Until(double t) {
    while (engine().time().time + 1e-6 < t) Frames(1, 0.1f);
  }
  bool blocking() const { return overlay->blocksRaycasts(); }
  bool focus() const { return ui->isFocus; }

  UIManager* ui = nullptr;
  CanvasGroup* overlay = nullptr;
  Fading* fading = nullptr;
  int ends = 0;
};

TEST_F(FadingTest, FadeOutOnLoadIsBlackAndBlockingFromTheFirstFrameThenClearsAfterASecond) {
  Build(true, true);
  Frames(1, 0.1f);
  EXPECT_FLOAT_EQ(overlay->alpha(), 1.0f);
  EXPECT_TRUE(blocking());
  EXPECT_TRUE(focus());
  // The target lies between two frames so that rounding cannot change the frame count: this stops
  // at the frame at 1.0.
  Until(0.95);
  EXPECT_FLOAT_EQ(overlay->alpha(), 1.0f);  // held for a second
  // A fade begun at 0.1 holds black until 1.1 and is clear at 2.1, so the frame at 1.6 shows about
  // a half. The tolerance is just over one frame's step of 0.1.
  Until(1.55);
  EXPECT_NEAR(overlay->alpha(), 0.5f, 0.11f);
  EXPECT_TRUE(blocking());
  EXPECT_EQ(ends, 0);
  Until(2.25);
  EXPECT_FLOAT_EQ(overlay->alpha(), 0.0f);
  EXPECT_FALSE(blocking());
  EXPECT_FALSE(focus());
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(overlay->gameObject().activeSelf());
}

TEST_F(FadingTest, DipLongerThanASecondEndsTwiceWithControlBackWhileBlack) {
  Build(true, false);
  Frames(1, 0.1f);
  fading->fade(1.5f);
  Until(1.25);
  EXPECT_FLOAT_EQ(overlay->alpha(), 1.0f);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(focus());  // black, yet the player has control until the second fade
  EXPECT_FALSE(blocking());
  // The second fade starts 1.5 s after the call at 0.1, so the frame at 1.7 is the first one
  // checked with input taken again.
  Until(1.65);
  EXPECT_TRUE(focus());
  EXPECT_TRUE(blocking());
  Until(2.45);
  EXPECT_FLOAT_EQ(overlay->alpha(), 1.0f);  // held black for a second
  Until(3.75);
  EXPECT_FLOAT_EQ(overlay->alpha(), 0.0f);
  EXPECT_EQ(ends, 2);
  EXPECT_FALSE(focus());
}

TEST_F(FadingTest, DipShorterThanASecondCutsTheFirstFadeShort) {
  Build(true, false);
  Frames(1, 0.1f);
  fading->fade(0.5f);
  Until(0.45);
  EXPECT_GT(overlay->alpha(), 0.0f);
  EXPECT_LT(overlay->alpha(), 1.0f);
  Until(0.75);
  // The second fade set black; the first found its target and finished.
  EXPECT_FLOAT_EQ(overlay->alpha(), 1.0f);
  EXPECT_EQ(ends, 1);
  // The first fade's end released the input although the second fade is already holding black.
  EXPECT_FALSE(blocking());
  Until(2.35);
  EXPECT_EQ(ends, 1);
  Until(2.75);
  EXPECT_FLOAT_EQ(overlay->alpha(), 0.0f);
  EXPECT_EQ(ends, 2);
}

TEST_F(FadingTest, DoFadingAbandonsTheRunningFadeAndJumpsToItsOwnStart) {
  Build(true, false);
  Frames(1, 0.1f);
  fading->DoFading(FadingMode::FadeIn, 1.0f, 0.0f, true);
  Until(0.55);
  EXPECT_NEAR(overlay->alpha(), 0.5f, 0.11f);
  fading->DoFading(FadingMode::FadeOut, 1.0f, 0.0f, true);
  EXPECT_FLOAT_EQ(overlay->alpha(), 1.0f);
  EXPECT_EQ(fading->runningRoutineCount(), 1u);
  Until(2.0);
  EXPECT_FLOAT_EQ(overlay->alpha(), 0.0f);
  // One end only: the abandoned fade never reports its own.
  EXPECT_EQ(ends, 1);
}

TEST_F(FadingTest, SpeedZeroHoldsAndFocusUIFalseKeepsThePlayerWithoutControl) {
  Build(true, false);
  Frames(1, 0.1f);
  fading->DoFading(FadingMode::FadeIn, 0.0f, 0.0f, true);
  Until(5.0);
  EXPECT_FLOAT_EQ(overlay->alpha(), 0.0f);
  EXPECT_TRUE(blocking());
  EXPECT_EQ(ends, 0);

  // This replaces the fade that speed 0 left running for good. The last argument is false, so the
  // end stops the blocking but leaves the HUD focused.
  fading->DoFading(FadingMode::FadeOut, 1.0f, 0.0f, false);
  Until(6.5);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(blocking());
  EXPECT_TRUE(focus());
}

TEST_F(FadingTest, WithoutAHudFadesStillRunAndEnd) {
  Build(false, true);
  Until(2.5);
  EXPECT_FLOAT_EQ(overlay->alpha(), 0.0f);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(log_.texts(LogLevel::Error).empty());
}

}  // namespace
}  // namespace hl
