#pragma once
// Updates every enabled animation controller on an active object once per frame, after
// routines and before late-frame hooks, in the order the controllers were enabled.
#include "platform/core/engine.h"

#include <vector>

namespace hl {

class AnimationController;

class AnimationSystem final : public EngineSystem {
 public:
  explicit AnimationSystem(Engine& engine);
  // The running engine's system, or null when there is no engine.
  static AnimationSystem* Find();

  void Add(AnimationController& c);
  void Remove(AnimationController& c);
  size_t size() const;

  void OnAnimate(float dt) override;

 private:
  std::vector<AnimationController*> list_;  // holes (null) while iterating
  bool dirty_ = false;
};

}  // namespace hl
