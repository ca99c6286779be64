#pragma once
// The component fields a controller's clips animate ("fields" in a clip), bound to the
// components under the controller's object once per controller asset. Each update writes the
// curves of the playing states straight into the fields' floats: nothing is looked up or
// allocated per frame. A target that is not there costs one error line when binding, and its
// curves are skipped.
#include "platform/anim/animation_clip.h"
#include "platform/core/object.h"

#include <memory>
#include <vector>

namespace hl {

struct AnimatorControllerAsset;
class Component;
class SceneObject;

class FieldAnimation {
 public:
  // Binds every field curve of the asset's states to the components under `owner`.
  void Bind(std::shared_ptr<const AnimatorControllerAsset> asset, SceneObject& owner);
  const AnimatorControllerAsset* boundAsset() const { return asset_.get(); }
  bool empty() const { return !any_; }
  // Writes the curves of (layer, state) at playback time `time`, moving each field towards the
  // sampled value by `weight` (1 sets it), so a cross-fade blends by its progress.
  void Apply(size_t layer, int state, float time, float weight) const;

 private:
  struct Target {
    const FieldCurve* curve = nullptr;
    Ref<Component> component;
  };
  std::shared_ptr<const AnimatorControllerAsset> asset_;
  std::vector<std::vector<std::vector<Target>>> targets_;  // [layer][state]
  bool any_ = false;
};

}  // namespace hl
