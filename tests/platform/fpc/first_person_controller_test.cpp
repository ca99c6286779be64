// The first-person controller on a real physics floor: the CanControl gate, walking and
// sliding along walls, ledges, jumping, footsteps, head bob, cursor lock and missing parts.
#include "platform/fpc/first_person_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/input/touch_input.h"
#include "platform/math/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>

namespace hl::test {
namespace {

Asset<AudioClip> Clip(const std::string& name) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->length = 0.2f;
  return Asset<AudioClip>(name, c);
}

class FpcTest : public EngineTest {
 protected:
  // A 40 x 1 x 40 floor whose top is at y = 0.
  FpcTest() { Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }
  ~FpcTest() override {
    for (const char* a : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"}) TouchInput::SetAxisZero(a);
  }

  SceneObject* Box(const std::string& name, glm::vec3 centre, glm::vec3 size) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().setPosition(centre);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
  }

  // A player whose feet are at its pivot: capsule r 0.5, h 2, camera at eye height.
  FirstPersonController* Player(glm::vec3 feet, float yaw = 0.0f) {
    player_ = SceneObject::Create("Player");
    player_->transform().setPosition(feet);
    player_->transform().setRotation(AngleAxis(yaw, kUp));
    player_->AddComponent<RigidBody>()->isKinematic = true;
    auto* cap = player_->AddComponent<CapsuleCollider>();
    cap->center = {0, 1, 0};
    cap->radius = 0.5f;
    cap->height = 2.0f;
    player_->AddComponent<AudioSource>();
    camera_ = SceneObject::Create("Camera", &player_->transform());
    camera_->transform().setLocalPosition({0, 1.6f, 0});
    auto* fpc = player_->AddComponent<FirstPersonController>();
    fpc->cameraTransform = &camera_->transform();
    fpc->footstepSounds = {Clip("step1"), Clip("step2"), Clip("step3")};
    fpc->jumpSound = Clip("jump");
    fpc->landSound = Clip("land");
    return fpc;
  }

  glm::vec3 Pos() const { return player_->transform().position(); }
  float Yaw() const { return EulerAngles(player_->transform().rotation()).y; }

  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    for (const auto& p : AudioSystem::Get().played()) out.push_back(p.clip);
    return out;
  }
  int Footsteps() const {
    int n = 0;
    for (const std::string& s : Sounds()) n += s.rfind("step", 0) == 0;
    return n;
  }

  void Press(const char* button) {
    TouchInput::SetButtonDown(button);
    Frames(1);
    TouchInput::SetButtonUp(button);
  }

  SceneObject* player_ = nullptr;
  SceneObject* camera_ = nullptr;
};

TEST_F(FpcTest, WithoutControlNothingMovesNotEvenGravityButLookingStillTurns) {
  auto* fpc = Player({0, 3, 0});
  fpc->CanControl = false;
  TouchInput::SetAxis("Vertical", 1.0f);
  TouchInput::SetAxis("Mouse X", 10.0f);  // 20 degrees a frame at the default sensitivity
  TouchInput::SetAxis("Mouse Y", 1.0f);
  Frames(10);
  Press("Jump");
  Frames(40);
  EXPECT_EQ(Pos(), glm::vec3(0, 3, 0));  // in the air, and not a hair lower
  EXPECT_EQ(fpc->movementInput(), glm::vec2(0.0f));
  EXPECT_FALSE(fpc->isGrounded());
  EXPECT_THAT(Sounds(), ::testing::IsEmpty());
  EXPECT_NEAR(DeltaAngle(0.0f, Yaw()), DeltaAngle(0.0f, 51 * 20.0f), 0.1f);
  EXPECT_FLOAT_EQ(fpc->pitch(), fpc->minimumPitch);  // "Mouse Y" up looks up, to the limit
  EXPECT_EQ(camera_->transform().localPosition(), glm::vec3(0, 1.6f, 0));  // no head bob

  // Control back: it falls, lands, and only now walks and plays its sounds.
  TouchInput::SetAxisZero("Mouse X");
  TouchInput::SetAxisZero("Vertical");
  fpc->CanControl = true;
  Frames(100);
  EXPECT_TRUE(fpc->isGrounded());
  EXPECT_NEAR(Pos().y, 0.0f, 1e-4f);
  EXPECT_NEAR(Pos().x, 0.0f, 1e-4f);
  // The jump pressed without control is gone.
  EXPECT_THAT(Sounds(), ::testing::ElementsAre("land"));
}

TEST_F(FpcTest, WithoutControlOnTheGroundNoJumpNoStepsNoCursorLock) {
  auto* fpc = Player({0, 0, 0});
  Frames(2);
  fpc->SetCanControl(false);
  TouchInput::SetAxis("Vertical", 1.0f);
  Input::Get().PressMouse(0);
  Press("Jump");
  Input::Get().ReleaseMouse(0);
  Frames(60);
  EXPECT_EQ(Pos(), glm::vec3(0.0f));
  EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None);
  EXPECT_THAT(Sounds(), ::testing::IsEmpty());
}

TEST_F(FpcTest, WalksAlongItsFacingAndStopsAtAWall) {
  struct Case {
    const char* what;
    bool run;
    float speed;
  };
  for (const Case& c : {Case{"walk", false, 5.0f}, Case{"run", true, 10.0f}}) {
    SCOPED_TRACE(c.what);
    Box("Wall", {12.5f, 1, 0}, {1, 2, 10});  // its face at x = 12
    auto* fpc = Player({0, 0, 0}, 90.0f);    // facing +x
    Frames(1);                               // starts
    if (c.run) TouchInput::SetButtonDown("Run");
    TouchInput::SetAxis("Vertical", 1.0f);
    Frames(50);  // 1 s
    EXPECT_NEAR(Pos().x, c.speed, 1e-3f);
    EXPECT_NEAR(Pos().z, 0.0f, 1e-4f);
    EXPECT_NEAR(Pos().y, 0.0f, 1e-4f);
    EXPECT_TRUE(fpc->isGrounded());
    Frames(150);
    EXPECT_NEAR(Pos().x, 12.0f - 0.5f - fpc->skinWidth, 1e-3f);
    EXPECT_NEAR(Pos().z, 0.0f, 1e-4f);
    TouchInput::SetAxisZero("Vertical");
    TouchInput::SetButtonUp("Run");
    Frames(1);
    Destroy(player_);
    Destroy(scene().FindObject("Wall"));
  }
}

TEST_F(FpcTest, WalkingIntoAWallAtAnAngleSlidesAlongIt) {
  Box("Wall", {6.5f, 1, 0}, {1, 2, 40});
  Player({0, 0, 0}, 45.0f);
  Frames(1);
  TouchInput::SetAxis("Vertical", 1.0f);
  Frames(100);  // 10 m at 45 degrees: the wall stops x after about 8 m
  EXPECT_NEAR(Pos().x, 6.0f - 0.5f - 0.02f, 1e-3f);
  // Along the wall it keeps the part of the speed that points along it.
  EXPECT_GT(Pos().z, 6.0f);
  EXPECT_LT(Pos().z, 10.0f * std::sqrt(0.5f) + 1e-3f);
}

TEST_F(FpcTest, LowLedgesAreWalkedOntoHighOnesStop) {
  struct Case {
    float ledge;
    bool climbs;
  };
  for (const Case& c : {Case{0.2f, true}, Case{0.6f, false}}) {
    SCOPED_TRACE(c.ledge);
    Box("Ledge", {0, c.ledge / 2, 8}, {10, c.ledge, 6});  // from z = 5 to 11
    auto* fpc = Player({0, 0, 0});
    Frames(1);
    TouchInput::SetAxis("Vertical", 1.0f);
    Frames(80);  // 8 m
    TouchInput::SetAxisZero("Vertical");
    Frames(5);
    EXPECT_TRUE(fpc->isGrounded());
    if (c.climbs) {
      EXPECT_NEAR(Pos().y, c.ledge, 1e-4f);
      EXPECT_GT(Pos().z, 7.5f);
    } else {
      EXPECT_NEAR(Pos().y, 0.0f, 1e-4f);
      EXPECT_NEAR(Pos().z, 5.0f - 0.5f - fpc->skinWidth, 1e-3f);
    }
    Destroy(player_);
    Destroy(scene().FindObject("Ledge"));
    Frames(1);
  }
}

TEST_F(FpcTest, GentleSlopesAreWalkedUpSteepOnesStop) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (const Case& c : {Case{42.0f, true}, Case{60.0f, false}}) {
    SCOPED_TRACE(c.degrees);
    // A ramp whose top meets the floor at z = 3 and rises towards +z.
    const float th = glm::radians(c.degrees);
    SceneObject* ramp = Box("Ramp", {0, 5 * std::tan(th) - 0.1f / std::cos(th), 8}, {4, 0.2f, 20});
    ramp->transform().setRotation(AngleAxis(-c.degrees, kRight));
    auto* fpc = Player({0, 0, 0});
    Frames(1);
    TouchInput::SetAxis("Vertical", 1.0f);
    Frames(80);  // 8 m on the flat
    TouchInput::SetAxisZero("Vertical");
    Frames(5);
    if (c.climbs) {
      EXPECT_TRUE(fpc->isGrounded());
      EXPECT_GT(Pos().z, 7.5f);
      // The bottom sphere touches the ramp uphill of the point under the axis.
      EXPECT_NEAR(Pos().y, (Pos().z - 3) * std::tan(th) + 0.5f * (1 / std::cos(th) - 1), 0.03f);
    } else {
      EXPECT_LT(Pos().z, 3.0f);
      EXPECT_LT(Pos().y, fpc->stepOffset);
    }
    Destroy(player_);
    Destroy(ramp);
    Frames(1);
  }
}

TEST_F(FpcTest, WalkingOffAnEdgeFallsAndLands) {
  Box("Table", {0, 0.5f, 0}, {4, 1, 4});  // top at y = 1, edge at z = 2
  auto* fpc = Player({0, 1, 0});
  Frames(1);
  EXPECT_TRUE(fpc->isGrounded());
  TouchInput::SetAxis("Vertical", 1.0f);
  Frames(30);  // 3 m: the last probe leaves the edge
  TouchInput::SetAxisZero("Vertical");
  Frames(50);
  EXPECT_TRUE(fpc->isGrounded());
  EXPECT_NEAR(Pos().y, 0.0f, 1e-4f);
  EXPECT_GT(Pos().z, 2.0f);
  EXPECT_THAT(Sounds(), ::testing::Contains("land"));
}

TEST_F(FpcTest, AJumpLeavesTheGroundAndLands) {
  auto* fpc = Player({0, 0, 0});
  Frames(2);
  ASSERT_TRUE(fpc->isGrounded());
  Press("Jump");  // latched this frame, taken by the next physics step
  float top = 0.0f;
  int airborne = 0;
  for (int i = 0; i < 100; ++i) {
    Frames(1);
    top = std::max(top, Pos().y);
    airborne += !fpc->isGrounded();
  }
  // v^2 / 2g with v = 5 and twice the world's gravity.
  EXPECT_NEAR(top, 25.0f / (2 * 2 * 9.81f), 0.1f);
  EXPECT_NEAR(airborne * 0.02f, 2 * 5.0f / (2 * 9.81f), 0.06f);
  EXPECT_TRUE(fpc->isGrounded());
  EXPECT_NEAR(Pos().y, 0.0f, 1e-4f);
  EXPECT_THAT(Sounds(), ::testing::ElementsAre("jump", "land"));
}

TEST_F(FpcTest, AJumpUnderALowCeilingStopsAtIt) {
  Box("Ceiling", {0, 2.3f, 0}, {4, 0.2f, 4});  // underside at y = 2.2
  auto* fpc = Player({0, 0, 0});
  Frames(2);
  Press("Jump");
  float top = 0.0f;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    top = std::max(top, Pos().y);
  }
  EXPECT_NEAR(top, 0.2f - fpc->skinWidth, 0.01f);
  EXPECT_TRUE(fpc->isGrounded());
}

TEST_F(FpcTest, FootstepsAndHeadBobWhileWalkingNotWhileStandingOrPushingAWall) {
  Box("Wall", {0, 1, 10.5f}, {10, 2, 1});  // its face at z = 10
  auto* fpc = Player({0, 0, 0});
  Frames(100);
  EXPECT_EQ(Footsteps(), 0);
  EXPECT_EQ(camera_->transform().localPosition(), glm::vec3(0, 1.6f, 0));

  TouchInput::SetAxis("Vertical", 1.0f);
  float lowest = 1.6f, highest = 1.6f;
  for (int i = 0; i < 50; ++i) {  // 5 m
    Frames(1);
    lowest = std::min(lowest, camera_->transform().localPosition().y);
    highest = std::max(highest, camera_->transform().localPosition().y);
  }
  EXPECT_EQ(Footsteps(), 2);  // at 1.8 m and 3.6 m
  EXPECT_NEAR(lowest, 1.6f - fpc->headBobRange.y, 0.01f);
  EXPECT_NEAR(highest, 1.6f + fpc->headBobRange.y, 0.01f);
  const auto sounds = Sounds();
  EXPECT_NE(sounds[0], sounds[1]);  // never the same clip twice in a row

  Frames(100);  // reaches the wall after about 4.5 m more, then pushes against it
  const int atWall = Footsteps();
  EXPECT_EQ(atWall, 5);
  Frames(100);
  EXPECT_EQ(Footsteps(), atWall);
  TouchInput::SetAxisZero("Vertical");
  Frames(100);
  EXPECT_EQ(Footsteps(), atWall);
  EXPECT_NEAR(camera_->transform().localPosition().y, 1.6f, 1e-4f);  // bob settles back
}

TEST_F(FpcTest, ClickLocksTheCursorAndEscapeReleasesIt) {
  auto* fpc = Player({0, 0, 0});
  Frames(1);
  Input::Get().PressMouse(0);
  Frames(2);
  Input::Get().ReleaseMouse(0);
  EXPECT_EQ(Input::cursorLockState(), CursorLockMode::Locked);
  EXPECT_FALSE(Input::cursorVisible());
  Input::Get().PressKey(Key::Escape);
  Frames(2);
  Input::Get().ReleaseKey(Key::Escape);
  EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None);
  EXPECT_TRUE(Input::cursorVisible());

  // Turned off, a click does nothing; a cursor it had locked is released.
  Input::Get().PressMouse(0);
  Frames(2);
  Input::Get().ReleaseMouse(0);
  fpc->SetLockCursor(false);
  Frames(1);
  EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None);
  Input::Get().PressMouse(0);
  Frames(2);
  EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None);
}

// A desktop mouse turns the view only while the right button is held or the cursor is locked,
// so the cursor can travel to the HUD; a click on the HUD does not lock it.
TEST_F(FpcTest, TheMouseLooksOnlyWhileHeldOrLockedAndAClickOnTheHudDoesNotLock) {
  Player({0, 0, 0});
  Frames(1);
  Input& in = Input::Get();
  const auto sweep = [&](float pixels) {
    in.MoveMouseBy({pixels, 0.0f});
    Frames(1);
  };
  sweep(200.0f);
  EXPECT_NEAR(Yaw(), 0.0f, 1e-4f) << "a free cursor moving";
  in.PressMouse(1);
  sweep(200.0f);
  in.ReleaseMouse(1);
  const float held = Yaw();
  EXPECT_GT(std::abs(DeltaAngle(0.0f, held)), 1.0f) << "right button held";

  SceneObject* hud = SceneObject::Create("HUD");
  hud->AddComponent<RectTransform>();
  hud->AddComponent<Canvas>()->uiScaleMode = CanvasScaleMode::ConstantPixelSize;
  SceneObject* button = SceneObject::Create("Button", &hud->transform());
  auto* rt = button->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0.0f, 0.0f};
  rt->sizeDelta = {100.0f, 100.0f};
  button->AddComponent<Image>();
  in.MoveMouse({50.0f, 50.0f});
  in.PressMouse(0);
  Frames(2);
  in.ReleaseMouse(0);
  EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None) << "a click on the HUD";

  in.MoveMouse({600.0f, 400.0f});
  in.PressMouse(0);
  Frames(2);
  in.ReleaseMouse(0);
  ASSERT_EQ(Input::cursorLockState(), CursorLockMode::Locked);
  sweep(200.0f);
  EXPECT_GT(std::abs(DeltaAngle(held, Yaw())), 1.0f) << "locked";
}

TEST_F(FpcTest, ASceneFileSetsItUp) {
  SceneLoadResult r = LoadSceneText(R"({"format": 1, "objects": [
    {"id": "floor", "name": "Floor", "transform": {"position": [0, -0.5, 0]},
     "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
    {"id": "player", "name": "Player", "transform": {"rotation": [0, -90, 0]},
     "components": [
       {"type": "RigidBody", "isKinematic": true},
       {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8},
       {"type": "AudioSource"},
       {"type": "FirstPersonController", "cameraTransform": {"ref": "eyes"}, "walkSpeed": 2,
        "stepInterval": 0.5, "footstepSounds": ["click"], "useHeadBob": false}],
     "children": [{"id": "eyes", "name": "Eyes", "transform": {"position": [0, 1.6, 0]}}]}
  ]})",
                                    "fpc.json", "Fpc");
  ASSERT_TRUE(r.ok()) << (r.problems.empty() ? "" : r.problems[0].ToString());
  engine().ReplaceActiveScene(std::move(r.scene));
  player_ = scene().FindObject("Player");
  Frames(1);
  TouchInput::SetAxis("Vertical", 1.0f);
  Frames(45);
  EXPECT_NEAR(Pos().x, -1.8f, 1e-3f);  // facing -x, at 2 m/s
  EXPECT_NEAR(Pos().y, 0.0f, 1e-4f);
  EXPECT_THAT(Sounds(), ::testing::ElementsAre("click", "click", "click"));  // the one clip repeats
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(FpcTest, MissingPartsGiveOneErrorAndAnIdleController) {
  SceneObject* o = SceneObject::Create("Lonely");
  o->transform().setPosition({0, 3, 0});
  auto* fpc = o->AddComponent<FirstPersonController>();
  TouchInput::SetAxis("Vertical", 1.0f);
  TouchInput::SetAxis("Mouse X", 5.0f);
  log_.Clear();
  Frames(20);
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ::testing::ElementsAre("FirstPersonController on 'Lonely' is missing a "
                                     "RigidBody, a CapsuleCollider and its cameraTransform; it "
                                     "stays idle"));
  EXPECT_FALSE(fpc->ready());
  EXPECT_EQ(o->transform().position(), glm::vec3(0, 3, 0));
  EXPECT_EQ(o->transform().rotation(), glm::quat(1, 0, 0, 0));

  // A camera that is not its child is refused the same way.
  SceneObject* elsewhere = SceneObject::Create("Elsewhere");
  auto* p = Player({5, 0, 0});
  p->cameraTransform = &elsewhere->transform();
  log_.Clear();
  Frames(5);
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ::testing::ElementsAre("FirstPersonController on 'Player': cameraTransform "
                                     "'Elsewhere' is not a child of it; it stays idle"));
  EXPECT_EQ(Pos(), glm::vec3(5, 0, 0));
}

}  // namespace
}  // namespace hl::test
