// Virtual camera poses (follow, look-at, noise) and the orbit camera's axes and rig.
#include "tests/platform/camera/camera_fixture.h"

#include "platform/input/touch_input.h"

namespace hl::test {
namespace {

using ::testing::HasSubstr;

constexpr float kDt = 0.1f;

TEST_F(CameraTest, FollowOffsetIsAppliedInTheChosenSpace) {
  MakeRealCamera();
  SceneObject* target = SceneObject::Create("target");
  target->transform().setPosition({1, 0, 1});
  VirtualCamera* v = MakeVirtual("v", {0, 0, 0});
  v->follow = &target->transform();
  v->followOffset = {0, 2, -5};
  struct Case {
    FollowSpace space;
    Vec3 targetEuler;
    Vec3 expected;
  } cases[] = {
      {FollowSpace::World, {0, 90, 0}, {1, 2, -4}},
      {FollowSpace::FollowLocal, {0, 90, 0}, {-4, 2, 1}},     // behind a target that faces +x
      {FollowSpace::FollowHeading, {30, 90, 0}, {-4, 2, 1}},  // pitch of the target ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EnumNames<FollowSpace>::names[static_cast<size_t>(c.space)]);
    v->followSpace = c.space;
    target->transform().setRotation(Euler(c.targetEuler));
    Frames(1);
    ExpectNear(CameraPosition(), c.expected);
    ExpectNear(v->transform().position(), c.expected);  // written back to its own transform
  }
  v->followSpace = FollowSpace::FollowLocal;  // with the pitch, the offset tilts with the target
  Frames(1);
  EXPECT_GT(glm::length(CameraPosition() - Vec3(-4, 2, 1)), 0.5f);
}

TEST_F(CameraTest, LookAtAimsAtTheTargetAndNoiseIsLayeredOnTop) {
  MakeRealCamera();
  SceneObject* target = SceneObject::Create("target");
  target->transform().setPosition({0, 0, 10});
  VirtualCamera* v = MakeVirtual("v", {0, 0, 0});
  v->lookAt = &target->transform();
  v->lookAtOffset = {0, 10, 0};
  Frames(1);
  ExpectNear(brain->transform().forward(), glm::normalize(Vec3(0, 10, 10)));
  ExpectNear(CameraPosition(), kZero);

  // A shake moves a child of the virtual camera; the shown pose carries it.
  SceneObject* shake = SceneObject::Create("noise", &v->transform());
  v->noise = &shake->transform();
  shake->transform().setLocalPosition({0.5f, 0, 0});
  shake->transform().setLocalRotation(Euler(0, 0, 5));
  Frames(1);
  Quat aim = LookRotation(Vec3(0, 10, 10));
  ExpectNear(CameraPosition(), aim * Vec3(0.5f, 0, 0));
  EXPECT_NEAR(Angle(brain->transform().rotation(), aim * Euler(0, 0, 5)), 0.0f, 1e-2f);
  ExpectNear(CameraPosition(), shake->transform().position());  // as a child sits anyway
  shake->transform().setLocalPosition(kZero);
  shake->transform().setLocalRotation(Quat(1, 0, 0, 0));
  Frames(1);
  ExpectNear(CameraPosition(), kZero);
}

TEST(AxisState, SpeedEasesInAndOutAndInvertTurnsItAround) {
  AxisState a;
  a.minValue = -1000;
  a.maxValue = 1000;
  a.maxSpeed = 10;
  a.accelTime = 1;
  a.decelTime = 0.5f;
  a.inputValue = 1;
  for (int i = 0; i < 5; ++i) a.Update(kDt);
  EXPECT_NEAR(a.speed, 5.0f, 1e-4f);  // half of full speed after half the ramp
  for (int i = 0; i < 10; ++i) a.Update(kDt);
  EXPECT_NEAR(a.speed, 10.0f, 1e-4f);  // never beyond full speed
  float v = a.value;
  a.inputValue = 0;
  for (int i = 0; i < 5; ++i) a.Update(kDt);  // 0.5 s to come to rest
  EXPECT_NEAR(a.speed, 0.0f, 1e-4f);
  EXPECT_NEAR(a.value - v, (8 + 6 + 4 + 2 + 0) * kDt, 1e-3f);

  AxisState b;
  b.accelTime = 0;
  b.maxSpeed = 100;
  b.invert = true;
  b.inputValue = 0.5f;
  b.Update(kDt);
  EXPECT_NEAR(b.value, -5.0f, 1e-4f);
}

class OrbitTest : public CameraTest {
 protected:
  OrbitTest() {
    MakeRealCamera();
    SceneObject* player = SceneObject::Create("player");
    player->transform().setPosition({2, 0, 3});
    target = &player->transform();
    orbit = MakeVirtual<OrbitCamera>("orbit", kZero);
    orbit->follow = target;
  }
  Transform* target = nullptr;
  OrbitCamera* orbit = nullptr;
};

TEST_F(OrbitTest, XWrapsYClampsAndInputMovesBySpeedTimesTime) {
  for (AxisState* a : {&orbit->xAxis, &orbit->yAxis}) a->accelTime = a->decelTime = 0;
  orbit->xAxis.maxSpeed = 100;
  orbit->xAxis.value = 170;
  orbit->xAxis.inputValue = 0.5f;
  orbit->yAxis.maxSpeed = 2;
  orbit->yAxis.value = 0.9f;
  orbit->yAxis.inputValue = 1;
  Frames(1, kDt);
  EXPECT_NEAR(orbit->xAxis.value, 175.0f, 1e-3f);
  EXPECT_NEAR(orbit->yAxis.value, 1.0f, 1e-6f);  // 1.1 clamped to the top
  Frames(2, kDt);
  EXPECT_NEAR(orbit->xAxis.value, -175.0f, 1e-3f);  // 185 wrapped into -180..180
  orbit->yAxis.inputValue = -1;
  Frames(1, kDt);
  EXPECT_NEAR(orbit->yAxis.value, 0.8f, 1e-5f);  // leaves the limit at once

  orbit->xAxis.inputValue = 0;
  orbit->xAxis.value = 400;  // set from outside (a "turn to" call): brought back into range
  Frames(1, kDt);
  EXPECT_NEAR(orbit->xAxis.value, 40.0f, 1e-3f);
}

TEST_F(OrbitTest, NamedAxisIsReadFromTheTouchInputKit) {
  orbit->xAxis.accelTime = orbit->xAxis.decelTime = 0;
  orbit->xAxis.maxSpeed = 100;
  orbit->xAxis.inputAxisName = "Orbit Turn";
  TouchInput::SetAxis("Orbit Turn", 0.5f);
  Frames(1, kDt);
  EXPECT_FLOAT_EQ(orbit->xAxis.inputValue, 0.5f);
  EXPECT_NEAR(orbit->xAxis.value, 5.0f, 1e-4f);
  orbit->xAxis.inputAxisName.clear();  // now only what the driver writes counts
  orbit->xAxis.inputValue = -1.0f;
  Frames(1, kDt);
  EXPECT_NEAR(orbit->xAxis.value, -5.0f, 1e-4f);
}

TEST_F(OrbitTest, RigPlacesTheCameraAroundTheTargetLookingAtIt) {
  orbit->xAxis.maxSpeed = orbit->yAxis.maxSpeed = 0;
  orbit->bottomRig = {0.0f, 2.0f};
  orbit->middleRig = {2.0f, 4.0f};
  orbit->topRig = {6.0f, 1.0f};
  struct Case {
    float x, y;
    Vec3 offset;
  } cases[] = {
      {0, 0.5f, {0, 2, -4}},      {0, 0.0f, {0, 0, -2}},  {0, 1.0f, {0, 6, -1}},
      {0, 0.25f, {0, 1, -3}},     {90, 0.5f, {-4, 2, 0}},  // heading 90: on the -x side, looking +x
      {180, 0.75f, {0, 4, 2.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
    orbit->xAxis.value = c.x;
    orbit->yAxis.value = c.y;
    Frames(1);
    Vec3 expected = target->position() + c.offset;
    ExpectNear(CameraPosition(), expected);
    ExpectNear(brain->transform().forward(), glm::normalize(target->position() - expected));
  }
  // The orbit moves with its target.
  target->setPosition({-5, 1, 0});
  Frames(1);
  ExpectNear(CameraPosition(), Vec3(-5, 1, 0) + Vec3(0, 4, 2.5f));
}

TEST_F(OrbitTest, WithoutFollowTargetItReportsOnceAndStays) {
  orbit->follow = nullptr;
  orbit->transform().setPosition({7, 7, 7});
  Frames(3);
  ExpectNear(CameraPosition(), {7, 7, 7});
  auto errors = log_.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], HasSubstr("OrbitCamera on 'orbit' has no follow target"));
}

}  // namespace
}  // namespace hl::test
