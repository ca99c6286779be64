/*
 * Checks how TouchInput merges on-screen controls with the keyboard and mouse, and how its mode
 * decides whether the latter count. Key and mouse events go through input() and need a Frames()
 * step, while values given to TouchInput::SetAxis read back at once. Virtual button edges wait for
 * the next frame and last for one. The mode is set through static calls, yet one test asserts that
 * it starts as Auto, so it must not leak from one test into the next.
 */
#include "platform/input/touch_input.h"
#include "platform/app/application.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl::test {
namespace {

class TouchInputTest : public EngineTest {
 protected:
  Input& input() { return *engine().system<Input>(); }
};

TEST_F(TouchInputTest, DesktopKeyboardAndMouseFeedTheKitsAxesAndButtons) {
  TouchInput::SetMode(TouchInput::Mode::Desktop);
  input().PressKey(Key::A);
  input().PressKey(Key::UpArrow);
  input().PressKey(Key::Space);
  input().PressKey(Key::LeftShift);
  input().MoveMouse({20, -10});
  Frames(1);
  EXPECT_EQ(TouchInput::GetAxisRaw("Horizontal"), -1.0f);
  EXPECT_EQ(TouchInput::GetAxisRaw("Vertical"), 1.0f);
  EXPECT_FLOAT_EQ(TouchInput::GetAxis("Mouse X"), 2.0f);
  EXPECT_FLOAT_EQ(TouchInput::GetAxis("Mouse Y"), -1.0f);
  EXPECT_TRUE(TouchInput::GetButtonDown("Jump"));
  EXPECT_TRUE(TouchInput::GetButton("Run"));
  EXPECT_TRUE(TouchInput::GetKeyDown(Key::Space));  // the kit's keyboard query

  // On-screen controls add to the keys; the stick axes stay within -1..1.
  TouchInput::SetAxis("Horizontal", -0.5f);
  // The sums go past the limits and are clamped: -1 - 0.5 reads as -1, and 1 + 0.5 reads as 1.
  TouchInput::SetAxis("Vertical", 0.5f);
  EXPECT_EQ(TouchInput::GetAxisRaw("Horizontal"), -1.0f);
  EXPECT_EQ(TouchInput::GetAxisRaw("Vertical"), 1.0f);

  // On a phone only the on-screen controls count.
  TouchInput::SetMode(TouchInput::Mode::Mobile);
  EXPECT_EQ(TouchInput::GetAxisRaw("Horizontal"), -0.5f);
  EXPECT_EQ(TouchInput::GetAxis("Mouse X"), 0.0f);
  EXPECT_FALSE(TouchInput::GetButtonDown("Jump"));
  EXPECT_FALSE(TouchInput::GetButton("Run"));
  EXPECT_TRUE(TouchInput::GetKeyDown(Key::Space));  // the keyboard query still answers
}

TEST_F(TouchInputTest, AutoModeFollowsTheApplicationsMobileFlag) {
  ASSERT_EQ(TouchInput::mode(), TouchInput::Mode::Auto);
  // The flag takes effect without a frame step, so Auto has to follow it as it changes.
  engine().application().setMobilePlatform(false);
  EXPECT_TRUE(TouchInput::keyboardAndMouseActive());
  engine().application().setMobilePlatform(true);
  EXPECT_FALSE(TouchInput::keyboardAndMouseActive());
  input().PressKey(Key::D);
  Frames(1);
  EXPECT_EQ(TouchInput::GetAxisRaw("Horizontal"), 0.0f);
}

// Presses the kit's "Jump" from Update, as game code would.
class JumpPresser : public Behaviour {
 public:
  // The flag is cleared on every update, so setting it once gives one press.
  void Update() override {
    if (pressNow) TouchInput::SetButtonDown("Jump");
    pressNow = false;
  }
  bool pressNow = false;
};

TEST_F(TouchInputTest, VirtualButtonEdgesLastOneFrame) {
  TouchInput::SetMode(TouchInput::Mode::Mobile);
  TouchInput::SetButtonDown("Jump");
  TouchInput::SetButtonDown("Jump");  // still the one press
  Frames(1);
  EXPECT_TRUE(TouchInput::GetButtonDown("Jump"));
  EXPECT_TRUE(TouchInput::GetButton("Jump"));
  // The button is still held after this step, but its down edge is gone.
  Frames(1);
  EXPECT_FALSE(TouchInput::GetButtonDown("Jump"));
  EXPECT_TRUE(TouchInput::GetButton("Jump"));
  TouchInput::SetButtonUp("Jump");
  Frames(1);
  EXPECT_TRUE(TouchInput::GetButtonUp("Jump"));
  EXPECT_FALSE(TouchInput::GetButton("Jump"));
  Frames(1);
  EXPECT_FALSE(TouchInput::GetButtonUp("Jump"));

  // Pressed during a frame's updates: seen from the next frame.
  auto* presser = SceneObject::Create("P")->AddComponent<JumpPresser>();
  presser->pressNow = true;
  // The press happens inside this frame's updates, so a read after the frame still finds no edge;
  // the following frame shows it.
  Frames(1);
  EXPECT_FALSE(TouchInput::GetButtonDown("Jump"));
  Frames(1);
  EXPECT_TRUE(TouchInput::GetButtonDown("Jump"));
}

TEST_F(TouchInputTest, NamesAreRegisteredBySettingAndUnknownReadsErrOnce) {
  for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"})
    EXPECT_TRUE(TouchInput::AxisExists(axis));
  for (const char* button : {"Jump", "Run"}) EXPECT_TRUE(TouchInput::ButtonExists(button));
  // Two reads of the unknown axis must leave a single error in the log.
  EXPECT_EQ(TouchInput::GetAxis("Steer"), 0.0f);
  EXPECT_EQ(TouchInput::GetAxis("Steer"), 0.0f);
  EXPECT_FALSE(TouchInput::GetButton("Horn"));
  TouchInput::SetAxis("Steer", 0.75f);
  EXPECT_EQ(TouchInput::GetAxis("Steer"), 0.75f);
  // A value that is not finite is refused with an error and the earlier 0.75 stays, so a NaN
  // cannot spread into game code that reads the axis.
  TouchInput::SetAxis("Steer", NAN);
  EXPECT_EQ(TouchInput::GetAxis("Steer"), 0.75f);
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ::testing::ElementsAre("TouchInput: no axis is named \"Steer\"",
                                     "TouchInput: no button is named \"Horn\"",
                                     "TouchInput.SetAxis: the value for \"Steer\" is not a finite number"));
}

}  // namespace
}  // namespace hl::test
