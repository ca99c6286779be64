// ControllerInputManager on the wired rig: the stick relative to the camera (flattened, also
// straight down), the run button, the jump button, CanControl, and a character without a
// camera or without GroundMechanics.
#include "tests/game/player/player_fixture.h"

#include <gmock/gmock.h>

#include <cmath>

namespace hl::test {
namespace {

constexpr float kPi = 3.14159265f;

class ControllerInputTest : public RigTest {
 protected:
  // Holds the real camera still at `euler` (no virtual camera drives the brain any more).
  void HoldCamera(glm::vec3 euler) {
    orbit->SetEnabled(false);
    brain->transform().setEulerAngles(euler);
  }
  void Stick(float h, float v) {
    TouchInput::SetAxis("Horizontal", h);
    TouchInput::SetAxis("Vertical", v);
  }
  void ResetCharacter() { character->transform().SetPositionAndRotation({0, 0, 0}, glm::quat(1, 0, 0, 0)); }
};

TEST_F(ControllerInputTest, StickMovesRelativeToTheFlattenedCamera) {
  LoadRig();
  ASSERT_EQ(controls->m_Cam.get(), &brain->transform());  // taken from the camera manager
  struct Case {
    const char* what;
    glm::vec3 camera;  // Euler angles
    float h, v;
    glm::vec3 move;
    float forward, turn;  // as GroundMechanics took it, the character facing +z
  };
  const Case cases[] = {
      {"camera along +z, stick ahead", {0, 0, 0}, 0, 1, {0, 0, 1}, 1.0f, 0.0f},
      {"camera along +x, stick ahead", {0, 90, 0}, 0, 1, {1, 0, 0}, 0.0f, kPi / 2},
      {"camera along -x, stick right", {0, -90, 0}, 1, 0, {0, 0, 1}, 1.0f, 0.0f},
      {"tilted down, flattened", {30, 90, 0}, 0, 0.5f, {0.5f, 0, 0}, 0.0f, kPi / 2},
      {"straight down, stick ahead", {90, 0, 0}, 0, 1, {0, 0, 0}, 0.0f, 0.0f},
      {"straight down, stick right", {90, 0, 0}, 1, 0, {1, 0, 0}, 0.0f, kPi / 2},
      {"straight down, full diagonal", {90, 0, 0}, 1, 1, {1, 0, 0}, 0.0f, kPi / 2},
      {"full diagonal: sqrt 2, then 1", {0, 0, 0}, 1, 1, {1, 0, 1}, 0.7071f, kPi / 4},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HoldCamera(c.camera);
    ResetCharacter();
    Stick(c.h, c.v);
    Frames(1);
    EXPECT_NEAR(glm::length(controls->m_Move - c.move), 0.0f, 1e-5f);
    EXPECT_NEAR(character->m_ForwardAmount, c.forward, 1e-4f);
    EXPECT_NEAR(character->m_TurnAmount, c.turn, 1e-4f);
  }

  // Looking straight down, pushing the stick ahead neither turns nor moves the character.
  HoldCamera({90, 0, 0});
  ResetCharacter();
  Stick(0, 0);
  Frames(40);
  const glm::vec3 rest = Feet(character);
  Stick(0, 1);
  Frames(40);
  EXPECT_NEAR(Heading(character->transform()), 0.0f, 1e-4f);
  EXPECT_LT(glm::length(Feet(character) - rest), 1e-3f);
}

TEST_F(ControllerInputTest, RunLengthensTheDirectionByHalfAndSetsSprint) {
  LoadRig();
  HoldCamera({0, 0, 0});
  struct Case {
    float v;
    bool run;
    float length, forward;
  };
  const Case cases[] = {
      {0.5f, false, 0.5f, 0.5f},
      {0.5f, true, 0.75f, 0.75f},
      {1.0f, true, 1.5f, 1.0f},  // full stick: only the flag changes
      {1.0f, false, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stick " << c.v << (c.run ? " running" : ""));
    if (c.run)
      TouchInput::SetButtonDown("Run");
    else
      TouchInput::SetButtonUp("Run");
    ResetCharacter();
    Stick(0, c.v);
    Frames(1);
    EXPECT_EQ(controls->m_Run, c.run);
    EXPECT_EQ(character->sprintActive, c.run);
    EXPECT_NEAR(glm::length(controls->m_Move), c.length, 1e-5f);
    EXPECT_NEAR(character->m_ForwardAmount, c.forward, 1e-5f);
  }
}

TEST_F(ControllerInputTest, WithControlOffTheCharacterStopsTurningYetFallsAndLands) {
  LoadRig();
  HoldCamera({0, 0, 0});
  Stick(1, 1);  // walking and turning right
  Frames(10);
  TouchInput::SetButtonDown("Jump");
  Frames(1);
  TouchInput::SetButtonUp("Jump");
  ASSERT_FLOAT_EQ(Body(character).velocity().y, 12.0f);
  EXPECT_FALSE(controls->m_Jump);  // handed on and cleared in the same frame
  const size_t sounds = AudioSystem::Get().played().size();

  controls->CanControl = false;
  const float heading = Heading(character->transform());
  Frames(1);
  TouchInput::SetButtonDown("Jump");  // not read while control is off
  float forward = Anim(character).GetFloat("Forward");
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    EXPECT_NEAR(Heading(character->transform()), heading, 1e-3f);
    EXPECT_LE(Anim(character).GetFloat("Forward"), forward + 1e-6f);
    forward = Anim(character).GetFloat("Forward");
  }
  EXPECT_NEAR(forward, 0.0f, 0.01f);
  EXPECT_TRUE(character->m_IsGrounded);
  EXPECT_NEAR(Feet(character).y, 0.0f, 0.01f);
  EXPECT_LT(glm::length(Body(character).velocity()), 0.05f);
  EXPECT_EQ(AudioSystem::Get().played().size(), sounds);  // no second jump

  // Control back, the button still held from before: that press was never read.
  controls->CanControl = true;
  Stick(0, 0);
  Frames(10);
  EXPECT_TRUE(character->m_IsGrounded);
  EXPECT_EQ(AudioSystem::Get().played().size(), sounds);
}

TEST_F(PlayerTest, WithoutACameraTheStickUsesWorldAxes) {
  Hub();
  Floor();
  GroundMechanics* g = Character({0, 0, 0});
  auto* controls = g->gameObject().AddComponent<ControllerInputManager>();
  auto* stray = SceneObject::Create("Stray")->AddComponent<ControllerInputManager>();
  Frames(1);
  const std::string warning =
      "Warning: no main camera found. Third person character needs a Camera tagged \"MainCamera\", "
      "for camera-relative controls.";
  EXPECT_THAT(log_.texts(LogLevel::Warning), ::testing::ElementsAre(warning, warning));
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ::testing::ElementsAre(::testing::HasSubstr("'Stray' has no GroundMechanics")));
  EXPECT_EQ(controls->m_Character.get(), g);
  EXPECT_FALSE(stray->m_Character);

  TouchInput::SetAxis("Horizontal", 1.0f);
  TouchInput::SetAxis("Vertical", 0.5f);
  Frames(1);
  EXPECT_EQ(controls->m_Move, glm::vec3(1.0f, 0.0f, 0.5f));
  EXPECT_EQ(controls->m_CamForward, glm::vec3(0.0f));
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);  // the stray one idles quietly
}

}  // namespace
}  // namespace hl::test
