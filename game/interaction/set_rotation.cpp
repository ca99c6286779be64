/*
 * Places an object at a preset local pose or at another transform's world pose, on request from
 * scene wiring. The two components share no state, and their operations can be called in any
 * order.
 */
#include "game/interaction/set_rotation.h"

#include "game/core/missing_reference.h"
#include "platform/core/registry.h"
#include "platform/core/transform.h"
#include "platform/math/math.h"
#include "platform/physics/rigid_body.h"

namespace hl {

// The angles replace the local rotation instead of adding to it, so repeated calls give the same
// result.
void SetRotation::Rotate() { transform().setLocalRotation(Euler(x, y, z)); }

void SetRotation::Position() { transform().setLocalPosition(Vec3(xp, yp, zp)); }

void PositionRotationSet::SetPositionAndRotation(Transform* t) {
  // An empty target is reported before anything changes, so the body keeps its velocity.
  if (!t) return ReportMissing(*this, "SetPositionAndRotation", "the transform to snap to");
  // The velocity is cleared so that the object does not carry its old motion away from the new
  // pose. The body is optional.
  if (RigidBody* body = GetComponent<RigidBody>()) body->setVelocity(Vec3(0.0f));
  transform().SetPositionAndRotation(t->position(), t->rotation());
}

void PositionRotationSet::UnParent() { transform().DetachFromParent(); }

HL_REGISTER(SetRotation, Behaviour) {
  t.field("x", &SetRotation::x);
  t.field("y", &SetRotation::y);
  t.field("z", &SetRotation::z);
  t.field("xp", &SetRotation::xp);
  t.field("yp", &SetRotation::yp);
  t.field("zp", &SetRotation::zp);
  t.op("Rotate", &SetRotation::Rotate);
  t.op("Position", &SetRotation::Position);
}

HL_REGISTER(PositionRotationSet, Behaviour) {
  t.op("SetPositionAndRotation", &PositionRotationSet::SetPositionAndRotation);
  t.op("UnParent", &PositionRotationSet::UnParent);
}

}  // namespace hl
