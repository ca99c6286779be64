#pragma once
// Alpha, interactable and raycast-blocking for a whole subtree. Down the hierarchy alphas
// multiply and the flags combine with AND, until a group that ignores its parents' groups.
// A disabled group counts for nothing.
#include "platform/core/component.h"

namespace hl {

class SceneObject;
template <class T>
class TypeBuilder;

struct GroupState {
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};

class CanvasGroup final : public Behaviour {
 public:
  float alpha() const { return alpha_; }
  // Clamped to 0..1; a value that is not a number is refused with an error line.
  void setAlpha(float alpha);
  bool interactable() const { return interactable_; }
  void setInteractable(bool on) { interactable_ = on; }
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void setBlocksRaycasts(bool on) { blocksRaycasts_ = on; }
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void setIgnoreParentGroups(bool on) { ignoreParentGroups_ = on; }

  // `inherited` combined with this group.
  GroupState Apply(const GroupState& inherited) const;

  void Awake() override;
  static void Register(TypeBuilder<CanvasGroup>& t);

 private:
  float alpha_ = 1.0f;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

// The groups of one object (the enabled ones, in component order) applied to `inherited`.
GroupState ApplyGroupsOf(const SceneObject& object, const GroupState& inherited);
// What the groups of the object and its ancestors add up to.
GroupState EffectiveGroupState(const SceneObject& object);

}  // namespace hl
