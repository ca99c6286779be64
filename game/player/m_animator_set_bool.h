#pragma once
// An animation-state script: writes one bool parameter when its state is entered, on every
// frame the state runs, and when it is left.
#include "platform/anim/state_script.h"

#include <string>

namespace hl {

class m_AnimatorSetBool : public StateScript {
 public:
  std::string BoolString = "StickToGround";
  bool BoolEnterValue = false;
  bool BoolUpdate = false;
  bool BoolExitValue = false;

  void OnStateEnter(AnimationController& animator, const AnimatorStateInfo& stateInfo,
                    int layerIndex) override;
  void OnStateUpdate(AnimationController& animator, const AnimatorStateInfo& stateInfo,
                     int layerIndex) override;
  void OnStateExit(AnimationController& animator, const AnimatorStateInfo& stateInfo,
                   int layerIndex) override;
};

}  // namespace hl
