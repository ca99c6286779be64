#pragma once
// Snaps from scene wiring: SetRotation to a fixed local rotation or local position (so the
// result depends on the parent's pose); PositionRotationSet to another transform's world pose
// (its rigid body stopped) and out of its parent.
#include "platform/core/component.h"

namespace hl {

class SetRotation : public Behaviour {
 public:
  float x = 0.0f, y = 0.0f, z = 0.0f;     // Euler angles, degrees
  float xp = 0.0f, yp = 0.0f, zp = 0.0f;  // a local position

  void Rotate();
  void Position();
};

class PositionRotationSet : public Behaviour {
 public:
  void SetPositionAndRotation(Transform* t);
  void UnParent();
};

}  // namespace hl
