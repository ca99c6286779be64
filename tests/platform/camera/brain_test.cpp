// The camera brain: which virtual camera it shows, and how it blends between them.
#include "tests/platform/camera/camera_fixture.h"

#include <cmath>

namespace hl::test {
namespace {

using ::testing::HasSubstr;

constexpr float kDt = 0.1f;

TEST_F(CameraTest, BrainShowsTheHighestPriorityThenTheLatestActivatedOnATie) {
  Camera* cam = MakeRealCamera();
  VirtualCamera* low = MakeVirtual("low", {1, 0, 0}, 5);
  VirtualCamera* high = MakeVirtual("high", {2, 0, 0}, 15, 40.0f);
  Frames(1);
  EXPECT_EQ(brain->ActiveVirtualCamera(), high);
  ExpectNear(CameraPosition(), {2, 0, 0});
  EXPECT_FLOAT_EQ(cam->fieldOfView, 40.0f);

  VirtualCamera* tie = MakeVirtual("tie", {3, 0, 0}, 15);
  Frames(1);
  EXPECT_EQ(brain->ActiveVirtualCamera(), tie);
  high->SetEnabled(false);
  high->SetEnabled(true);  // activated again: now the latest of the two
  Frames(1);
  EXPECT_EQ(brain->ActiveVirtualCamera(), high);

  high->priority = 0;  // priorities are read every frame
  Frames(1);
  EXPECT_EQ(brain->ActiveVirtualCamera(), tie);
  tie->gameObject().SetActive(false);
  high->gameObject().SetActive(false);
  Frames(1);
  EXPECT_EQ(brain->ActiveVirtualCamera(), low);
  ExpectNear(CameraPosition(), {1, 0, 0});

  // Without any virtual camera the real one stays put.
  Destroy(&low->gameObject());
  Frames(1);
  EXPECT_EQ(brain->ActiveVirtualCamera(), nullptr);
  ExpectNear(CameraPosition(), {1, 0, 0});
}

TEST(BlendWeight, StylesFollowTheirCurves) {
  struct Case {
    BlendStyle style;
    float t;
    float weight;
  } cases[] = {
      {BlendStyle::Cut, 0.0f, 1.0f},
      {BlendStyle::Linear, 0.5f, 0.5f},
      {BlendStyle::Linear, 0.2f, 0.2f},
      {BlendStyle::EaseInOut, 0.5f, 0.5f},
      {BlendStyle::EaseInOut, 0.25f, 0.15625f},  // slow start
      {BlendStyle::EaseInOut, 0.75f, 0.84375f},  // slow end
      {BlendStyle::EaseIn, 0.5f, 0.75f},
      {BlendStyle::EaseOut, 0.5f, 0.25f},
      {BlendStyle::HardIn, 0.5f, 0.125f},
      {BlendStyle::HardOut, 0.5f, 0.875f},
      {BlendStyle::Linear, 1.5f, 1.0f},
      {BlendStyle::EaseIn, -1.0f, 0.0f},  // clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << EnumNames<BlendStyle>::names[static_cast<size_t>(c.style)] << " at "
                                    << c.t);
    BlendDefinition d{c.style, 1.0f, {}};
    EXPECT_NEAR(d.Weight(c.t), c.weight, 1e-6f);
  }
  for (BlendStyle s : {BlendStyle::EaseInOut, BlendStyle::EaseIn, BlendStyle::EaseOut, BlendStyle::HardIn,
                       BlendStyle::HardOut, BlendStyle::Linear}) {
    BlendDefinition d{s, 1.0f, {}};
    EXPECT_FLOAT_EQ(d.Weight(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(d.Weight(1.0f), 1.0f);
  }
}

TEST(BlendWeight, CustomCurveInterpolatesItsKeys) {
  BlendDefinition d{BlendStyle::Custom, 1.0f, {}};
  d.customCurve.keys = {{0.0f, 0.0f, {}, {}}, {1.0f, 1.0f, {}, {}}};
  EXPECT_NEAR(d.Weight(0.3f), 0.3f, 1e-6f);  // two keys with worked-out tangents: a line
  d.customCurve.keys = {{0.0f, 0.0f, {}, 0.0f}, {0.5f, 0.8f, {}, {}}, {1.0f, 1.0f, 0.0f, {}}};
  EXPECT_NEAR(d.Weight(0.5f), 0.8f, 1e-6f);
  EXPECT_NEAR(d.Weight(0.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(d.Weight(1.0f), 1.0f, 1e-6f);
  float a = d.Weight(0.25f), b = d.Weight(0.75f);
  EXPECT_GT(a, 0.0f);
  EXPECT_LT(a, 0.8f);
  EXPECT_GT(b, 0.8f);
  EXPECT_LT(b, 1.0f);
  // Flat before the first key and after the last.
  d.customCurve.keys = {{0.2f, 0.1f, {}, {}}, {0.6f, 0.9f, {}, {}}};
  EXPECT_FLOAT_EQ(d.Weight(0.1f), 0.1f);
  EXPECT_FLOAT_EQ(d.Weight(0.9f), 0.9f);
}

class BrainBlendTest : public CameraTest {
 protected:
  // Shows `a` first, then makes `b` outrank it; returns after the frame of the change.
  void StartBlend(BlendDefinition blend, float fovB = 60.0f) {
    cam = MakeRealCamera(blend);
    a = MakeVirtual("a", {0, 0, 0}, 10, 60.0f);
    Frames(1, kDt);
    b = MakeVirtual("b", {10, 0, 0}, 20, fovB);
    Frames(1, kDt);
  }
  Camera* cam = nullptr;
  VirtualCamera* a = nullptr;
  VirtualCamera* b = nullptr;
};

TEST_F(BrainBlendTest, CutIsImmediate) {
  StartBlend({BlendStyle::Cut, 2.0f, {}});
  EXPECT_FALSE(brain->IsBlending());
  ExpectNear(CameraPosition(), {10, 0, 0});
  // A zero-length blend is a cut too, whatever its style.
  StartBlend({BlendStyle::EaseInOut, 0.0f, {}});
  ExpectNear(CameraPosition(), {10, 0, 0});
}

TEST_F(BrainBlendTest, LinearIsHalfWayAtHalfTimeAndArrivesOnTime) {
  StartBlend({BlendStyle::Linear, 1.0f, {}});
  EXPECT_TRUE(brain->IsBlending());
  EXPECT_EQ(brain->ActiveVirtualCamera(), b);
  ExpectNear(CameraPosition(), {1, 0, 0});  // the frame of the change already moves one step
  Frames(4, kDt);
  EXPECT_NEAR(brain->BlendProgress(), 0.5f, 1e-4f);
  ExpectNear(CameraPosition(), {5, 0, 0});
  Frames(4, kDt);
  EXPECT_TRUE(brain->IsBlending());
  Frames(1, kDt);
  EXPECT_FALSE(brain->IsBlending());
  ExpectNear(CameraPosition(), {10, 0, 0});
}

TEST_F(BrainBlendTest, EaseInOutMidpointIsHalfWayAndStartsSlowly) {
  StartBlend({BlendStyle::EaseInOut, 2.0f, {}});
  Frames(4, kDt);  // 0.5 s of 2
  EXPECT_NEAR(CameraPosition().x, 10.0f * 0.15625f, 1e-3f);
  Frames(5, kDt);
  EXPECT_NEAR(CameraPosition().x, 5.0f, 1e-3f);
}

TEST_F(BrainBlendTest, FieldOfViewAndRotationBlend) {
  StartBlend({BlendStyle::Linear, 1.0f, {}}, 20.0f);
  Frames(4, kDt);
  EXPECT_NEAR(cam->fieldOfView, 40.0f, 1e-3f);
  EXPECT_NEAR(brain->outputPose().fieldOfView, 40.0f, 1e-3f);
  Frames(5, kDt);
  EXPECT_NEAR(cam->fieldOfView, 20.0f, 1e-4f);

  // Rotation: from looking along +z to looking along +x, half way is 45 degrees.
  brain->defaultBlend = {BlendStyle::Linear, 1.0f, {}};
  VirtualCamera* turned = MakeVirtual("turned", {10, 0, 0}, 30);
  turned->transform().setRotation(Euler(0, 90, 0));
  b->transform().setRotation(Quat(1, 0, 0, 0));
  Frames(5, kDt);
  EXPECT_NEAR(Angle(brain->transform().rotation(), Quat(1, 0, 0, 0)), 45.0f, 1e-2f);
}

TEST_F(BrainBlendTest, InterruptedBlendStartsFromTheBlendedPose) {
  StartBlend({BlendStyle::Linear, 1.0f, {}});
  Frames(4, kDt);
  ExpectNear(CameraPosition(), {5, 0, 0});
  VirtualCamera* c = MakeVirtual("c", {5, 20, 0}, 30);
  float largestStep = 0.0f;
  Vec3 last = CameraPosition();
  for (int i = 0; i < 12; ++i) {
    Frames(1, kDt);
    largestStep = std::max(largestStep, glm::length(CameraPosition() - last));
    last = CameraPosition();
    if (i == 0) {
      EXPECT_EQ(brain->ActiveVirtualCamera(), c);
      ExpectNear(CameraPosition(), {5, 2, 0});  // one tenth of the way from (5,0,0) up to c
    }
  }
  // 20 units in 1 s at 0.1 s a frame: no frame moves more than 2.
  EXPECT_LE(largestStep, 2.0f + 1e-3f);
  ExpectNear(CameraPosition(), {5, 20, 0});
}

TEST_F(BrainBlendTest, BlendTracksAMovingSourceAndReadsTheBlendAtTheChange) {
  StartBlend({BlendStyle::Linear, 1.0f, {}});
  brain->defaultBlend = {BlendStyle::Cut, 0.0f, {}};  // a later edit does not touch this blend
  Frames(4, kDt);
  ExpectNear(CameraPosition(), {5, 0, 0});
  a->transform().setPosition({0, 10, 0});  // the outgoing camera is still active and moves
  Frames(1, kDt);
  ExpectNear(CameraPosition(), {6, 4, 0});
  b->SetEnabled(false);  // back to a, as a cut now
  Frames(1, kDt);
  ExpectNear(CameraPosition(), {0, 10, 0});
}

TEST_F(CameraTest, FirstCameraIsCutToAndBrainWithoutCameraReportsOnce) {
  SceneObject* o = SceneObject::Create("rig");
  brain = o->AddComponent<CameraBrain>();
  brain->defaultBlend = {BlendStyle::Linear, 1.0f, {}};
  MakeVirtual("v", {3, 0, 0});
  Frames(3);
  EXPECT_FALSE(brain->IsBlending());
  ExpectNear(CameraPosition(), {3, 0, 0});
  auto errors = log_.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], HasSubstr("CameraBrain on 'rig' needs a Camera"));
}

}  // namespace
}  // namespace hl::test
