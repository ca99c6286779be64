#pragma once
// The IK solvers' math, on world positions and rotations, apart from any component: analytic
// two-bone IK, a direction limited to a cone, and the shortest turn between two directions.
// Everything is deterministic: the same input gives the same output bit for bit.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hl {

class Transform;

struct TwoBoneSolution {
  glm::vec3 mid{0.0f};   // where the middle joint (elbow, knee) goes
  glm::vec3 end{0.0f};   // where the end (hand, foot) goes
  bool reached = false;  // false: the target was out of reach and the chain points straight at it
  // The lower bone's world rotation once turned, so that the end can be turned under it
  // without asking the transforms again.
  glm::quat lowerRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// The world pose of a chain (upper, lower and the end below them), read once before a solve.
struct TwoBoneChain {
  glm::vec3 root{0.0f}, mid{0.0f}, end{0.0f};        // positions of upper, lower, end
  glm::quat parentRotation{1.0f, 0.0f, 0.0f, 0.0f};  // of the upper bone's parent
  glm::quat endRotation{1.0f, 0.0f, 0.0f, 0.0f};     // of the end
};
TwoBoneChain ReadTwoBone(const Transform& upper, const Transform& lower, const Transform& end);

// Places the middle and end joints of a chain rooted at `root` with bones of the given lengths
// so that the end lands on `target`, the chain bending in the plane of the target and
// `bendHint` (a direction the middle joint should point towards). An unreachable target gets
// the chain stretched straight towards it; a target on the root keeps a tiny reach.
TwoBoneSolution SolveTwoBone(glm::vec3 root, float upperLength, float lowerLength, glm::vec3 target,
                             glm::vec3 bendHint);

// Turns `upper` and `lower` (world rotations; their children follow) so that `end`, a child
// of `lower`, lands on target: the upper bone's turn is applied first, then the lower's.
// Returns the solution used. Lengths come from the bones' current positions.
TwoBoneSolution ApplyTwoBone(Transform& upper, Transform& lower, Transform& end, glm::vec3 target,
                             glm::vec3 bendHint);
// The same from a chain pose read before: the caller may have moved it since as a whole (the
// hips lowered under a leg). Bones are taken as rigid: the joints below the upper bone turn
// with it round the root.
TwoBoneSolution ApplyTwoBone(Transform& upper, Transform& lower, const TwoBoneChain& chain, glm::vec3 target,
                             glm::vec3 bendHint);

// `desired` turned back towards `reference` until it is at most maxDegrees away from it.
// Unit directions in and out; a zero input gives the other one back.
glm::vec3 LimitDirection(glm::vec3 reference, glm::vec3 desired, float maxDegrees);
// The cone's cosine and sine, for a caller that keeps them from one call to the next.
struct DirectionLimit {
  float degrees = 0.0f;  // what cos and sin were taken of (clamped to 0..180)
  float cos = 1.0f, sin = 0.0f;
  void Set(float maxDegrees);
};
glm::vec3 LimitDirection(glm::vec3 reference, glm::vec3 desired, const DirectionLimit& limit);

}  // namespace hl
