#pragma once
// Builds a jointed figure from an avatar when the scene loads: one object per bone, named as
// the avatar names it and placed at its bind-pose offset scaled to `height`, each carrying
// primitive meshes (capsule limbs and neck, box hips, torso, hands and feet, sphere head and
// eyes, two capsules per finger) so scenes only name the avatar and a few proportions. The
// animation controller on the same object then finds the bones by name.
#include "platform/core/component.h"
#include "platform/math/math.h"
#include "platform/render/material.h"
#include "platform/scene/asset.h"
#include "platform/scene/avatar.h"

#include <memory>

namespace hl {

class MannequinBuilder final : public Behaviour {
 public:
  Asset<Avatar> avatar;
  float height = 1.75f;  // metres, soles to the top of the head
  float build = 1.0f;    // girth against an average figure
  Color skinColor{0.86f, 0.7f, 0.58f, 1.0f};
  Color topColor{0.25f, 0.45f, 0.7f, 1.0f};
  Color bottomColor{0.22f, 0.22f, 0.28f, 1.0f};
  Color shoeColor{0.12f, 0.1f, 0.1f, 1.0f};
  bool drawHead = true;  // false for a first-person figure, whose camera sits in the head

  void Awake() override;

  // Size of the built figure against its avatar (1 before building).
  float scale() const { return scale_; }
  bool built() const { return built_; }

 private:
  void Build();
  float scale_ = 1.0f;
  bool built_ = false;
  std::shared_ptr<Material> materials_[5];
};

}  // namespace hl
