/*
 * Starts an action by writing its number to the animation controller before raising the shared
 * bool, and ends it by lowering that bool alone.
 */
#include "game/characters/humanoid_ai_behaviour.h"

#include "platform/core/registry.h"

namespace hl {
namespace {
const int kActionID = AnimationController::StringToHash("ActionID");
}  // namespace

void HumanoidAIBehaviour::Init() {
  m_Animator = gameObject().GetComponentInChildren<AnimationController>();
  // Comes after the animator lookup, because the default trigger can call straight back into
  // SetAction, which needs it.
  SetDefaultState();
}

void HumanoidAIBehaviour::SetAction(AIActions action, AIActionTrigger* trigger) {
  TakeOver(action, trigger);
  if (AnimationController* a = Animator()) {
    a->SetInteger(kActionID, static_cast<int>(action));
    a->SetBool(kActionParameter, true);
  }
}

void HumanoidAIBehaviour::StopAction() {
  if (AnimationController* a = Animator()) a->SetBool(kActionParameter, false);
}

HL_REGISTER(HumanoidAIBehaviour, Behaviour) { RegisterHumanoidFields(t); }

HL_REGISTER(AIActionTrigger, Behaviour) { RegisterActionTriggerFields(t); }

}  // namespace hl
