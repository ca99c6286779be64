// GroundMechanics on a real Bullet world with the shipped Player animation controller: the
// direction in the character's frame, turning rates, the obstacle probe, jumping, the ground
// probes in the air and at an edge, the root-motion hook, and characters missing a part.
#include "game/core/hub.h"
#include "tests/game/player/player_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace hl::test {
namespace {

constexpr float kPi = 3.14159265f;
const RigidbodyConstraints kGroundedConstraints =
    RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionY;

size_t JumpSounds() {
  size_t n = 0;
  for (auto& p : AudioSystem::Get().played()) n += p.clip.rfind("jump", 0) == 0 ? 1 : 0;
  return n;
}

TEST_F(PlayerTest, MoveTakesTheDirectionInTheCharactersFrameShortenedToOne) {
  Hub();
  Floor();
  GroundMechanics* g = Character({0, 0, 0});
  Frames(1);
  // `turned`: degrees turned by one Move of 0.02 s, turn × lerp(180, 360, forward) × time.
  // `probe`: how far the next Move's probes reach ahead and behind (lerp 0.2..0.5 by forward).
  struct Case {
    const char* what;
    float heading;
    glm::vec3 move;
    float forward, turn, turned, probe;
    bool eitherSign;  // straight back is a half turn either way
  };
  const Case cases[] = {
      {"1.5 ahead is shortened", 0, {0, 0, 1.5f}, 1.0f, 0.0f, 0.0f, 0.5f, false},
      {"0.5 ahead keeps its length", 0, {0, 0, 0.5f}, 0.5f, 0.0f, 0.0f, 0.35f, false},
      {"1.5 to the right is shortened", 0, {1.2f, 0, 0.9f}, 0.6f, 0.9273f, 5.341f, 0.38f, false},
      {"0.5 to the right is kept", 0, {0.3f, 0, 0.4f}, 0.4f, 0.6435f, 3.243f, 0.32f, false},
      {"world +x while facing +x", 90, {1, 0, 0}, 1.0f, 0.0f, 0.0f, 0.5f, false},
      {"square left, standing rate", 0, {-1, 0, 0}, 0.0f, -kPi / 2, -5.655f, 0.2f, false},
      {"straight back, standing rate", 0, {0, 0, -1}, -1.0f, kPi, 11.310f, 0.2f, true},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g->transform().SetPositionAndRotation({0, 0, 0}, AngleAxis(c.heading, kUp));
    const float before = Heading(g->transform());
    g->Move(c.move, false);
    EXPECT_NEAR(g->m_ForwardAmount, c.forward, 1e-4f);
    const float turned = Heading(g->transform()) - before;
    if (c.eitherSign) {
      EXPECT_NEAR(std::fabs(g->m_TurnAmount), c.turn, 1e-4f);
      EXPECT_NEAR(std::fabs(turned), c.turned, 2e-3f);
    } else {
      EXPECT_NEAR(g->m_TurnAmount, c.turn, 1e-4f);
      EXPECT_NEAR(turned, c.turned, 2e-3f);
    }
    const glm::vec3 facing = g->transform().forward();
    g->Move(c.move, false);
    EXPECT_TRUE(g->m_IsGrounded);
    EXPECT_NEAR(glm::dot(g->ForwardPosition - Feet(g), facing), c.probe, 1e-4f);
    EXPECT_NEAR(glm::dot(g->BackwardPositon - Feet(g), facing), -c.probe, 1e-4f);
    EXPECT_NEAR(g->ForwardPosition.y, 0.0f, 1e-4f);  // the floor's top
  }
}

TEST_F(PlayerTest, ZeroInputDampsTheParametersWithoutTurning) {
  Hub();
  Floor();
  GroundMechanics* g = Character({0, 0, 0});
  g->m_AnimSpeedMultiplier = 1.5f;
  MoveDriver* d = Drive(g);
  Frames(1);
  d->move = {1, 0, 1};
  Frames(10);
  AnimationController& anim = Anim(g);
  EXPECT_FLOAT_EQ(anim.speed, 1.5f);  // grounded and moving
  float forward = anim.GetFloat("Forward"), turn = anim.GetFloat("Turn");
  ASSERT_GT(forward, 0.3f);
  ASSERT_GT(turn, 0.1f);

  d->move = {0, 0, 0};
  const glm::quat facing = g->transform().rotation();
  Frames(1);  // damped over 0.1 s: most of the way is still to go
  EXPECT_GT(anim.GetFloat("Forward"), 0.5f * forward);
  EXPECT_GT(anim.GetFloat("Turn"), 0.5f * turn);
  for (int i = 0; i < 40; ++i) {
    Frames(1);
    EXPECT_LE(anim.GetFloat("Forward"), forward);
    EXPECT_LE(anim.GetFloat("Turn"), turn);
    forward = anim.GetFloat("Forward");
    turn = anim.GetFloat("Turn");
    EXPECT_NEAR(std::fabs(glm::dot(g->transform().rotation(), facing)), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(anim.speed, 1.0f);
  }
  EXPECT_NEAR(forward, 0.0f, 0.01f);
  EXPECT_NEAR(turn, 0.0f, 0.01f);
  EXPECT_LT(glm::length(Body(g).velocity()), 0.03f);  // root motion dies with "Forward"
}

TEST_F(PlayerTest, ObstacleAheadStopsForwardMovementButNotTurning) {
  Hub();
  Floor();
  // On a layer the ground probes do not see: the obstacle probe uses the default ray layers.
  SceneObject* wall = Box("Wall", {0, 1, 0.6f}, {4, 2, 0.2f});
  wall->setLayer(9);
  GroundMechanics* g = Character({0, 0, 0});
  MoveDriver* d = Drive(g);
  Frames(1);
  // 45 degrees right: a probe that way would miss the wall, the one along the facing meets it.
  d->move = {1, 0, 1};
  Frames(1);
  EXPECT_FALSE(g->CanMoveForward);
  EXPECT_GT(Heading(g->transform()), 2.8f);
  d->move = {0.3f, 0, 1};  // 16.7 degrees right: the probe along the facing still meets the wall
  for (int i = 0; i < 75; ++i) {
    Frames(1);
    EXPECT_FALSE(g->CanMoveForward);
    EXPECT_EQ(g->m_ForwardAmount, 0.0f);
  }
  EXPECT_FALSE(Anim(g).GetBool("CanMove"));
  EXPECT_NEAR(Anim(g).GetFloat("Forward"), 0.0f, 1e-6f);
  EXPECT_NEAR(Heading(g->transform()), 16.70f, 0.3f);
  EXPECT_NEAR(Feet(g).z, 0.0f, 0.01f);

  Destroy(wall);
  Frames(25);
  EXPECT_TRUE(g->CanMoveForward);
  EXPECT_TRUE(Anim(g).GetBool("CanMove"));
  EXPECT_GT(Feet(g).z, 0.3f);
}

TEST_F(PlayerTest, JumpIsTakenOnlyInGroundedStateOnTheGroundAndIsNotRemembered) {
  Hub();
  Floor();
  GroundMechanics* g = Character({0, 0, 0});
  MoveDriver* d = Drive(g);
  Frames(2);

  // On the ground but not in "Grounded": refused, and not taken once "Grounded" is back.
  Anim(g).Play("Airborne");
  d->jump = true;
  Frames(1);
  EXPECT_TRUE(g->isJumping);
  EXPECT_TRUE(g->m_IsGrounded);
  Frames(30);
  EXPECT_TRUE(Anim(g).IsInState(0, "Grounded"));
  EXPECT_FALSE(g->isJumping);
  EXPECT_NEAR(Feet(g).y, 0.0f, 1e-3f);
  EXPECT_EQ(JumpSounds(), 0u);

  d->jump = true;
  Frames(1);
  EXPECT_FLOAT_EQ(Body(g).velocity().y, 12.0f);
  EXPECT_FALSE(g->m_IsGrounded);
  EXPECT_FALSE(Anim(g).applyRootMotion);
  EXPECT_EQ(Body(g).constraints, RigidbodyConstraints::FreezeRotation);
  ASSERT_EQ(JumpSounds(), 1u);
  EXPECT_TRUE(AudioSystem::Get().played().back().oneShot);

  // In the air: refused, and not taken on landing.
  Frames(5);
  const float rising = Body(g).velocity().y;
  d->jump = true;
  Frames(1);
  EXPECT_LT(Body(g).velocity().y, rising);
  ASSERT_TRUE(UntilLanded(g));
  float highest = 0.0f;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    highest = std::max(highest, Feet(g).y);
  }
  EXPECT_LT(highest, 0.01f);
  EXPECT_EQ(JumpSounds(), 1u);
}

TEST_F(PlayerTest, JumpSoundIsOneOfTheFirstTwoClipsAtRandom) {
  Hub();
  Floor();
  GroundMechanics* g = Character({0, 0, 0});  // three clips: "jump2" must never play
  MoveDriver* d = Drive(g);
  Frames(2);
  for (int i = 0; i < 16; ++i) {
    d->jump = true;
    Frames(1);
    ASSERT_TRUE(UntilLanded(g));
  }
  std::set<std::string> clips;
  for (auto& p : AudioSystem::Get().played()) clips.insert(p.clip);
  EXPECT_EQ(JumpSounds(), 16u);
  EXPECT_THAT(clips, ::testing::ElementsAre("jump0", "jump1"));
}

TEST_F(PlayerTest, ProbesAreShortWhileRisingAndFullWhileFalling) {
  Hub();
  Floor();
  GroundMechanics* g = Character({0, 0, 0});
  MoveDriver* d = Drive(g);
  Frames(2);
  EXPECT_EQ(Body(g).constraints, kGroundedConstraints);
  d->jump = true;
  int rising = 0, falling = 0;
  for (int i = 0; i < 200; ++i) {
    Frames(1);
    if (g->m_IsGrounded) break;
    const bool down = Body(g).velocity().y < 0.0f;
    (down ? falling : rising)++;
    EXPECT_FLOAT_EQ(g->m_GroundCheckDistance, down ? 0.2f : 0.01f) << "frame " << i;
    EXPECT_FLOAT_EQ(g->m_GroundCheckDistanceOffset, down ? 0.1f : 0.01f) << "frame " << i;
    EXPECT_EQ(Body(g).constraints, RigidbodyConstraints::FreezeRotation);
  }
  EXPECT_GT(rising, 20);
  EXPECT_GT(falling, 20);
  EXPECT_TRUE(g->m_IsGrounded);
  EXPECT_FLOAT_EQ(g->m_GroundCheckDistance, 0.2f);
  EXPECT_FLOAT_EQ(g->m_GroundCheckDistanceOffset, 0.1f);
  EXPECT_EQ(Body(g).constraints, kGroundedConstraints);
}

TEST_F(PlayerTest, OnlyTheFrontProbeHitsAtAnEdge) {
  Hub();
  // A ledge whose top is at 1, starting just ahead of the feet; nothing below the rear probe.
  Box("Ledge", {0, 0.5f, 2.55f}, {4, 1, 5});
  GroundMechanics* g = Character({0, 1, 0});
  Frames(1);
  EXPECT_EQ(Body(g).constraints, RigidbodyConstraints::FreezeRotation);  // set at start
  const float y0 = Feet(g).y;  // it fell for one physics step before anything called Move
  g->Move({0, 0, 0}, false);
  EXPECT_TRUE(g->m_IsGrounded);
  EXPECT_TRUE(Anim(g).applyRootMotion);
  EXPECT_EQ(Body(g).constraints, kGroundedConstraints);
  EXPECT_NEAR(g->ForwardPosition.y, 1.0f, 1e-4f);
  EXPECT_NEAR(g->ForwardPosition.z, 0.2f, 1e-4f);
  EXPECT_EQ(g->BackwardPositon, glm::vec3(0.0f));  // never hit
  // Eased by 15 × 0.02 of the way to the mean of the two stored points, (1 + 0) / 2.
  EXPECT_NEAR(Feet(g).y, y0 + (0.5f - y0) * 0.3f, 1e-4f);
}

TEST_F(PlayerTest, RootMotionHookLeavesTheVelocityAloneWhenNoTimePasses) {
  Hub();
  Floor();
  GroundMechanics* g = Character({0, 0, 0});
  MoveDriver* d = Drive(g);
  Frames(1);
  d->move = {0, 0, 1};
  Frames(30);
  const glm::vec3 walking = Body(g).velocity();
  ASSERT_NEAR(walking.z, 2.0f, 0.01f);
  struct Case {
    const char* what;
    float frameTime, timeScale;
  };
  for (const Case& c : {Case{"a frame of no time", 0.0f, 1.0f}, Case{"time stopped", 0.02f, 0.0f}}) {
    SCOPED_TRACE(c.what);
    engine().setTimeScale(c.timeScale);
    const glm::vec3 feet = Feet(g);
    Frames(3, c.frameTime);
    EXPECT_EQ(Body(g).velocity(), walking);
    EXPECT_EQ(Feet(g), feet);
  }
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);  // no 0 / 0 velocity was handed to the body
  engine().setTimeScale(1.0f);
  d->move = {0, 0, 0};
  Frames(30);
  EXPECT_LT(Body(g).velocity().z, 0.1f);  // root motion drives it again
}

TEST_F(PlayerTest, MissingPartIsReportedOnceAndTheCharacterIsNotMoved) {
  struct Case {
    const char* what;
    Parts parts;
    const char* message;
    bool jumps;  // silently
  };
  const Case cases[] = {
      {"no rigid body", {.body = false}, "is missing its rigid body;", false},
      {"no controller", {.controller = false}, "is missing its animation controller;", false},
      {"no audio source", {.audio = false}, "is missing its audio source;", false},
      {"two missing", {.body = false, .audio = false}, "its rigid body, audio source;", false},
      {"one jump sound", {.clips = 1}, "has 1 jump sounds of the two it plays", true},
      {"no jump sounds", {.clips = 0}, "has 0 jump sounds of the two it plays", true},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestartEngine();
    log_.Clear();
    Hub();
    Floor();
    GroundMechanics* g = Character({0, 0, 0}, c.parts);
    // Upright whatever happens at start, so that only GroundMechanics could turn it.
    if (auto* rb = g->GetComponent<RigidBody>()) rb->constraints = RigidbodyConstraints::FreezeRotation;
    MoveDriver* d = Drive(g);
    Frames(1);
    d->move = {1, 0, 1};
    d->jump = true;
    float highest = 0.0f;
    for (int i = 0; i < 40; ++i) {
      Frames(1);
      highest = std::max(highest, Feet(g).y);
    }
    const auto errors = log_.texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
    EXPECT_THAT(errors[0], ::testing::HasSubstr("GroundMechanics on 'Player'"));
    EXPECT_THAT(errors[0], ::testing::HasSubstr(c.message));
    EXPECT_EQ(JumpSounds(), 0u);
    if (c.jumps) {
      EXPECT_GT(highest, 1.0f);
      EXPECT_GT(Heading(g->transform()), 10.0f);
    } else {
      EXPECT_LT(highest, 0.01f);
      EXPECT_NEAR(Heading(g->transform()), 0.0f, 1e-4f);
      EXPECT_NEAR(Feet(g).x, 0.0f, 1e-3f);
      EXPECT_NEAR(Feet(g).z, 0.0f, 1e-3f);
    }
  }
}

// The whole loop: root motion from the Player controller carries the character, it turns
// towards a new direction, jumps at the hub's two gravities and lands on a crate.
TEST_F(PlayerTest, CharacterWalksTurnsJumpsAndLandsOnACrate) {
  GameManager* hub = Hub();
  Floor();
  GroundMechanics* g = Character({0, 0, 0});
  g->GetComponent<RigidBody>()->useGravity = false;  // switched on at start
  MoveDriver* d = Drive(g);
  Frames(1);
  EXPECT_TRUE(Body(g).useGravity);
  EXPECT_EQ(hub->m_FixedTickUpdate.Count(MakeCallback<&GroundMechanics::FixedTickUpdate>(g)), 1u);

  d->move = {0, 0, 1};
  Frames(50);
  EXPECT_TRUE(Anim(g).applyRootMotion);
  EXPECT_NEAR(Anim(g).GetFloat("Forward"), 1.0f, 1e-3f);
  EXPECT_NEAR(Body(g).velocity().z, 2.0f, 0.01f);  // the clip: 2 units a second at full forward
  EXPECT_GT(Feet(g).z, 1.7f);
  EXPECT_LT(Feet(g).z, 2.0f);
  EXPECT_NEAR(Feet(g).y, 0.0f, 1e-3f);
  EXPECT_NEAR(Feet(g).x, 0.0f, 1e-3f);

  d->move = {1, 0, 0};
  Frames(1);
  EXPECT_NEAR(Heading(g->transform()), 5.655f, 0.01f);  // pi/2 at the standing rate, 0.02 s
  Frames(74);
  EXPECT_NEAR(Heading(g->transform()), 90.0f, 0.5f);
  EXPECT_NEAR(Body(g).velocity().x, 2.0f, 0.05f);

  const glm::vec3 takeOff = Feet(g);
  Box("Crate", takeOff + glm::vec3(3.0f, 0.5f, 0.0f), {4, 1, 4});  // top at 1, 1 m ahead
  d->jump = true;
  Frames(1);
  ASSERT_FLOAT_EQ(Body(g).velocity().y, 12.0f);
  float peak = 0.0f, lastVy = 12.0f;
  for (int i = 0; i < 200 && !g->m_IsGrounded; ++i) {
    Frames(1);
    if (g->m_IsGrounded) break;
    const glm::vec3 v = Body(g).velocity();
    if (i >= 2) {
      EXPECT_NEAR(v.y - lastVy, -2.0f * 9.81f * 0.02f, 2e-3f) << "frame " << i;
    }
    EXPECT_NEAR(v.x, 2.0f, 0.05f);  // no steering in the air
    lastVy = v.y;
    peak = std::max(peak, Feet(g).y);
  }
  ASSERT_TRUE(g->m_IsGrounded);
  EXPECT_NEAR(peak, 12.0f * 12.0f / (4.0f * 9.81f), 0.15f);  // one gravity would reach 7.3
  d->move = {0, 0, 0};
  Frames(30);
  EXPECT_TRUE(g->m_IsGrounded);
  EXPECT_TRUE(Anim(g).IsInState(0, "Grounded"));
  EXPECT_TRUE(Anim(g).GetBool("OnGround"));
  EXPECT_NEAR(Feet(g).y, 1.0f, 0.01f);
  EXPECT_GT(Feet(g).x, takeOff.x + 1.5f);
  EXPECT_LT(Feet(g).x, takeOff.x + 4.5f);

  g->SetEnabled(false);
  EXPECT_EQ(hub->m_FixedTickUpdate.Count(MakeCallback<&GroundMechanics::FixedTickUpdate>(g)), 0u);
}

}  // namespace
}  // namespace hl::test
