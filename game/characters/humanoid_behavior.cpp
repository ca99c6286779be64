/*
 * Plays an action by cross-fading to the state of that name, and stops by fading to "none",
 * keeping the shared bool in step.
 */
#include "game/characters/humanoid_behavior.h"

#include "platform/core/registry.h"

namespace hl {
namespace {
constexpr float kCrossFade = 0.1f;  // of the current state's length
}  // namespace

void HumanoidBehavior::Init() {
  m_Animator = GetComponent<AnimationController>();
  SetDefaultState();
}

void HumanoidBehavior::SetAction(const std::string& action, ActionTrigger* trigger) {
  // Runs before the fade, so the outgoing trigger's end events fire first, and also when there is
  // no animator.
  TakeOver(action, trigger);
  if (AnimationController* a = Animator()) {
    a->CrossFade(action, kCrossFade);
    a->SetBool(kActionParameter, true);
  }
}

void HumanoidBehavior::StopAction() {
  if (AnimationController* a = Animator()) {
    a->CrossFade("none", kCrossFade);
    a->SetBool(kActionParameter, false);
  }
}

HL_REGISTER(HumanoidBehavior, Behaviour) { RegisterHumanoidFields(t); }

HL_REGISTER(ActionTrigger, Behaviour) { RegisterActionTriggerFields(t); }

}  // namespace hl
