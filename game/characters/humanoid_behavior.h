#pragma once
// A character whose actions are animation states reached by a short cross-fade, and the
// trigger that starts one.
#include "game/characters/character_actions.h"

#include <string>

namespace hl {

class ActionTrigger;

class HumanoidBehavior : public Humanoid<ActionTrigger, std::string> {
 public:
  void Start() override { Init(); }

  void Init();
  virtual void SetAction(const std::string& action, ActionTrigger* trigger);
  void StopAction();
};

class ActionTrigger final : public ActionTriggerOf<ActionTrigger, HumanoidBehavior, std::string> {};

}  // namespace hl
