#pragma once
// Colliders: the shapes of the physics world. A collider belongs to the nearest enabled rigid
// body on its own object or an ancestor (it is then one part of that body's compound shape);
// without one it is static. Sizes are in the collider's local space and follow the absolute
// lossy scale of its transform.
//
// Triggers take no part in collisions; they report overlaps (enter, stay, exit) to the
// components of both objects. The fields here may be changed at any time: each one reads like
// a plain value, and assigning it (from code, scene data or a bound operation) marks the
// collider, so the next physics step or ray cast brings it up to date and leaves the others.
#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/physics/physics_field.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hl {

class RigidBody;

namespace physics_detail {
struct ColliderSlot;
class WorldImpl;
}  // namespace physics_detail

class Collider : public Behaviour {
 public:
  // A setting of a collider: assigning it marks the collider for the next sync.
  template <class T>
  using Field = PhysicsField<T, Collider>;

  Field<bool> isTrigger{this, false};
  Field<glm::vec3> center{this, glm::vec3(0.0f)};

  ~Collider() override;
  void OnEnable() override;
  void OnDisable() override;

  // The enabled rigid body this collider is a part of, or null for a static collider.
  RigidBody* attachedRigidbody() const;
  // Bumped by every assignment to a field.
  uint64_t fieldVersion() const { return fieldVersion_; }

 protected:
  Collider();

 private:
  friend struct physics_detail::ColliderSlot;
  friend class physics_detail::WorldImpl;
  template <class, class>
  friend class PhysicsField;
  void FieldChanged();
  physics_detail::ColliderSlot* slot_ = nullptr;
  bool awaited_ = false;  // the world holds a spare record for it while it is out
  uint64_t fieldVersion_ = 0;
};

class BoxCollider : public Collider {
 public:
  Field<glm::vec3> size{this, glm::vec3(1.0f)};
};

class SphereCollider : public Collider {
 public:
  Field<float> radius{this, 0.5f};
};

class CapsuleCollider : public Collider {
 public:
  Field<float> radius{this, 0.5f};
  Field<float> height{this, 2.0f};  // end to end, the caps included; below 2 * radius it is a sphere
  Field<int> direction{this, 1};    // axis of the height: 0 x, 1 y, 2 z
};

// A triangle list. Front faces wind so that (v1 - v0) x (v2 - v0) points out of them.
struct CollisionMesh {
  std::vector<glm::vec3> vertices;
  std::vector<int> indices;  // three per triangle

  // Shared meshes by name, built in with the renderer's primitive names: "Cube" (unit,
  // centred), "Sphere" (unit diameter), "Capsule" and "Cylinder" (radius 0.5, 2 high along y),
  // "Quad" (unit, in the xy plane, facing -z) and "Plane" (10 x 10 in the xz plane, facing
  // +y); games may add their own.
  static void Register(std::string name, CollisionMesh mesh);
  static std::shared_ptr<const CollisionMesh> Find(std::string_view name);
};

// A mesh as a collider. With neither `mesh` nor indices it takes the primitive mesh of the
// object's MeshFilter. A non-convex mesh is fine for static colliders and kinematic bodies;
// on a dynamic body it is used as its convex hull (with an error line). Ray casts hit front
// faces only, so a ray starting inside a closed mesh does not hit it.
class MeshCollider : public Collider {
 public:
  Field<bool> convex{this, false};
  // A mesh of the CollisionMesh library; when empty the vertices and indices below are used.
  Field<std::string> mesh{this, std::string()};
  Field<std::vector<glm::vec3>> vertices{this, {}};
  Field<std::vector<int>> indices{this, {}};

  // Replaces both lists at once.
  void SetMesh(std::vector<glm::vec3> vertices, std::vector<int> indices);

  // The library mesh taken when neither `mesh` nor indices are given: the name the installed
  // source gives (the rendering data, above physics, names the object's primitive mesh), or "".
  using DefaultMeshSource = std::string_view (*)(const MeshCollider&);
  static void SetDefaultMeshSource(DefaultMeshSource source);
  std::string_view DefaultMesh() const;
};

}  // namespace hl
