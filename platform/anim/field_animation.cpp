/*
 * Turns the field curves in a controller's clips into writes on live components. Bind does the
 * slow part once: it resolves each curve's path and component and files the result in targets_ by
 * layer and state. Apply then only reads that table, so it does nothing until Bind has run with an
 * asset. The table points into the asset's clips, and asset_ holds the shared ownership that keeps
 * them alive.
 */
#include "platform/anim/field_animation.h"

#include "platform/anim/animator_controller_asset.h"
#include "platform/anim/pose.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"

#include <algorithm>

namespace hl {

void FieldAnimation::Bind(std::shared_ptr<const AnimatorControllerAsset> asset, SceneObject& owner) {
  asset_ = std::move(asset);
  targets_.clear();
  any_ = false;
  if (!asset_) return;
  targets_.resize(asset_->layers.size());
  for (size_t l = 0; l < asset_->layers.size(); ++l) {
    const AnimatorLayer& layer = asset_->layers[l];
    targets_[l].resize(layer.states.size());
    for (size_t s = 0; s < layer.states.size(); ++s) {
      const AnimationClip* clip = layer.states[s].clip.get();
      if (!clip) continue;
      for (const FieldCurve& curve : clip->fields) {
        Transform* at = curve.path.empty() ? &owner.transform() : owner.transform().Find(curve.path);
        Component* found = nullptr;
        // The first live match in component order wins, so a second matching component on the same
        // object is not driven by this curve.
        if (at)
          for (const auto& c : at->gameObject().components())
            if (!c->destroyed() && c->type() && c->type()->IsA(curve.component)) {
              found = c.get();
              break;
            }
        if (!found) {
          const std::string where = curve.path.empty() ? "the object" : "its child \"" + curve.path + "\"";
          LogErrorf("AnimationController on '{}': the clip \"{}\" animates {}.{} on {}, which {}",
                    owner.path(), clip->name, curve.component->name, curve.field, where,
                    at ? "has no " + curve.component->name : std::string("is not there"));
          continue;
        }
        targets_[l][s].push_back({&curve, found});
        any_ = true;
      }
    }
  }
}

void FieldAnimation::Apply(size_t layer, int state, float time, float weight) const {
  // With no asset bound targets_ is empty, so this returns before asset_ is read. The caller must
  // keep state below the layer's state count.
  if (layer >= targets_.size() || state < 0) return;
  const std::vector<Target>& targets = targets_[layer][static_cast<size_t>(state)];
  // A state without a clip got no targets in Bind, so past this line s.clip is not null.
  if (targets.empty()) return;
  const AnimatorState& s = asset_->layers[layer].states[static_cast<size_t>(state)];
  const float length = s.clip->length;
  const float t = ClipTime(time, length, s.loop);
  const float w = std::clamp(weight, 0.0f, 1.0f);
  for (const Target& target : targets) {
    Component* c = target.component.get();
    if (!c) continue;
    const FieldCurve& curve = *target.curve;
    const KeySpan span = FindKeySpan(curve.times, t, length, s.loop);
    const auto n = static_cast<size_t>(curve.width);
    // Keys are packed width floats apiece: with width 3, key 2 starts at values[6].
    const float* a = &curve.values[span.i * n];
    const float* b = &curve.values[span.j * n];
    float* field = curve.info->numbers(*c);
    for (size_t k = 0; k < n; ++k) {
      // The limits apply to the sampled value before blending. With a field at 2, a sample of 12,
      // a maximum of 10 and a weight of 0.25, v becomes 10 and the field 2 + 8 * 0.25 = 4.
      float v = a[k] + (b[k] - a[k]) * span.u;
      if (curve.info->min) v = std::max(v, static_cast<float>(*curve.info->min));
      if (curve.info->max) v = std::min(v, static_cast<float>(*curve.info->max));
      field[k] = w >= 1.0f ? v : field[k] + (v - field[k]) * w;
    }
  }
}

}  // namespace hl
