// The shared two-leg ease-out glide: the fraction covered per frame, the leg switch that
// spends a frame, the clamp when rate × frame time passes 1, and the snap onto the target.
#include "game/interaction/two_leg_move.h"
#include "platform/core/scene_object.h"
#include "platform/math/math.h"
#include "tests/testkit/testkit.h"

namespace hl {
namespace {

class TwoLegMoveTest : public test::EngineTest {
 protected:
  Transform& At(const char* name, Vec3 p) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().setPosition(p);
    return o->transform();
  }
};

TEST_F(TwoLegMoveTest, EasesOutAlongBothLegsAndSnapsOntoTheTarget) {
  Transform& object = At("object", {0, 0, 0});
  Transform& waypoint = At("waypoint", {0, 4, 0});
  Transform& target = At("target", {4, 4, 0});
  target.setRotation(Euler(0, 90, 0));
  const TwoLegMove move{2.0f, 0.5f, 5.0f, 0.2f};
  bool curveDone = false;

  // 2 × 0.25 = half of the remaining way each frame: 2, 3, 3.5 (0.5 left ends the leg).
  EXPECT_EQ(StepTwoLegMove(object, waypoint, target, curveDone, move, 0.25f), MoveStep::TowardsWaypoint);
  EXPECT_FLOAT_EQ(object.position().y, 2.0f);
  StepTwoLegMove(object, waypoint, target, curveDone, move, 0.25f);
  StepTwoLegMove(object, waypoint, target, curveDone, move, 0.25f);
  EXPECT_FLOAT_EQ(object.position().y, 3.5f);
  EXPECT_FALSE(curveDone);
  EXPECT_EQ(StepTwoLegMove(object, waypoint, target, curveDone, move, 0.25f), MoveStep::SwitchedLegs);
  EXPECT_TRUE(curveDone);
  EXPECT_FLOAT_EQ(object.position().y, 3.5f);  // no movement in the switching frame

  // 5 × 0.1 = half again; the snap comes once the step ends within 0.2.
  EXPECT_EQ(StepTwoLegMove(object, waypoint, target, curveDone, move, 0.1f), MoveStep::TowardsTarget);
  int frames = 1;
  while (StepTwoLegMove(object, waypoint, target, curveDone, move, 0.1f) != MoveStep::Arrived)
    ASSERT_LT(++frames, 20);
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(object.position(), target.position());
  EXPECT_NEAR(glm::dot(object.rotation(), target.rotation()), 1.0f, 1e-6f);
  EXPECT_TRUE(curveDone);  // left to the caller
}

TEST_F(TwoLegMoveTest, ARateTimesFrameTimeOfOneOrMoreReachesTheGoalInThatFrame) {
  Transform& object = At("object", {0, 0, 0});
  Transform& waypoint = At("waypoint", {0, 10, 0});
  Transform& target = At("target", {10, 10, 0});
  const TwoLegMove move{3.0f, 0.35f, 3.0f, 0.35f};
  bool curveDone = false;
  EXPECT_EQ(StepTwoLegMove(object, waypoint, target, curveDone, move, 0.5f), MoveStep::TowardsWaypoint);
  EXPECT_EQ(object.position(), waypoint.position());
  EXPECT_EQ(StepTwoLegMove(object, waypoint, target, curveDone, move, 0.5f), MoveStep::SwitchedLegs);
  EXPECT_EQ(StepTwoLegMove(object, waypoint, target, curveDone, move, 0.5f), MoveStep::Arrived);
}

}  // namespace
}  // namespace hl
