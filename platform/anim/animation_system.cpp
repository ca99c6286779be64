/*
 * Evaluates the listed controllers in order. Each one holds its own slot in systemIndex_, -1 when
 * unlisted, so Add and Remove need no search.
 */
#include "platform/anim/animation_system.h"

#include "platform/anim/animation_controller.h"

#include <algorithm>

namespace hl {

HL_ENGINE_SYSTEM(AnimationSystem, 50);

AnimationSystem::AnimationSystem(Engine& /*engine*/) {}

AnimationSystem* AnimationSystem::Find() {
  return Engine::exists() ? Engine::current().system<AnimationSystem>() : nullptr;
}

void AnimationSystem::Add(AnimationController& c) {
  if (c.systemIndex_ >= 0) return;
  c.systemIndex_ = static_cast<int32_t>(list_.size());
  list_.push_back(&c);
}

void AnimationSystem::Remove(AnimationController& c) {
  if (c.systemIndex_ < 0) return;
  // Emptied, not erased, so a removal from inside Evaluate shifts no index the running pass relies
  // on.
  list_[static_cast<size_t>(c.systemIndex_)] = nullptr;
  c.systemIndex_ = -1;
  dirty_ = true;
}

size_t AnimationSystem::size() const {
  return static_cast<size_t>(std::count_if(list_.begin(), list_.end(), [](auto* p) { return p; }));
}

void AnimationSystem::OnAnimate(float dt) {
  const size_t n = list_.size();  // controllers enabled during the pass start next frame
  for (size_t i = 0; i < n; ++i) {
    // Read by index each time, since an Add during Evaluate can reallocate the list.
    AnimationController* c = list_[i];
    if (!c || !c->isActiveAndEnabled()) continue;
    c->Evaluate(dt);
  }
  if (dirty_) {
    // Closes the holes in order: [A, null, C] becomes [A, C] and C's index drops from 2 to 1.
    size_t w = 0;
    for (size_t r = 0; r < list_.size(); ++r) {
      if (!list_[r]) continue;
      list_[r]->systemIndex_ = static_cast<int32_t>(w);
      list_[w++] = list_[r];
    }
    list_.resize(w);
    dirty_ = false;
  }
}

}  // namespace hl
