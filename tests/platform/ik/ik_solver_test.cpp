/*
 * Checks the two-bone arm solver and the direction limiter, first as plain maths and then on real
 * transforms. The solver cases use bone lengths of 0.28 and 0.26 and expect both to hold whatever
 * the target, so the longest reach is 0.54 and the shortest 0.02. The limiter cases measure angles
 * from a fixed forward axis. One fixture adds scene objects, because ApplyTwoBone works on
 * transforms where SolveTwoBone returns positions.
 */
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/ik/ik_solvers.h"
#include "tests/testkit/testkit.h"

#include <glm/gtx/norm.hpp>

#include <cmath>
#include <cstring>

namespace hl::test {
namespace {

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(TwoBoneIK, ReachesWhatItCanStretchesTowardsWhatItCannotAndBendsTowardsTheHint) {
  const glm::vec3 root(0, 1.4f, 0);
  struct Case {
    glm::vec3 target;
    bool reachable;
  };
  // From the root the targets lie 0.469, 0.453, 2.75, 0 and 0.6 away. Only distances from 0.02 to
  // 0.54 can be reached, so the root itself is too close and counts as unreachable.
  for (const Case& c : {Case{{0.3f, 1.2f, 0.3f}, true}, Case{{0, 0.95f, 0.05f}, true}, Case{{2, 3, 1}, false},
                        Case{root, false}, Case{{0, 0.8f, 0}, false}}) {
    for (glm::vec3 hint : {glm::vec3(0, 0, -1), glm::vec3(0, 0, 1), glm::vec3(0)}) {
      const TwoBoneSolution s = SolveTwoBone(root, 0.28f, 0.26f, c.target, hint);
      ASSERT_TRUE(Finite(s.mid) && Finite(s.end));
      EXPECT_EQ(s.reached, c.reachable);
      EXPECT_NEAR(glm::distance(root, s.mid), 0.28f, 1e-5f);
      EXPECT_NEAR(glm::distance(s.mid, s.end), 0.26f, 1e-5f);
      if (c.reachable) {
        EXPECT_LT(glm::distance(s.end, c.target), 0.001f);
      } else if (glm::distance(root, c.target) > 0.54f) {
        // Straight at the target: elbow on the line, hand at full reach.
        const glm::vec3 dir = glm::normalize(c.target - root);
        EXPECT_LT(glm::distance(s.end, root + dir * 0.54f), 1e-5f);
        EXPECT_LT(glm::length(glm::cross(s.mid - root, dir)), 1e-4f);
      }
      // The elbow stays on the hint's side of the reach.
      const glm::vec3 mid = s.mid - (root + s.end) * 0.5f;
      // A zero hint names no side, and its dot product of 0 would fail the strict test.
      if (c.reachable && glm::length2(hint) > 0) {
        EXPECT_GT(glm::dot(mid, hint), 0.0f);
      }
    }
  }
}

TEST(TwoBoneIK, SameInputSameBits) {
  auto a = SolveTwoBone({0.1f, 1.3f, 0.2f}, 0.3f, 0.27f, {0.4f, 1.0f, 0.5f}, {0.2f, -1, -1});
  auto b = SolveTwoBone({0.1f, 1.3f, 0.2f}, 0.3f, 0.27f, {0.4f, 1.0f, 0.5f}, {0.2f, -1, -1});
  // Bytes are compared because == would let 0.0 and -0.0 pass as equal.
  EXPECT_EQ(std::memcmp(&a.mid, &b.mid, sizeof a.mid), 0);
  EXPECT_EQ(std::memcmp(&a.end, &b.end, sizeof a.end), 0);
}

class TwoBoneOnBones : public EngineTest {};

TEST_F(TwoBoneOnBones, TurnsTheBonesSoTheEndLandsOnTheTarget) {
  Transform& upper = SceneObject::Create("UpperArm")->transform();
  upper.setLocalPosition({0, 1.4f, 0});
  Transform& lower = SceneObject::Create("LowerArm", &upper)->transform();
  lower.setLocalPosition({0, -0.28f, 0});
  Transform& hand = SceneObject::Create("Hand", &lower)->transform();
  hand.setLocalPosition({0, -0.26f, 0});
  const glm::vec3 target(0.2f, 1.1f, 0.35f);
  ApplyTwoBone(upper, lower, hand, target, {0, -1, -1});
  EXPECT_LT(glm::distance(hand.position(), target), 0.001f);
  EXPECT_NEAR(glm::distance(upper.position(), lower.position()), 0.28f, 1e-5f);
}

TEST(LookLimit, KeepsDirectionsInsideTheConeAndTurnsOthersToItsEdge) {
  const glm::vec3 fwd(0, 0, 1);
  struct Case {
    glm::vec3 desired;
    float expectAngle;
  };
  // The third direction points straight backwards and has no single plane to turn in, so only
  // length and angle are checked. The zero one must come back as forward.
  for (const Case& c : {Case{{0.3f, 0, 1}, glm::degrees(std::atan(0.3f))}, Case{{1, 0, 0}, 60},
                        Case{{0, 0, -1}, 60}, Case{{-1, 0, -1}, 60}, Case{{0, 0, 0}, 0}}) {
    const glm::vec3 d = LimitDirection(fwd, c.desired, 60.0f);
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-5f);
    // Rounding can lift the dot product just above 1, where acos gives NaN.
    EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(d, fwd), -1.0f, 1.0f))), c.expectAngle, 0.01f);
  }
  // Turned to the edge in the target's own plane: a target to the right stays to the right.
  EXPECT_GT(LimitDirection(fwd, {1, 0, -1}, 60.0f).x, 0.8f);
}

}  // namespace
}  // namespace hl::test
