/*
 * Ties the physics implementation to the engine and gives other code a static way to reach it. The
 * engine drives PhysicsWorld through its step and scene-unloading hooks, which pass straight on to
 * the WorldImpl it owns. The static Physics functions find that same WorldImpl through g_world, so
 * they work only while a PhysicsWorld exists. The ray cast overloads differ just in how they take
 * the ray and which outputs they ask one shared query to fill.
 */
#include "platform/physics/physics_world.h"

#include "platform/physics/world_impl.h"

#include <stdexcept>

namespace hl {

HL_ENGINE_SYSTEM(PhysicsWorld, 10);

namespace {
// Not an owner: the constructor sets it and the destructor clears it.
PhysicsWorld* g_world = nullptr;
}

// g_world is set last, so if building the WorldImpl throws, it does not point at a half-built
// world.
PhysicsWorld::PhysicsWorld(Engine&) : impl_(std::make_unique<physics_detail::WorldImpl>()) { g_world = this; }

PhysicsWorld::~PhysicsWorld() {
  impl_.reset();
  // A world constructed after this one has already replaced the pointer and must stay current,
  // hence the test.
  if (g_world == this) g_world = nullptr;
}

PhysicsWorld& PhysicsWorld::Current() {
  if (!g_world) throw std::logic_error("no physics world: no Engine exists");
  return *g_world;
}

PhysicsWorld* PhysicsWorld::CurrentOrNull() { return g_world; }

void PhysicsWorld::OnPhysicsStep(float dt) { impl_->Step(dt); }

void PhysicsWorld::OnSceneUnloading(Scene& scene) { impl_->SceneUnloading(scene); }

size_t PhysicsWorld::bodyCount() const { return impl_->bodyCount(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliderCount(); }
size_t PhysicsWorld::triggerContactCount() const { return impl_->contactCount(); }

// ---- the static interface -------------------------------------------------------------------

namespace {
// Throws std::logic_error through Current when there is no world, and so do the Physics functions
// below, since they all come through here.
physics_detail::WorldImpl& World() { return PhysicsWorld::Current().impl(); }
}  // namespace

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask layerMask, QueryTriggerInteraction triggers) {
  // The trailing pointers choose the output: a single hit, a list of hits or, as an optional last
  // argument, a bare point. A null one is not wanted; with all of them null only the yes or no
  // answer is left.
  return World().Raycast(origin, direction, maxDistance, layerMask, triggers, &hit, nullptr);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      LayerMask layerMask, RaycastHit& hit, QueryTriggerInteraction triggers) {
  return World().Raycast(origin, direction, maxDistance, layerMask, triggers, &hit, nullptr);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      LayerMask layerMask, QueryTriggerInteraction triggers) {
  return World().Raycast(origin, direction, maxDistance, layerMask, triggers, nullptr, nullptr);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask layerMask,
                      QueryTriggerInteraction triggers) {
  return World().Raycast(ray.origin, ray.direction, maxDistance, layerMask, triggers, &hit, nullptr);
}

bool Physics::RaycastPoint(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           LayerMask layerMask, glm::vec3& point, QueryTriggerInteraction triggers) {
  return World().Raycast(origin, direction, maxDistance, layerMask, triggers, nullptr, nullptr, &point);
}

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance, LayerMask layerMask,
                                            QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> hits;
  World().Raycast(origin, direction, maxDistance, layerMask, triggers, nullptr, &hits);
  return hits;
}

size_t Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                           float maxDistance, LayerMask layerMask, QueryTriggerInteraction triggers) {
  // The list is not cleared here, so the returned size is the number of hits only as long as the
  // query empties it first.
  World().Raycast(origin, direction, maxDistance, layerMask, triggers, nullptr, &hits);
  return hits.size();
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, LayerMask layerMask,
                                            QueryTriggerInteraction triggers) {
  return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, triggers);
}

glm::vec3 Physics::gravity() { return World().gravity(); }
void Physics::setGravity(const glm::vec3& g) { World().setGravity(g); }
bool Physics::queriesHitTriggers() { return World().queriesHitTriggers(); }
void Physics::setQueriesHitTriggers(bool on) { World().setQueriesHitTriggers(on); }
void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  World().IgnoreLayerCollision(layer1, layer2, ignore);
}
bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  return World().GetIgnoreLayerCollision(layer1, layer2);
}
void Physics::SyncTransforms() { World().Sync(); }

}  // namespace hl
