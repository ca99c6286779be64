/*
 * Works out the alpha and input flags a widget ends up with once the enabled groups on it and its
 * ancestors are folded together. A default GroupState is the neutral start; each group takes the
 * state so far and returns the next one, root first. Nothing is cached, so each query walks the
 * parents again and sees the current member values.
 */
#include "platform/ui/canvas_group.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace hl {

void CanvasGroup::setAlpha(float alpha) {
  // std::clamp would hand NaN straight back, since comparisons with it are false.
  if (std::isnan(alpha)) {
    LogErrorf("CanvasGroup on '{}': alpha must be a number; keeping {}", gameObject().path(), alpha_);
    return;
  }
  alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

void CanvasGroup::Awake() {
  // Scene data is range-checked on load; code may have written the member before waking.
  alpha_ = std::isnan(alpha_) ? 1.0f : std::clamp(alpha_, 0.0f, 1.0f);
}

GroupState CanvasGroup::Apply(const GroupState& inherited) const {
  // Starting afresh also drops what earlier groups on this same object gave. With 0.5 inherited
  // and 0.8 here the alpha is 0.4, or 0.8 when parents are ignored.
  GroupState s = ignoreParentGroups_ ? GroupState{} : inherited;
  s.alpha *= alpha_;
  s.interactable = s.interactable && interactable_;
  s.blocksRaycasts = s.blocksRaycasts && blocksRaycasts_;
  return s;
}

GroupState ApplyGroupsOf(const SceneObject& object, const GroupState& inherited) {
  GroupState s = inherited;
  for (const auto& c : object.components()) {
    if (c->destroyed()) continue;
    if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->enabled()) s = g->Apply(s);
  }
  return s;
}

GroupState EffectiveGroupState(const SceneObject& object) {
  std::vector<const SceneObject*> chain;
  for (const Transform* t = &object.transform(); t; t = t->parent()) chain.push_back(&t->gameObject());
  GroupState s;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) s = ApplyGroupsOf(**it, s);
  return s;
}

void CanvasGroup::Register(TypeBuilder<CanvasGroup>& t) {
  t.animatedField("alpha", &CanvasGroup::alpha_).range(0.0, 1.0);
  t.field("interactable", &CanvasGroup::interactable_);
  t.field("blocksRaycasts", &CanvasGroup::blocksRaycasts_);
  t.field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups_);
  t.op("SetAlpha", &CanvasGroup::setAlpha);
  t.op("SetInteractable", &CanvasGroup::setInteractable);
  t.op("SetBlocksRaycasts", &CanvasGroup::setBlocksRaycasts);
  t.op("SetIgnoreParentGroups", &CanvasGroup::setIgnoreParentGroups);
}

HL_REGISTER(CanvasGroup, Behaviour) { CanvasGroup::Register(t); }

}  // namespace hl
