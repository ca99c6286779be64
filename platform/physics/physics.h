#pragma once
// Queries and settings of the running engine's physics world: ray casts, gravity, the layer
// collision matrix.
//
// Ray casts see the scene as it is now: transforms moved by code since the last physics step
// are taken into account. A ray that starts inside a collider does not hit that collider.
// Trigger colliders are hit unless the query says otherwise (or queriesHitTriggers is false).
#include "platform/core/object.h"
#include "platform/math/ray.h"
#include "platform/physics/layer_mask.h"

#include <glm/glm.hpp>

#include <limits>
#include <vector>

namespace hl {

class Collider;
class RigidBody;
class Transform;

enum class QueryTriggerInteraction {
  UseGlobal,  // as Physics::queriesHitTriggers says
  Ignore,
  Collide,
};

struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // unit, facing the ray
  float distance = 0.0f;
  Ref<Collider> collider;
  Ref<RigidBody> rigidbody;  // the body the collider is part of, if any
  // The body's transform when the collider belongs to one, else the collider's own.
  Ref<Transform> transform;
};

class Physics {
 public:
  static constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();
  static constexpr int kDefaultRaycastLayers = LayerMask::kDefaultRaycastLayers;
  static constexpr int kAllLayers = LayerMask::kEverything;
  static constexpr int kIgnoreRaycastLayer = LayerMask::kIgnoreRaycastLayer;

  // The nearest hit along the ray within maxDistance. `hit` is emptied first, so after a miss
  // it names nothing. The direction need not be unit length; a zero or non-finite ray, or a
  // negative distance, hits nothing.
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance = kInfiniteDistance, LayerMask layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      LayerMask layerMask, RaycastHit& hit,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction,
                      float maxDistance = kInfiniteDistance, LayerMask layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfiniteDistance,
                      LayerMask layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The nearest hit's point only (left as it was after a miss): naming no objects, it is the
  // cheaper query for a probe cast every frame.
  static bool RaycastPoint(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           LayerMask layerMask, glm::vec3& point,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider the ray passes into, one hit each, nearest first.
  static std::vector<RaycastHit> RaycastAll(
      const glm::vec3& origin, const glm::vec3& direction, float maxDistance = kInfiniteDistance,
      LayerMask layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> RaycastAll(
      const Ray& ray, float maxDistance = kInfiniteDistance, LayerMask layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The same into the caller's list (emptied first), so a caller casting every frame can keep
  // one list and allocate nothing; returns the number of hits.
  static size_t RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                           float maxDistance = kInfiniteDistance, LayerMask layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  static glm::vec3 gravity();
  static void setGravity(const glm::vec3& g);
  static bool queriesHitTriggers();
  static void setQueriesHitTriggers(bool on);

  // Whether colliders on the two layers collide (and meet as triggers). All pairs do at first.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  // Brings the physics world up to date with transforms moved by code. Queries do this
  // themselves; it is here for code that reads bodies directly.
  static void SyncTransforms();
};

}  // namespace hl
