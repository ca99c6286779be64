/*
 * Writes the parameter named by BoolString at three moments of an animation state, each with its
 * own configured value. The value from entry lasts only until the first update, which writes
 * BoolUpdate over it and repeats that on later updates, so a value set elsewhere is replaced while
 * the state runs. The exit value is what remains afterwards.
 */
#include "game/player/m_animator_set_bool.h"

#include "platform/anim/animation_controller.h"

namespace hl {

void m_AnimatorSetBool::OnStateEnter(AnimationController& animator, const AnimatorStateInfo&, int) {
  animator.SetBool(BoolString, BoolEnterValue);
}

void m_AnimatorSetBool::OnStateUpdate(AnimationController& animator, const AnimatorStateInfo&, int) {
  animator.SetBool(BoolString, BoolUpdate);
}

void m_AnimatorSetBool::OnStateExit(AnimationController& animator, const AnimatorStateInfo&, int) {
  animator.SetBool(BoolString, BoolExitValue);
}

HL_STATE_SCRIPT(m_AnimatorSetBool) {
  t.field("BoolString", &m_AnimatorSetBool::BoolString);
  t.field("BoolEnterValue", &m_AnimatorSetBool::BoolEnterValue);
  t.field("BoolUpdate", &m_AnimatorSetBool::BoolUpdate);
  t.field("BoolExitValue", &m_AnimatorSetBool::BoolExitValue);
}

}  // namespace hl
