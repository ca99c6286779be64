// The real camera: rays, projections, per-layer cull distances and the main camera lookup.
#include "tests/platform/camera/camera_fixture.h"

#include "platform/input/input.h"

#include <cmath>

namespace hl::test {
namespace {

// Checks the camera's rays against its projections, then its visibility test and the lookup of the
// main camera. The fixture moves and turns the camera off the axes, so a mixed-up axis or a
// forgotten transform shows in the numbers. The expected values rest on a 1280 by 720 screen and a
// vertical field of view of 60 degrees. The lookup test uses the plain CameraTest instead, because
// it must start without a camera.
class RealCameraTest : public CameraTest {
 protected:
  RealCameraTest() {
    SceneObject* o = SceneObject::Create("cam");
    o->transform().setPosition({1.0f, 2.0f, 3.0f});
    o->transform().setRotation(Euler(10.0f, 30.0f, 0.0f));
    cam = o->AddComponent<Camera>();
  }
  Camera* cam = nullptr;
};

TEST_F(RealCameraTest, CentreRayIsTheForwardDirectionFromTheNearPlane) {
  Vec3 forward = cam->transform().forward();
  // Rays start on the near plane and not at the camera's position.
  Vec3 nearPoint = Vec3(1, 2, 3) + forward * cam->nearClipPlane;
  // Viewport coordinates run from 0 to 1 and screen coordinates are pixels, so both calls name the
  // same centre point.
  for (Ray r : {cam->ViewportPointToRay(Vec2(0.5f, 0.5f)), cam->ScreenPointToRay(Vec2(640.0f, 360.0f))}) {
    ExpectNear(r.direction, forward);
    ExpectNear(r.origin, nearPoint);
  }
}

TEST_F(RealCameraTest, RaysAndProjectionsAgreeAcrossTheScreen) {
  const Vec2 pixels[] = {{0, 0}, {1280, 720}, {100, 600}, {640, 0}, {1000, 360}};
  // A second way to the screen, through the matrices, to compare with WorldToScreenPoint.
  glm::mat4 clip = cam->projectionMatrix() * cam->worldToCameraMatrix();
  for (Vec2 px : pixels) {
    SCOPED_TRACE(testing::Message() << "pixel " << px.x << "," << px.y);
    Ray r = cam->ScreenPointToRay(px);
    EXPECT_NEAR(glm::length(r.direction), 1.0f, 1e-5f);
    // 7 units along the ray is an arbitrary choice: each point on the ray must project back to the
    // pixel it came from.
    Vec3 world = r.GetPoint(7.0f);
    Vec3 back = cam->WorldToScreenPoint(world);
    EXPECT_NEAR(back.x, px.x, 1e-2f);
    EXPECT_NEAR(back.y, px.y, 1e-2f);
    // The point at depth 5 through that pixel lies on the ray.
    Vec3 at5 = cam->ScreenToWorldPoint(Vec3(px, 5.0f));
    // With a direction of length 1, the length of the cross product is the distance from the point
    // to the ray's line.
    EXPECT_NEAR(glm::length(glm::cross(at5 - r.origin, r.direction)), 0.0f, 1e-4f);
    // z is the depth along the view direction, not the distance along the slanted ray.
    EXPECT_NEAR(cam->WorldToScreenPoint(at5).z, 5.0f, 1e-4f);
    // The matrices the renderer uses put the point at the same place.
    glm::vec4 c = clip * glm::vec4(world, 1.0f);
    // Dividing by w gives -1 to 1 across the screen, which is mapped to pixels: for x = 100,
    // (-0.84375 + 1) * 0.5 * 1280 = 100.
    EXPECT_NEAR((c.x / c.w + 1.0f) * 0.5f * 1280.0f, px.x, 1e-2f);
    EXPECT_NEAR((c.y / c.w + 1.0f) * 0.5f * 720.0f, px.y, 1e-2f);
  }
}

TEST_F(RealCameraTest, FieldOfViewIsVerticalAndScreenSizeSetsAspect) {
  Vec3 forward = cam->transform().forward();
  // y = 1 is the top edge, so the angle to the centre is half of the 60 degrees.
  Ray top = cam->ViewportPointToRay(Vec2(0.5f, 1.0f));
  EXPECT_NEAR(Angle(top.direction, forward), 30.0f, 1e-3f);
  EXPECT_GT(glm::dot(top.direction, cam->transform().up()), 0.0f);
  Ray right = cam->ViewportPointToRay(Vec2(1.0f, 0.5f));
  // The aspect scales the tangent, not the angle: tan(30) * 16 / 9 is about 1.026, which gives
  // about 45.7 degrees and not 53.3.
  float halfWidth = glm::degrees(std::atan(std::tan(glm::radians(30.0f)) * 16.0f / 9.0f));
  EXPECT_NEAR(Angle(right.direction, forward), halfWidth, 1e-3f);
  EXPECT_GT(glm::dot(right.direction, cam->transform().right()), 0.0f);

  // The camera already exists, so it must read the size when asked: 600 / 800 gives 0.75, and the
  // centre moves to (300, 400).
  Input::Get().SetScreenSize(600, 800);
  EXPECT_EQ(cam->pixelWidth(), 600);
  EXPECT_EQ(cam->pixelHeight(), 800);
  EXPECT_FLOAT_EQ(cam->aspect(), 0.75f);
  ExpectNear(cam->ScreenPointToRay(Vec2(300, 400)).direction, forward);
}

TEST_F(RealCameraTest, PointOnTheCameraPlaneProjectsToFiniteValues) {
  // A point level with the camera has depth 0, where a plain perspective divide would divide by
  // zero.
  Vec3 beside = cam->transform().position() + cam->transform().right() * 2.0f;
  Vec3 s = cam->WorldToScreenPoint(beside);
  EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
  EXPECT_NEAR(s.z, 0.0f, 1e-5f);
}

TEST_F(RealCameraTest, LayerCullDistanceLimitsOnlyItsOwnLayer) {
  // At the origin without rotation, a point's z is its depth, which keeps the cases below
  // readable.
  cam->transform().setPosition(kZero);
  cam->transform().setRotation(Quat(1, 0, 0, 0));
  cam->layerCullDistances[11] = 35.0f;
  cam->layerCullDistances[12] = 5000.0f;  // beyond the far plane: the far plane wins
  EXPECT_FLOAT_EQ(cam->LayerCullDistance(11), 35.0f);
  // An entry left at 0 means no limit of its own, so the far plane at 1000 applies. Layer 40 does
  // not exist and gets the same answer.
  EXPECT_FLOAT_EQ(cam->LayerCullDistance(0), 1000.0f);
  EXPECT_FLOAT_EQ(cam->LayerCullDistance(12), 1000.0f);
  EXPECT_FLOAT_EQ(cam->LayerCullDistance(40), 1000.0f);

  // The radius counts towards the camera: at depth 38 with radius 4 the sphere begins at 34,
  // inside 35. At depth 10 the view reaches about 10.3 to the side, so x = 20 is outside; its
  // distance to the slanted edge is about 6.8, so radius 8 reaches in.
  struct Case {
    Vec3 point;
    int layer;
    float radius;
    bool visible;
  } cases[] = {
      {{0, 0, 30}, 11, 0, true},   {{0, 0, 40}, 11, 0, false},
      {{0, 0, 40}, 0, 0, true},    {{0, 0, 38}, 11, 4, true},    // a sphere reaching back inside the distance
      {{0, 0, 1001}, 0, 0, false}, {{0, 0, 0.1f}, 0, 0, false},  // beyond far, before near
      {{0, 0, -5}, 0, 0, false},   {{20, 0, 10}, 0, 0, false},   // behind, beside the view
      {{20, 0, 10}, 0, 8, true},                                 // the sphere pokes into the view
      {{0, 0, 30}, 32, 0, false},                                // no such layer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "point z " << c.point.z << " x " << c.point.x << " layer " << c.layer);
    EXPECT_EQ(cam->IsVisible(c.point, c.layer, c.radius), c.visible);
  }

  // Clears only bit 3, so layer 3 is hidden at any distance while layer 4 stays visible.
  cam->cullingMask = ~(1 << 3);
  EXPECT_FALSE(cam->IsVisible({0, 0, 10}, 3));
  EXPECT_TRUE(cam->IsVisible({0, 0, 10}, 4));

  // Measured along the view by default; straight-line distance when asked.
  Vec3 offAxis(12, 0, 33);  // depth 33, distance about 35.1
  EXPECT_TRUE(cam->IsVisible(offAxis, 11));
  cam->layerCullSpherical = true;
  EXPECT_FALSE(cam->IsVisible(offAxis, 11));
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  SceneObject* plain = SceneObject::Create("plain");
  // Enabled but without the tag, so it is never the answer, although it was created first.
  plain->AddComponent<Camera>();
  SceneObject* a = SceneObject::Create("a");
  a->setTag("MainCamera");
  Camera* first = a->AddComponent<Camera>();
  SceneObject* b = SceneObject::Create("b");
  b->setTag("MainCamera");
  Camera* second = b->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), first);

  first->SetEnabled(false);
  EXPECT_EQ(Camera::main(), second);
  // An inactive object rules its camera out just as a disabled component does.
  b->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  first->SetEnabled(true);
  EXPECT_EQ(Camera::main(), first);
  a->setTag("Untagged");  // the tag is read at the lookup
  EXPECT_EQ(Camera::main(), nullptr);
  // With the first tagged object gone, the second is found as soon as its object is active again.
  Destroy(a);
  b->SetActive(true);
  EXPECT_EQ(Camera::main(), second);
}

}  // namespace
}  // namespace hl::test
