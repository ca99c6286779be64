#pragma once
// A half-line in world space: what cameras hand out for picking and physics casts.
#include "platform/math/math.h"

namespace hl {

struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length when made by a camera

  Ray() = default;
  // The direction is normalised; a zero direction stays zero.
  Ray(Vec3 o, Vec3 d) : origin(o), direction(Normalized(d)) {}
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace hl
