#pragma once
// A character whose actions are numbers handed to its controller (integer "ActionID", bool
// "Action"); the controller's own transitions react to them. And the trigger that starts one.
#include "game/characters/character_actions.h"
#include "platform/core/field_codec.h"

#include <array>

namespace hl {

enum class AIActions { None = 0, LooksAround = 1, Sleeping = 2 };
template <>
struct EnumNames<AIActions> {
  static constexpr std::array names{"None", "LooksAround", "Sleeping"};
};

class AIActionTrigger;

class HumanoidAIBehaviour : public Humanoid<AIActionTrigger, AIActions> {
 public:
  void Start() override { Init(); }

  // The animator may sit on a child (the character's model).
  void Init();
  virtual void SetAction(AIActions action, AIActionTrigger* trigger);
  // "ActionID" keeps its value.
  void StopAction();
};

class AIActionTrigger final : public ActionTriggerOf<AIActionTrigger, HumanoidAIBehaviour, AIActions> {};

}  // namespace hl
