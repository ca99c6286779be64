#pragma once
// The two-leg ease-out glide shared by everything that moves an object into place: first
// towards a waypoint, then towards the target. Each frame the object covers rate × frame time
// (clamped to 0..1) of the remaining distance to the current goal.
#include "platform/core/transform.h"

namespace hl {

struct TwoLegMove {
  float waypointRate = 1.0f;
  float waypointEnd = 0.5f;  // the first leg ends at this distance or closer
  float targetRate = 1.0f;
  float targetEnd = 0.5f;  // the move ends at this distance or closer, after the step
};

enum class MoveStep {
  TowardsWaypoint,  // moved along the first leg
  SwitchedLegs,     // within reach of the waypoint: `curveDone` set, no movement this frame
  TowardsTarget,    // moved along the second leg
  Arrived,          // snapped onto the target's position and rotation; `curveDone` untouched
};

// One frame of the move. `curveDone` is the caller's flag for "on the second leg".
MoveStep StepTwoLegMove(Transform& object, const Transform& waypoint, const Transform& target,
                        bool& curveDone, const TwoLegMove& move, float deltaTime);

}  // namespace hl
