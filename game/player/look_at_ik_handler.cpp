/*
 * Turns the angle between the object's forward direction and the camera into a smoothly changing
 * IK weight. While enabled the object sits on the tick list, and each tick runs Handler, which
 * sets look, moves w towards 1 or 0 and copies it to the component found in Start. Without a
 * camera, w and the IK weight stay as they were.
 */
#include "game/player/look_at_ik_handler.h"

#include "game/core/hub.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/math/math.h"

namespace hl {

void LookAtIKHandler::AddUpdate() { AddToTickList(this); }
void LookAtIKHandler::RemoveUpdate() { RemoveFromTickList(this); }

void LookAtIKHandler::Start() {
  LIK = GetComponent<LookAtIK>();
  if (!LIK) LogErrorf("LookAtIKHandler on '{}' has no LookAtIK on its object", gameObject().path());
  if (!camera) LogErrorf("LookAtIKHandler on '{}' has no camera", gameObject().path());
}

void LookAtIKHandler::Handler() {
  Camera* cam = camera.get();
  if (!cam) return;
  const Vec3 d = Normalized(cam->transform().position() - transform().position());
  const float a = Angle(transform().forward(), d);
  // Half the cone lies on each side of forward: with 150, a camera 80 degrees off sets look and
  // one 70 degrees off clears it.
  look = a >= viewAngle * 0.5f;
  // At 2 per second a full fade takes half a second, and a reversal carries on from the current w.
  w = MoveTowards(w, look ? 1.0f : 0.0f, 2.0f * Time().deltaTime);
  if (LookAtIK* ik = LIK.get()) ik->weight = w;
}

HL_REGISTER(LookAtIKHandler, Behaviour) {
  t.field("camera", &LookAtIKHandler::camera);
  t.field("viewAngle", &LookAtIKHandler::viewAngle);
  t.field("look", &LookAtIKHandler::look);
  t.field("w", &LookAtIKHandler::w).range(0, 1);
}

}  // namespace hl
