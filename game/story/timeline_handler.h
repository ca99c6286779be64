#pragma once
// Hands a character's body to a timeline and back: under timeline control its animation
// controller runs without an asset (the timeline's animation tracks pose it alone) and its
// foot grounding is off.
#include "platform/anim/animation_controller.h"
#include "platform/anim/animator_controller_asset.h"
#include "platform/core/component.h"
#include "platform/ik/full_body_ik.h"
#include "platform/scene/asset.h"

namespace hl {

class TimelineHandler : public Behaviour {
 public:
  Asset<AnimatorControllerAsset> AnimatorController;  // the character's own, put back after
  Ref<AnimationController> m_Animator;
  Ref<Grounder> grounder;  // may be absent

  void Awake() override { Init(); }

  void Init();
  // A character inactive in the hierarchy is left as it is.
  void IsTimeLine(bool timeline);
};

}  // namespace hl
