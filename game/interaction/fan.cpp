/*
 * Turns the object a little each frame, scaled by frame time so the speed does not depend on frame
 * rate.
 */
#include "game/interaction/fan.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/math/math.h"

namespace hl {

void Fan::Update() {
  // At the default speed of 250, a 0.02 s frame gives 5 degrees, or -5 when c is -1.
  const float angle = Time().deltaTime * static_cast<float>(c) * speed;
  Vec3 turn(0.0f);
  if (x)
    turn.x = angle;
  else if (y)
    turn.y = angle;
  else if (z)
    turn.z = angle;
  else
    return;
  // About its own axis: applied after the current local rotation.
  transform().setLocalRotation(transform().localRotation() * Euler(turn));
}

void Fan::Change_Rotation() {
  Clock_Wise = !Clock_Wise;
  // Update reads c and not the flag, so both must change together.
  c = Clock_Wise ? -1 : 1;
}

HL_REGISTER(Fan, Behaviour) {
  t.field("speed", &Fan::speed);
  t.field("x", &Fan::x);
  t.field("y", &Fan::y);
  t.field("z", &Fan::z);
  t.field("Clock_Wise", &Fan::Clock_Wise);
  t.field("c", &Fan::c);
  t.op("Change_Rotation", &Fan::Change_Rotation);
}

}  // namespace hl
