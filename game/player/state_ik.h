#pragma once
// A hand-pose set: pins a character's hands to target points through its full-body IK and
// switches finger posers on or off. Action triggers switch it for the length of their action;
// with HandleFromActionTrigger clear it follows its own enabled flag instead.
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ik/full_body_ik.h"

namespace hl {

class StateIK : public Behaviour {
 public:
  bool HandleFromActionTrigger = true;
  Ref<FullBodyIK> Body;
  bool EffectPostion = true;
  bool EffectRotation = false;
  Ref<Transform> RightHand;
  Ref<Transform> LeftHand;
  Ref<HandPoser> RightHandPoser;
  Ref<HandPoser> LeftHandPoser;
  Ref<Transform> RightHandPoseTransfrom;
  Ref<Transform> LeftHandPoseTransForm;

  void OnEnable() override;
  void OnDisable() override;

  // Switching off leaves the effectors aimed at the old targets with weight 0.
  void SetIk(bool status);

 private:
  void SetHand(IKEffector& effector, Transform* target, float weight);
};

}  // namespace hl
