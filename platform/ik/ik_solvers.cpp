#include "platform/ik/ik_solvers.h"

#include "platform/core/transform.h"
#include "platform/math/math.h"

#include <glm/gtx/norm.hpp>

#include <algorithm>
#include <cmath>

namespace hl {
namespace {

constexpr float kTiny = 1e-6f;

// Any unit direction at right angles to a unit vector.
glm::vec3 AnyPerpendicular(glm::vec3 v) {
  glm::vec3 axis = std::fabs(v.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::normalize(glm::cross(v, axis));
}

// FromToRotation for two directions of the same squared length (a bone before and after its
// turn), which saves the roots of their lengths.
inline glm::quat TurnKeepingLength(const glm::vec3& from, const glm::vec3& to, float lengthSquared) {
  const float d = glm::dot(from, to);
  if (lengthSquared < 1e-12f || d >= lengthSquared * (1.0f - 1e-7f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  if (d <= -lengthSquared * (1.0f - 1e-6f)) return FromToRotation(from, to);  // a half turn
  const glm::vec3 c = glm::cross(from, to);
  return glm::normalize(glm::quat(lengthSquared + d, c.x, c.y, c.z));
}

// SolveTwoBone's body, inlined into the solve on bones.
inline TwoBoneSolution Solve(const glm::vec3& root, float upperLength, float lowerLength,
                             const glm::vec3& target, const glm::vec3& bendHint) {
  TwoBoneSolution s;
  const float a = std::max(upperLength, 0.0f), b = std::max(lowerLength, 0.0f);
  const glm::vec3 toTarget = target - root;
  const float reachSquared = glm::dot(toTarget, toTarget);
  const float dist = std::sqrt(reachSquared);
  glm::vec3 dir(0, -1, 0), bend;
  // The bend direction: the hint's part at right angles to the reach.
  if (dist > kTiny) {
    dir = toTarget * (1.0f / dist);
    // Taken from the reach as it is (the part times its squared length), so that the bend
    // need not wait for the reach's root.
    const glm::vec3 across = bendHint * reachSquared - toTarget * glm::dot(bendHint, toTarget);
    const float acrossSquared = glm::length2(across);
    bend = acrossSquared > kTiny * kTiny * reachSquared * reachSquared
               ? across * (1.0f / std::sqrt(acrossSquared))
               : AnyPerpendicular(dir);
  } else {
    bend = bendHint - dir * glm::dot(bendHint, dir);
    bend = glm::length2(bend) > kTiny * kTiny ? glm::normalize(bend) : AnyPerpendicular(dir);
  }

  const float reach = a + b;
  const float minReach = std::fabs(a - b);
  s.reached = dist <= reach && dist >= minReach;
  const float d = std::clamp(dist, std::max(minReach, kTiny), reach);
  // Law of cosines: the angle at the root between the reach and the upper bone.
  float cosA = (a > kTiny && d > kTiny && d < reach) ? (a * a + d * d - b * b) / (2.0f * a * d) : 1.0f;
  cosA = std::clamp(cosA, -1.0f, 1.0f);
  const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
  s.mid = root + dir * (a * cosA) + bend * (a * sinA);
  s.end = root + dir * d;
  return s;
}

}  // namespace

TwoBoneSolution SolveTwoBone(glm::vec3 root, float upperLength, float lowerLength, glm::vec3 target,
                             glm::vec3 bendHint) {
  return Solve(root, upperLength, lowerLength, target, bendHint);
}

TwoBoneChain ReadTwoBone(const Transform& upper, const Transform& lower, const Transform& end) {
  // The end first: one walk up the chain leaves every bone of it current.
  TwoBoneChain c;
  c.end = end.position();
  c.endRotation = end.rotation();
  c.mid = lower.position();
  c.root = upper.position();
  if (const Transform* p = upper.parent()) c.parentRotation = p->rotation();
  return c;
}

TwoBoneSolution ApplyTwoBone(Transform& upper, Transform& lower, Transform& end, glm::vec3 target,
                             glm::vec3 bendHint) {
  return ApplyTwoBone(upper, lower, ReadTwoBone(upper, lower, end), target, bendHint);
}

TwoBoneSolution ApplyTwoBone(Transform& upper, Transform& lower, const TwoBoneChain& c, glm::vec3 target,
                             glm::vec3 bendHint) {
  const glm::vec3 upperBone = c.mid - c.root, lowerBone = c.end - c.mid;
  const float upperSquared = glm::dot(upperBone, upperBone), lowerSquared = glm::dot(lowerBone, lowerBone);
  TwoBoneSolution s = Solve(c.root, std::sqrt(upperSquared), std::sqrt(lowerSquared), target, bendHint);
  // Products of unit rotations, normalised where they are stored.
  const glm::quat upperTurn = TurnKeepingLength(upperBone, s.mid - c.root, upperSquared);
  const glm::quat upperRotation = upperTurn * (c.parentRotation * upper.localRotation());
  upper.setLocalRotation(glm::conjugate(c.parentRotation) * upperRotation);
  // The upper bone's turn carries the lower one with it.
  s.lowerRotation = TurnKeepingLength(upperTurn * lowerBone, s.end - s.mid, lowerSquared) *
                    (upperRotation * lower.localRotation());
  lower.setLocalRotation(glm::conjugate(upperRotation) * s.lowerRotation);
  return s;
}

void DirectionLimit::Set(float maxDegrees) {
  degrees = std::clamp(maxDegrees, 0.0f, 180.0f);
  const float limit = glm::radians(degrees);
  cos = std::cos(limit);
  sin = std::sin(limit);
}

glm::vec3 LimitDirection(glm::vec3 reference, glm::vec3 desired, float maxDegrees) {
  DirectionLimit limit;
  limit.Set(maxDegrees);
  return LimitDirection(reference, desired, limit);
}

glm::vec3 LimitDirection(glm::vec3 reference, glm::vec3 desired, const DirectionLimit& limit) {
  if (glm::length2(desired) < kTiny * kTiny) return reference;
  if (glm::length2(reference) < kTiny * kTiny) return glm::normalize(desired);
  reference = glm::normalize(reference);
  desired = glm::normalize(desired);
  // Within the cone when the angle between them is at most the limit: compared as cosines.
  if (glm::dot(reference, desired) >= limit.cos) return desired;
  // Turn the reference towards the desired direction by the limit, in their common plane.
  glm::vec3 side = desired - reference * glm::dot(desired, reference);
  side = glm::length2(side) > kTiny * kTiny ? glm::normalize(side) : AnyPerpendicular(reference);
  return glm::normalize(reference * limit.cos + side * limit.sin);
}

}  // namespace hl
