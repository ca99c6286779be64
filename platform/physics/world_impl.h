#pragma once
// Inside of the physics world; only the physics sources include this (and Bullet).
//
// Every enabled collider and rigid body has a slot. Slots are built into Bullet lazily, by
// Sync(), which runs before each step and before each query, so enabling order within a frame
// does not matter. A body is one btRigidBody whose compound shape holds its solid colliders;
// static colliders and all triggers are btCollisionObjects of their own. Triggers never enter
// the narrow phase of the simulation: their overlaps are tested collider by collider after the
// step, which also tells which part of a compound body is inside.
//
// Sync() visits only the colliders marked since the last one: enabled, a field assigned, their
// transform (or one above it) moved, their layer changed, a body added above them or removed
// from them; and, each time, mesh colliders that take their mesh from the object's MeshFilter.
// Bodies likewise: enabled, a setting assigned, their transform moved (by code, or by the
// step's write-back of an awake body) or their compound to rebuild. A sleeping body that
// nobody touches is not visited.
//
// Change detection: each slot keeps the chain of (transform, version) from its transform to the
// root as last seen. A matching chain means an unchanged world pose without any arithmetic;
// otherwise the pose is recomputed and compared exactly with the stored one.
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hl {
class Scene;
class SceneObject;
class Transform;
}  // namespace hl

namespace hl::physics_detail {

struct BodySlot;
struct ColliderSlot;

struct ChainLink {
  const Transform* transform;
  uint64_t version;
  bool operator==(const ChainLink&) const = default;
};
using Chain = std::vector<ChainLink>;

void ReadChain(const Transform& t, Chain& out);
bool ChainMatches(const Transform& t, const Chain& chain);

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

enum class ObjectKind { Body, Static, Trigger };

// Attached to every Bullet object as its user pointer; read by the broadphase filter.
struct ObjectInfo {
  ObjectKind kind = ObjectKind::Static;
  BodySlot* body = nullptr;          // the body itself, or the body a trigger belongs to
  ColliderSlot* collider = nullptr;  // for Static and Trigger objects
  uint32_t layerBits = 0;            // layers of the colliders in the object
  uint32_t collidesWith = 0;         // layers any of them collides with
  bool dynamic = false;              // a non-kinematic body
};

enum class ShapeKind { Box, Sphere, Capsule, Mesh };

// Everything a collider's shape is built from; a difference means a rebuild.
struct ShapeParams {
  ShapeKind kind = ShapeKind::Box;
  glm::vec3 center{0.0f};
  glm::vec3 size{0.0f};
  float radius = 0.0f;
  float height = 0.0f;
  int direction = 1;
  bool convex = false;
  std::string meshName;
  uint64_t meshVersion = 0;  // the collider's field version: vertices and indices are not compared
  glm::vec3 scale{1.0f};     // lossy scale of the collider's transform
  bool operator==(const ShapeParams&) const = default;
};

// Triangle data Bullet reads in place, plus what ray tests need.
struct MeshData {
  std::vector<btScalar> vertices;  // xyz, scale applied
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::vector<glm::vec4> planes;  // convex: outward unit normal and offset (n.p = w)
  glm::vec3 boundsCenter{0.0f};
  float boundsRadius = 0.0f;
};

struct ColliderSlot {
  Collider* collider = nullptr;
  uint64_t serial = 0;
  ShapeKind kind = ShapeKind::Box;
  BodySlot* owner = nullptr;
  size_t index = 0;  // in the world's collider list

  // Marked for the next sync: the position in the world's list of marked colliders.
  bool queued = false;
  size_t queueIndex = 0;
  // A mesh taken from the MeshFilter: compared at every sync, at this position in that list.
  bool followsMeshFilter = false;
  size_t followerIndex = 0;
  size_t contacts = 0;  // trigger contacts it is in: a collider in none leaves without a search

  // Built state.
  bool built = false;
  ShapeParams params;
  bool trigger = false;
  int layer = 0;
  std::unique_ptr<btCollisionShape> shape;  // null when the data gives no valid shape
  std::unique_ptr<MeshData> mesh;
  float volume = 0.0f;
  bool concave = false;         // a triangle mesh shape (not a hull)
  glm::vec3 halfExtents{0.0f};  // box
  float rayRadius = 0.0f;       // sphere, capsule
  float halfHeight = 0.0f;      // capsule: half the length of the straight part
  int axis = 1;                 // capsule

  // Pose.
  Chain chain;
  glm::vec3 scale{1.0f};       // lossy scale of the collider's transform as last read
  size_t ownerLink = 0;        // parts: index of the owner's transform in `chain`
  glm::vec3 ownerScale{1.0f};  // parts: the owner's lossy scale when placed
  glm::vec3 shapePos{0.0f};    // own objects: world pose of the shape
  glm::quat shapeRot{1.0f, 0.0f, 0.0f, 0.0f};

  // Placement.
  bool needsPlacement = true;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
  ObjectInfo info;
  int childIndex = -1;  // parts: index in the owner's compound

  bool isPart() const { return owner && !trigger; }
};

struct BodySlot {
  RigidBody* rb = nullptr;
  uint64_t serial = 0;
  size_t index = 0;  // in the world's body list
  // Marked for the next sync: the position in the world's list of marked bodies.
  bool queued = false;
  size_t queueIndex = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  ObjectInfo info;
  std::vector<ColliderSlot*> parts;     // solid colliders
  std::vector<ColliderSlot*> triggers;  // trigger colliders attached to it
  bool inWorld = false;
  bool dirty = true;

  // Settings as applied to Bullet.
  float mass = 1.0f;
  bool kinematic = false;
  bool gravity = true;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  glm::vec3 com{0.0f};  // centre of mass in the body's frame

  // The transform pose as last seen or written.
  Chain chain;
  glm::vec3 pos{0.0f};
  glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};

  // Input for the next step.
  glm::vec3 force{0.0f}, acceleration{0.0f}, impulse{0.0f}, velocityChange{0.0f};
  glm::vec3 torque{0.0f}, angularAcceleration{0.0f}, angularImpulse{0.0f}, angularVelocityChange{0.0f};
  bool hasMovePosition = false, hasMoveRotation = false;
  glm::vec3 movePosition{0.0f};
  glm::quat moveRotation{1.0f, 0.0f, 0.0f, 0.0f};

  // Frozen state captured just before a step.
  bool activeBeforeStep = false;
  btVector3 preOrigin{0, 0, 0};
  btMatrix3x3 preBasis;
  glm::vec3 prePos{0.0f};
  glm::quat preRot{1.0f, 0.0f, 0.0f, 0.0f};

  void ClearInput();
};

struct ContactKey {
  uint64_t lo, hi;  // collider serials, lo < hi
  auto operator<=>(const ContactKey&) const = default;
};

struct Contact {
  Collider* a = nullptr;  // the collider of `lo`
  Collider* b = nullptr;
  bool entered = false;  // enter has been sent
  bool exiting = false;  // found gone; exit not yet sent
};

enum class TriggerEvent { Enter, Stay, Exit };

// A map kept as one sorted list: the contact table is walked in order every step, and a
// steady table neither allocates nor frees.
template <class K, class V>
class FlatMap {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  size_t size() const { return items_.size(); }
  void clear() { items_.clear(); }
  void reserve(size_t n) { items_.reserve(n); }
  iterator find(const K& k) {
    auto it = Lower(k);
    return it != items_.end() && it->first == k ? it : items_.end();
  }
  size_t count(const K& k) { return find(k) != items_.end() ? 1 : 0; }
  iterator erase(iterator it) { return items_.erase(it); }
  std::pair<iterator, bool> try_emplace(const K& k, V v) {
    auto it = Lower(k);
    if (it != items_.end() && it->first == k) return {it, false};
    return {items_.insert(it, value_type{k, std::move(v)}), true};
  }

 private:
  iterator Lower(const K& k) {
    return std::lower_bound(items_.begin(), items_.end(), k,
                            [](const value_type& e, const K& key) { return e.first < key; });
  }
  std::vector<value_type> items_;
};

// A collider a ray passed through, at distance t.
struct RayCandidate {
  float t;
  uint64_t serial;
  const ColliderSlot* slot;
  glm::vec3 normal;
};

class WorldImpl {
 public:
  WorldImpl();
  ~WorldImpl();
  WorldImpl(const WorldImpl&) = delete;
  WorldImpl& operator=(const WorldImpl&) = delete;

  static WorldImpl* current() { return current_; }

  void AddBody(RigidBody& rb);
  void RemoveBody(RigidBody& rb);
  void AddCollider(Collider& c);
  // `notify` is false when the collider is being torn down and must not be handed out.
  void RemoveCollider(Collider& c, bool notify = true);
  // A collider that may join later: a spare record (and room in the list) waits for it.
  void AwaitCollider(Collider& c);
  void ForgetCollider(Collider& c);
  // Marks the collider for the next sync.
  void MarkChanged(ColliderSlot& s);
  // Marks the body for the next sync.
  void MarkBody(BodySlot& b);

  void Sync();
  void Step(float dt);
  // The trigger pass of a step on the pairs the broadphase found (public for the benchmarks).
  void UpdateTriggers();
  void SceneUnloading(Scene& scene);

  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, LayerMask mask,
               QueryTriggerInteraction triggers, RaycastHit* closest, std::vector<RaycastHit>* all,
               glm::vec3* point = nullptr);

  glm::vec3 gravity() const { return gravity_; }
  void setGravity(const glm::vec3& g);
  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void setQueriesHitTriggers(bool on) { queriesHitTriggers_ = on; }
  void IgnoreLayerCollision(int a, int b, bool ignore);
  bool GetIgnoreLayerCollision(int a, int b) const;
  bool LayersCollide(int a, int b) const { return (matrix_[a] >> b & 1u) != 0; }

  size_t bodyCount() const { return bodies_.size(); }
  size_t colliderCount() const { return colliders_.size(); }
  size_t contactCount() const { return contacts_.size(); }

  btDiscreteDynamicsWorld* world() { return world_.get(); }

 private:
  void CreateWorld();
  void DestroyWorld();
  void ReleaseWorld();  // leaves every slot out of Bullet, with no world
  void RebuildWorld();

  BodySlot* FindOwner(const Transform& t) const;
  // Marks the colliders on the transform's object.
  void TransformChanged(const Transform& t);
  void MarkSubtree(const Transform& t);
  void MarkAll();
  void Unqueue(ColliderSlot& s);
  void UnqueueBody(BodySlot& b);
  // The body's compound is rebuilt at the next sync.
  void MarkRebuild(BodySlot& b);
  // Back in the order the bodies were enabled, after removals have moved some.
  void SortBodies();
  void SetFollowsMeshFilter(ColliderSlot& s, bool follows);
  // Takes the slot out of the list; kept as a spare when `keep`, else freed.
  void EraseColliderSlot(size_t index, bool keep = false);
  void ReserveColliderRoom();
  // Counts the collider in or out of those with a spare waiting; false when it already was.
  bool SetAwaited(Collider& c, bool awaited);
  void CountContact(const Contact& ct, bool added);
  void SyncCollider(ColliderSlot& s);
  void SyncBody(BodySlot& b);
  void ApplyBodySettings(BodySlot& b);
  void ApplyGravity(BodySlot& b);
  void RebuildBody(BodySlot& b);
  void BuildShape(ColliderSlot& s, const ShapeParams& p);
  void CurrentParams(const ColliderSlot& s, ShapeParams& p) const;
  void Unplace(ColliderSlot& s);
  void Place(ColliderSlot& s);
  void DetachFromOwner(ColliderSlot& s);
  void RemoveBodyFromWorld(BodySlot& b);
  void MoveOwnObject(ColliderSlot& s);
  void WakeAround(btCollisionObject& o);
  void FillInfo(ColliderSlot& s);
  btTransform BulletPose(const BodySlot& b) const;
  btTransform ShapeWorldTransform(const ColliderSlot& s) const;

  void ApplyInput(BodySlot& b, float dt);
  void WriteBack(BodySlot& b, float dt);

  bool Overlaps(const ColliderSlot& a, const ColliderSlot& b);
  void Send(TriggerEvent e, const ContactKey& key, Collider& a, Collider& b, SceneObject* aBody,
            SceneObject* bBody, const Scene* skip);
  static SceneObject* BodyObjectOf(const Collider* c);

  bool RayTestCollider(const ColliderSlot& s, const glm::vec3& o, const glm::vec3& d, float maxDistance,
                       float& t, glm::vec3& normal) const;

  static WorldImpl* current_;

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;

  // Bodies in the order they were enabled (the step writes a parent body back before the
  // bodies under it) once SortBodies() has run: a removal brings the last one into the gap, so
  // it takes constant time. Colliders in no order. Each knows its index; a slot's serial never
  // repeats, and syncs go by serial.
  std::vector<std::unique_ptr<BodySlot>> bodies_;
  bool bodiesInOrder_ = true;
  std::vector<std::unique_ptr<ColliderSlot>> colliders_;
  std::vector<std::unique_ptr<ColliderSlot>> spareColliders_;  // for awaited colliders
  size_t awaited_ = 0;                                         // colliders out with a spare waiting
  std::vector<ColliderSlot*> changed_;                         // marked for the next sync
  std::vector<BodySlot*> changedBodies_;                       // marked for the next sync
  std::vector<ColliderSlot*> meshFollowers_;  // mesh colliders whose mesh is the MeshFilter's
  std::unordered_map<const Transform*, BodySlot*> bodyByTransform_;  // lookups only
  uint64_t nextSerial_ = 0;
  bool bodiesChanged_ = false;
  bool matrixChanged_ = false;
  // Scratch of Raycast for every hit, kept so that casting every frame allocates nothing.
  std::vector<RayCandidate> rayHits_;

  FlatMap<ContactKey, Contact> contacts_;

  // Scratch of the trigger pass, kept so that a pass in steady state allocates nothing.
  struct FoundPair {
    ContactKey key;
    Collider* a;
    Collider* b;
  };
  std::vector<FoundPair> found_;
  std::vector<ColliderSlot*> side_[2];
  std::vector<std::pair<ContactKey, TriggerEvent>> events_;
  // One list per nesting level: a handler may end a contact, which sends its exit at once.
  std::vector<std::unique_ptr<std::vector<Ref<Component>>>> receivers_;
  size_t sendDepth_ = 0;

  glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
  bool queriesHitTriggers_ = true;
  uint32_t matrix_[LayerMask::kLayers];

  Chain scratch_;
  std::vector<std::pair<ContactKey, Contact>> endedScratch_;  // of RemoveCollider
  ShapeParams params_;                                        // scratch of SyncCollider
};

}  // namespace hl::physics_detail
