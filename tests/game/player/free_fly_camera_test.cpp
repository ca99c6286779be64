// MSimpleCameraController, the development free-fly camera, with the engine's keyboard and
// mouse: movement keys and their speed, looking with the right button, the smoothing, and
// enabling again after something else moved it.
#include "game/player/m_simple_camera_controller.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/math/math.h"
#include "tests/testkit/testkit.h"

#include <cmath>
#include <vector>

namespace hl::test {
namespace {

using Fly = MSimpleCameraController;

// The pose the controller is heading for, before smoothing. Speed is measured on it because the
// transform trails behind and would make a one-second distance come out short.
glm::vec3 TargetPosition(const Fly& f) {
  return {f.m_TargetCameraState.x, f.m_TargetCameraState.y, f.m_TargetCameraState.z};
}

class FreeFlyTest : public EngineTest {
 protected:
  Input& input() { return *engine().system<Input>(); }
  // The pose is set before the component is added, because the controller takes its starting pose
  // from the transform when it is enabled. Yaw is in degrees: 90 faces +x.
  Fly* Make(glm::vec3 at = glm::vec3(0.0f), float yaw = 0.0f) {
    SceneObject* o = SceneObject::Create("DevCamera");
    o->transform().SetPositionAndRotation(at, AngleAxis(yaw, kUp));
    return o->AddComponent<Fly>();
  }
  // One second of flying with the keys held, at 50 frames a second.
  void Hold(const std::vector<Key>& keys) {
    for (Key k : keys) input().PressKey(k);
    Frames(50);
    for (Key k : keys) input().ReleaseKey(k);
    // One frame with the keys up, so that the release is seen before the next use. It must add no
    // travel, or the distances would be a fiftieth too long.
    Frames(1);
  }
};

TEST_F(FreeFlyTest, KeysAddUpWithoutNormalisingAndScaleByBoostAndShift) {
  // About 11.31: speed is 2 to the power of boost, so one whole step of boost doubles it.
  const float s = std::pow(2.0f, 3.5f);  // units a second at the default boost
  struct Case {
    const char* what;
    std::vector<Key> keys;
    float yaw;
    glm::vec3 travel;  // of the target pose in one second
  };
  const Case cases[] = {
      {"W", {Key::W}, 0, {0, 0, s}},
      {"W and D: sqrt 2 times as fast", {Key::W, Key::D}, 0, {s, 0, s}},
      {"W and S cancel", {Key::W, Key::S}, 0, {0, 0, 0}},
      {"A and Q", {Key::A, Key::Q}, 0, {-s, -s, 0}},
      {"E", {Key::E}, 0, {0, s, 0}},
      {"left shift: ten times", {Key::W, Key::LeftShift}, 0, {0, 0, 10 * s}},
      {"W follows the view's yaw", {Key::W}, 90, {s, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fly* f = Make({1, 2, 3}, c.yaw);
    Frames(1);
    Hold(c.keys);
    const glm::vec3 travel = TargetPosition(*f) - glm::vec3(1, 2, 3);
    // The tolerance is a thousandth of the expected travel, about 0.11 for the shift case. The
    // floor of 1 leaves the cancelling keys, whose expected length is 0, a margin of 0.001.
    EXPECT_NEAR(glm::length(travel - c.travel), 0.0f, 1e-3f * std::max(1.0f, glm::length(c.travel)));
    Destroy(&f->gameObject());
  }

  // The wheel: 0.2 of boost a notch, kept.
  Fly* f = Make();
  Frames(1);
  input().Scroll(1.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(f->boost, 3.7f);
  const float z = f->m_TargetCameraState.z;
  Hold({Key::W});
  // About 13.0 units against 11.31 at the default, so the scrolled boost still holds in frames
  // without scrolling.
  EXPECT_NEAR(f->m_TargetCameraState.z - z, std::pow(2.0f, 3.7f), 1e-3f);
  input().Scroll(-2.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(f->boost, 3.3f);
}

TEST_F(FreeFlyTest, RightButtonLooksThroughTheSensitivityCurveAndLocksTheCursor) {
  Fly* f = Make();
  Frames(1);
  input().MoveMouseBy({30, 40});  // no button: no look
  Frames(1);
  EXPECT_EQ(f->m_TargetCameraState.yaw, 0.0f);
  EXPECT_EQ(f->m_TargetCameraState.pitch, 0.0f);

  // Hidden by hand first, so that a visible cursor at the end shows that letting the button go
  // brought it back.
  Input::SetCursorVisible(false);
  input().PressMouse(1);
  Frames(1);
  EXPECT_EQ(Input::cursorLockState(), CursorLockMode::Locked);
  struct Case {
    glm::vec2 pixels;
    bool invertY;
    float yaw, pitch;  // added to the target
  };
  // Each part of m is multiplied by the curve's value at m's length: 0.3 × 2.125 = 0.6375 of yaw
  // and -0.4 × 2.125 = -0.85 of pitch.
  const Case cases[] = {
      // m = (0.3, -0.4), length 0.5: the curve between its keys gives 2.125.
      {{3, 4}, false, 0.6375f, -0.85f},
      {{3, 4}, true, 0.6375f, 0.85f},
      // length 5, past the last key: 2.5.
      {{30, -40}, false, 7.5f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixels.x << "," << c.pixels.y << (c.invertY ? " inverted" : ""));
    f->invertY = c.invertY;
    // The target keeps adding up from case to case, so each case compares the change and not the
    // angle itself.
    const float yaw = f->m_TargetCameraState.yaw, pitch = f->m_TargetCameraState.pitch;
    input().MoveMouseBy(c.pixels);
    Frames(1);
    EXPECT_NEAR(f->m_TargetCameraState.yaw - yaw, c.yaw, 1e-4f);
    EXPECT_NEAR(f->m_TargetCameraState.pitch - pitch, c.pitch, 1e-4f);
  }
  input().ReleaseMouse(1);
  Frames(1);
  EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None);
  EXPECT_TRUE(Input::cursorVisible());
}

TEST_F(FreeFlyTest, SmoothingCoversNinetyNinePercentInTheLerpTimeAtAnyFrameRate) {
  struct Case {
    float frameTime;
    int frames;
    float lerpTime;
  };
  // A frame leaves 0.01 to the power of frameTime / lerpTime of the gap. Ten frames of 0.02 s
  // leave 0.631 each and four of 0.05 s leave 0.316 each, both ending at 0.01 of the gap: 9.9 of
  // 10.
  for (const Case& c :
       {Case{0.02f, 10, 0.2f}, Case{0.01f, 20, 0.2f}, Case{0.05f, 4, 0.2f}, Case{0.02f, 25, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames of " << c.frameTime);
    Fly* f = Make();
    f->positionLerpTime = c.lerpTime;
    Frames(1);
    f->m_TargetCameraState.x = 10.0f;
    f->m_TargetCameraState.yaw = 40.0f;
    Frames(c.frames, c.frameTime);
    EXPECT_NEAR(f->transform().position().x, 9.9f, 1e-3f);
    EXPECT_NEAR(f->m_InterpolatingCameraState.yaw, 40.0f, 0.4f);  // 0.01 s: there already
    Destroy(&f->gameObject());
  }
}

TEST_F(FreeFlyTest, WithoutInputThePoseSettlesAndStays) {
  Fly* f = Make();
  Frames(1);
  input().PressKey(Key::W);
  input().PressMouse(1);
  input().MoveMouseBy({10, 0});
  Frames(5);
  input().ReleaseKey(Key::W);
  input().ReleaseMouse(1);
  Frames(300);
  EXPECT_NEAR(glm::length(f->transform().position() - TargetPosition(*f)), 0.0f, 1e-4f);
  const glm::vec3 p = f->transform().position();
  const glm::quat r = f->transform().rotation();
  Frames(10);
  // Compared exactly: once settled, even rounding drift over ten more frames would fail.
  EXPECT_EQ(f->transform().position(), p);
  EXPECT_EQ(f->transform().rotation(), r);
}

TEST_F(FreeFlyTest, EnablingAgainStartsFromWhereTheTransformIs) {
  Fly* f = Make({5, 1, 0});
  Frames(1);
  input().PressKey(Key::W);
  Frames(25);
  input().ReleaseKey(Key::W);
  // Half a second of W has put the target near z = 5.66. Enabling has to drop that target for the
  // new pose, or the camera would glide back from (50, 0, 0) to where it was flying before.
  f->SetEnabled(false);
  f->transform().SetPositionAndRotation({50, 0, 0}, AngleAxis(45, kUp));
  f->SetEnabled(true);
  Frames(20);
  EXPECT_NEAR(glm::length(f->transform().position() - glm::vec3(50, 0, 0)), 0.0f, 1e-4f);
  EXPECT_NEAR(f->transform().eulerAngles().y, 45.0f, 1e-3f);
  input().PressKey(Key::W);  // and flies on along its new heading
  Frames(1);
  const glm::vec3 step = TargetPosition(*f) - glm::vec3(50, 0, 0);
  // At 45 degrees the heading has equal x and z parts, so equal steps show that the new yaw was
  // taken over as well as the position.
  EXPECT_NEAR(step.x, step.z, 1e-4f);
  EXPECT_GT(step.x, 0.0f);
}

}  // namespace
}  // namespace hl::test
