#pragma once
// The engine's physics system: a Bullet dynamics world stepped once per engine physics step
// (one Bullet step of exactly the fixed step, no sub-steps), followed by trigger notices.
//
// Each step: bodies and colliders enabled or changed since the last step are brought in;
// transforms moved by code move their bodies (dynamic ones are teleported, kinematic ones
// sweep there and push); forces are applied; the world steps; dynamic bodies write their
// transforms; trigger overlaps are compared with the previous step's and reported.
//
// Triggers: an overlap counts when at least one of the two colliders is a trigger, at least
// one belongs to a rigid body (kinematic ones included), they belong to different bodies and
// their layers collide. Enter is sent in the first step of an overlap, stay in each later
// step, exit in the first step without it. Disabling, deactivating or destroying a collider
// (or its object) sends exit at once; when a scene goes, only objects outside it are told.
// Each notice goes to every component (enabled or not) of the collider's object, and of its
// body's object when that is another one, with the other collider as the argument; pairs are
// reported in a fixed order (exits first), so runs repeat exactly.
#include "platform/core/engine.h"

#include <glm/glm.hpp>

#include <memory>

namespace hl {

namespace physics_detail {
class WorldImpl;
}

class PhysicsWorld final : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  // The world of the running engine; throws std::logic_error when there is none.
  static PhysicsWorld& Current();
  static PhysicsWorld* CurrentOrNull();

  void OnPhysicsStep(float dt) override;
  void OnSceneUnloading(Scene& scene) override;

  physics_detail::WorldImpl& impl() { return *impl_; }

  // Counts for tests and diagnostics.
  size_t bodyCount() const;
  size_t colliderCount() const;
  size_t triggerContactCount() const;

 private:
  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

}  // namespace hl
