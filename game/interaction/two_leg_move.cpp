/*
 * Advances a two-leg glide by one frame per call, keeping no state beyond the caller's
 * `curveDone`. The caller must clear that flag before reusing it for another move.
 */
#include "game/interaction/two_leg_move.h"

#include "platform/math/math.h"

#include <glm/glm.hpp>

namespace hl {

namespace {
// With rate 2 and a 0.1 s frame the factor is 0.2, so an object 5 units away moves 1 unit.
// Clamping prevents overshoot on long frames.
void EaseTowards(Transform& object, const glm::vec3& goal, float rate, float deltaTime) {
  object.setPosition(glm::mix(object.position(), goal, Clamp01(rate * deltaTime)));
}
}  // namespace

MoveStep StepTwoLegMove(Transform& object, const Transform& waypoint, const Transform& target,
                        bool& curveDone, const TwoLegMove& move, float deltaTime) {
  if (!curveDone) {
    if (glm::distance(object.position(), waypoint.position()) > move.waypointEnd) {
      EaseTowards(object, waypoint.position(), move.waypointRate, deltaTime);
      return MoveStep::TowardsWaypoint;
    }
    curveDone = true;
    return MoveStep::SwitchedLegs;
  }
  EaseTowards(object, target.position(), move.targetRate, deltaTime);
  // Distance is measured after the step, so a move can arrive in the frame that brings it into
  // range.
  if (glm::distance(object.position(), target.position()) > move.targetEnd) return MoveStep::TowardsTarget;
  object.SetPositionAndRotation(target.position(), target.rotation());
  return MoveStep::Arrived;
}

}  // namespace hl
