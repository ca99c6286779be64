/*
 * Applies or releases one set of hand targets and finger poses. SetIk does all the work for both
 * directions; OnEnable and OnDisable call it only when HandleFromActionTrigger is clear, and
 * otherwise the caller decides when to switch.
 */
#include "game/player/state_ik.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {

void StateIK::OnEnable() {
  if (!HandleFromActionTrigger) SetIk(true);
}

void StateIK::OnDisable() {
  if (!HandleFromActionTrigger) SetIk(false);
}

// The target is set in any case, but a weight is written only if its flag is on. With a flag off,
// that weight keeps its earlier value even when the set is released.
void StateIK::SetHand(IKEffector& effector, Transform* target, float weight) {
  effector.target = target;
  if (EffectPostion) effector.positionWeight = weight;
  if (EffectRotation) effector.rotationWeight = weight;
}

void StateIK::SetIk(bool status) {
  const float x = status ? 1.0f : 0.0f;
  // Body is needed only if a hand target is assigned, so a set made of finger poses alone works
  // without one. A missing Body is logged and the posers below are still switched.
  if (LeftHand || RightHand) {
    if (FullBodyIK* body = Body.get()) {
      // A hand without a target is left untouched, so its effector keeps whatever was set on it
      // before.
      if (Transform* t = LeftHand.get()) SetHand(body->leftHand, t, x);
      if (Transform* t = RightHand.get()) SetHand(body->rightHand, t, x);
    } else {
      LogErrorf("StateIK on '{}' has hand targets but no Body to pin them with", gameObject().path());
    }
  }
  auto pose = [status](HandPoser* poser, Transform* reference) {
    if (!poser) return;
    poser->poseRoot = status ? reference : nullptr;
    poser->SetEnabled(status);
  };
  pose(RightHandPoser.get(), RightHandPoseTransfrom.get());
  pose(LeftHandPoser.get(), LeftHandPoseTransForm.get());
}

HL_REGISTER(StateIK, Behaviour) {
  t.field("HandleFromActionTrigger", &StateIK::HandleFromActionTrigger);
  t.field("Body", &StateIK::Body);
  t.field("EffectPostion", &StateIK::EffectPostion);
  t.field("EffectRotation", &StateIK::EffectRotation);
  t.field("RightHand", &StateIK::RightHand);
  t.field("LeftHand", &StateIK::LeftHand);
  t.field("RightHandPoser", &StateIK::RightHandPoser);
  t.field("LeftHandPoser", &StateIK::LeftHandPoser);
  t.field("RightHandPoseTransfrom", &StateIK::RightHandPoseTransfrom);
  t.field("LeftHandPoseTransForm", &StateIK::LeftHandPoseTransForm);
  t.op("SetIk", &StateIK::SetIk);
}

}  // namespace hl
