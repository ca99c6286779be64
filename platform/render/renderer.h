#pragma once
// What the frontend draws: mesh renderers (a primitive mesh from the object's MeshFilter with a
// list of materials) and sprite renderers (a picture with a colour). Asking for `material()` or
// `materials()` gives this renderer its own copies of the shared material assets.
#include "platform/core/component.h"
#include "platform/math/math.h"
#include "platform/render/material.h"
#include "platform/scene/asset.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace hl {

enum class PrimitiveMesh { Cube, Sphere, Capsule, Cylinder, Plane, Quad };
template <>
struct EnumNames<PrimitiveMesh> {
  static constexpr std::array names{"Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"};
};

class MeshFilter : public Component {
 public:
  PrimitiveMesh mesh = PrimitiveMesh::Cube;
};

class Renderer : public Behaviour {
 public:
  // The shared assets, one per slot (the scene's "materials").
  std::vector<Asset<Material>> sharedMaterials;

  // This renderer's own copy of slot 0 (made on first use); null when it has no material.
  Material* material();
  std::vector<Material*> materials();
  // Replaces the material list; own copies made before are dropped.
  void SetMaterials(std::vector<Asset<Material>> list);
  // What to draw in a slot: the own copy when there is one, else the shared asset.
  const Material* DrawMaterial(size_t slot) const;
  size_t materialCount() const { return sharedMaterials.size(); }

  // Joins and leaves the engine's RenderList.
  void OnEnable() override;
  void OnDisable() override;

 protected:
  Renderer() = default;

 private:
  friend class RenderList;
  Material* Instance(size_t slot);
  std::vector<std::unique_ptr<Material>> instances_;
  int listIndex_ = -1;  // place in the RenderList, -1 when not in it
};

class MeshRenderer : public Renderer {};

class SpriteRenderer : public Renderer {
 public:
  std::string sprite;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace hl
