/*
 * Opens and closes a shutter through its animation controller, with opening also removing the
 * closed shutter's child object and collision.
 */
#include "game/interaction/shutter_anim.h"

#include "game/core/missing_reference.h"
#include "game/interaction/juicer.h"
#include "platform/anim/animation_controller.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"

namespace hl {

void ShutterAnim::OpenAnim() {
  if (Transform* first = transform().GetChild(0))
    first->gameObject().SetActive(false);
  else
    ReportMissing(*this, "OpenAnim", "the first child");
  // A missing child or collider is reported without leaving the method, so the later steps,
  // including the animation, still run.
  if (MeshCollider* collider = GetComponent<MeshCollider>())
    collider->SetEnabled(false);
  else
    ReportMissing(*this, "OpenAnim", "the MeshCollider");
  PlayPropState(*this, anim, "Open", "OpenAnim");
}

// The child and the collider stay as OpenAnim left them.
void ShutterAnim::CloseAnim() { PlayPropState(*this, anim, "Close", "CloseAnim"); }

HL_REGISTER(ShutterAnim, Behaviour) {
  t.field("anim", &ShutterAnim::anim);
  t.op("OpenAnim", &ShutterAnim::OpenAnim);
  t.op("CloseAnim", &ShutterAnim::CloseAnim);
}

}  // namespace hl
