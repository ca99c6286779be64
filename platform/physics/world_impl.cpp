#include "platform/physics/world_impl.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/physics/ray_shapes.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace hl::physics_detail {

WorldImpl* WorldImpl::current_ = nullptr;

namespace {

constexpr float kFriction = 0.6f;
// Bullet's defaults (0.8 m/s) would put slowly sliding bodies to sleep.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

ObjectInfo* InfoOf(const btCollisionObject* o) {
  return o ? static_cast<ObjectInfo*>(o->getUserPointer()) : nullptr;
}

const btCollisionObject* ObjectOf(const btBroadphaseProxy* p) {
  return static_cast<const btCollisionObject*>(p->m_clientObject);
}

// Which object pairs the broadphase keeps: pairs that can collide or meet as triggers.
bool PairWanted(const ObjectInfo& a, const ObjectInfo& b) {
  if (!a.body && !b.body) return false;  // static against static (triggers included)
  if (a.body && a.body == b.body) return false;
  if ((a.layerBits & b.collidesWith) == 0) return false;
  bool trigger = a.kind == ObjectKind::Trigger || b.kind == ObjectKind::Trigger;
  return trigger || a.dynamic || b.dynamic;
}

struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const ObjectInfo* a = InfoOf(ObjectOf(p0));
    const ObjectInfo* b = InfoOf(ObjectOf(p1));
    return a && b && PairWanted(*a, *b);
  }
};

// Trigger pairs stay in the pair cache (they are tested after the step) but never reach the
// solver's narrow phase.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  const ObjectInfo* a = InfoOf(ObjectOf(pair.m_pProxy0));
  const ObjectInfo* b = InfoOf(ObjectOf(pair.m_pProxy1));
  if (!a || !b || a->kind == ObjectKind::Trigger || b->kind == ObjectKind::Trigger) {
    if (pair.m_algorithm) {
      pair.m_algorithm->~btCollisionAlgorithm();
      dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
      pair.m_algorithm = nullptr;
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Parts of one compound body may sit on different layers.
bool ChildPairFilter(const btCollisionShape* s0, const btCollisionShape* s1) {
  WorldImpl* w = WorldImpl::current();
  auto* a = static_cast<const ColliderSlot*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderSlot*>(s1->getUserPointer());
  if (!w || !a || !b) return true;
  return w->LayersCollide(a->layer, b->layer);
}

// Friction and bounce combine by their average, not Bullet's product.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

btVector3 LinearFactor(RigidbodyConstraints c) {
  using RC = RigidbodyConstraints;
  return btVector3(HasAll(c, RC::FreezePositionX) ? 0 : 1, HasAll(c, RC::FreezePositionY) ? 0 : 1,
                   HasAll(c, RC::FreezePositionZ) ? 0 : 1);
}

btVector3 AngularFactor(RigidbodyConstraints c) {
  using RC = RigidbodyConstraints;
  return btVector3(HasAll(c, RC::FreezeRotationX) ? 0 : 1, HasAll(c, RC::FreezeRotationY) ? 0 : 1,
                   HasAll(c, RC::FreezeRotationZ) ? 0 : 1);
}

template <class T>
void EraseValue(std::vector<T>& v, const T& x) {
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

}  // namespace

void BodySlot::ClearInput() {
  force = acceleration = impulse = velocityChange = glm::vec3(0.0f);
  torque = angularAcceleration = angularImpulse = angularVelocityChange = glm::vec3(0.0f);
  hasMovePosition = hasMoveRotation = false;
}

void ReadChain(const Transform& t, Chain& out) {
  out.clear();
  for (const Transform* p = &t; p; p = p->parent()) out.push_back({p, p->version()});
}

bool ChainMatches(const Transform& t, const Chain& chain) {
  size_t i = 0;
  for (const Transform* p = &t; p; p = p->parent(), ++i)
    if (i >= chain.size() || chain[i].transform != p || chain[i].version != p->version()) return false;
  return i == chain.size();
}

// ---- world lifetime -----------------------------------------------------------------------

WorldImpl::WorldImpl() {
  for (auto& row : matrix_) row = 0xFFFFFFFFu;
  current_ = this;
  Transform::SetWatcher([](Transform& t) {
    if (current_) current_->TransformChanged(t);
  });
  gCompoundChildShapePairCallback = ChildPairFilter;
  gCompoundCompoundChildShapePairCallback = ChildPairFilter;
  gCalculateCombinedFrictionCallback = AverageFriction;
  gCalculateCombinedRestitutionCallback = AverageRestitution;
  CreateWorld();
  // Room for a house's worth of trigger contacts up front: meeting a new trigger in play then
  // grows no list.
  constexpr size_t kContactRoom = 256;
  contacts_.reserve(kContactRoom);
  found_.reserve(kContactRoom);
  endedScratch_.reserve(kContactRoom);  // a collider switched off inside triggers
  events_.reserve(2 * kContactRoom);
  for (auto& side : side_) side.reserve(64);
  for (int depth = 0; depth < 4; ++depth) {
    receivers_.push_back(std::make_unique<std::vector<Ref<Component>>>());
    receivers_.back()->reserve(16);
  }
  changed_.reserve(kContactRoom);
}

WorldImpl::~WorldImpl() {
  ReleaseWorld();
  for (auto& s : colliders_) s->collider->slot_ = nullptr;
  for (auto& b : bodies_) b->rb->slot_ = nullptr;
  colliders_.clear();
  bodies_.clear();
  contacts_.clear();
  if (current_ == this) {
    current_ = nullptr;
    Transform::SetWatcher(nullptr);
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
    gCalculateCombinedFrictionCallback = &btManifoldResult::calculateCombinedFriction;
    gCalculateCombinedRestitutionCallback = &btManifoldResult::calculateCombinedRestitution;
  }
}

void WorldImpl::CreateWorld() {
  // Kept across worlds: its pools take a millisecond to lay out, and they hold nothing once
  // every object has left (the replay test pins that a world made after one with contacts
  // still repeats exactly).
  if (!config_) config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  dispatcher_->setNearCallback(NearCallback);
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  filter_ = std::make_unique<PairFilter>();
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                     config_.get());
  world_->setGravity(ToBt(gravity_));
  // Static objects get their bounds updated when they are moved, not every step.
  world_->setForceUpdateAllAabbs(false);
}

void WorldImpl::DestroyWorld() {
  world_.reset();
  solver_.reset();
  broadphase_.reset();
  filter_.reset();
  dispatcher_.reset();
}

// Every object leaves Bullet at once with its world: taken out one by one, each would wake
// its neighbours and be searched for in Bullet's body list. The pairs go first, in one pass,
// because the world's teardown would otherwise scan them all once per object.
void WorldImpl::ReleaseWorld() {
  struct DropPair : btOverlapCallback {
    bool processOverlap(btBroadphasePair&) override { return true; }
  } drop;
  broadphase_->getOverlappingPairCache()->processAllOverlappingPairs(&drop, dispatcher_.get());
  DestroyWorld();
  for (auto& b : bodies_) b->inWorld = false;
  for (auto& s : colliders_) {
    s->object.reset();
    s->childIndex = -1;
    s->needsPlacement = true;
  }
}

// A fresh Bullet world replays exactly; one that held other objects before does not (its
// proxy ids and caches carry history). What is left is built into the new one by Sync().
void WorldImpl::RebuildWorld() {
  CreateWorld();
  for (auto& b : bodies_) MarkRebuild(*b);
  MarkAll();
}

// ---- registration -------------------------------------------------------------------------

void WorldImpl::AddBody(RigidBody& rb) {
  if (rb.slot_) return;
  const Transform* t = &rb.transform();
  if (bodyByTransform_.count(t)) {
    LogErrorf("'{}' has more than one enabled RigidBody; only the first one is simulated",
              rb.gameObject().path());
    return;
  }
  auto slot = std::make_unique<BodySlot>();
  BodySlot& b = *slot;
  b.rb = &rb;
  b.serial = ++nextSerial_;
  b.empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, b.empty.get(), btVector3(0.1f, 0.1f, 0.1f));
  ci.m_friction = kFriction;
  ci.m_restitution = 0.0f;
  ci.m_linearSleepingThreshold = kSleepLinear;
  ci.m_angularSleepingThreshold = kSleepAngular;
  b.body = std::make_unique<btRigidBody>(ci);
  b.body->setUserPointer(&b.info);
  b.body->setLinearVelocity(ToBt(rb.pendingVelocity_));
  b.body->setAngularVelocity(ToBt(rb.pendingAngularVelocity_));
  b.info.kind = ObjectKind::Body;
  b.info.body = &b;
  b.mass = rb.mass;
  b.kinematic = rb.isKinematic;
  b.gravity = !rb.useGravity;  // differs, so the first sync applies it
  b.constraints = rb.constraints;
  b.body->setLinearFactor(LinearFactor(b.constraints));
  b.body->setAngularFactor(AngularFactor(b.constraints));
  rb.slot_ = &b;
  bodyByTransform_[t] = &b;
  b.index = bodies_.size();
  bodies_.push_back(std::move(slot));
  // Room for every body to be marked at once, so marking in a frame never grows the list.
  if (changedBodies_.capacity() < bodies_.capacity()) changedBodies_.reserve(bodies_.capacity());
  bodiesChanged_ = true;
  rb.transform().Watch();
  MarkBody(b);
  MarkSubtree(*t);  // only colliders at or below it can become its parts
}

void WorldImpl::RemoveBody(RigidBody& rb) {
  BodySlot* b = rb.slot_;
  if (!b) return;
  RemoveBodyFromWorld(*b);
  // Its colliders become static (or parts of another body) at the next sync.
  for (ColliderSlot* s : b->parts) {
    s->owner = nullptr;
    s->childIndex = -1;
    s->needsPlacement = true;
    MarkChanged(*s);
  }
  for (ColliderSlot* s : b->triggers) {
    Unplace(*s);  // its object names this body in its filter data
    s->owner = nullptr;
    MarkChanged(*s);
  }
  auto it = bodyByTransform_.find(&rb.transform());
  if (it != bodyByTransform_.end() && it->second == b) bodyByTransform_.erase(it);
  UnqueueBody(*b);
  rb.transform().Unwatch();
  rb.slot_ = nullptr;
  rb.pendingVelocity_ = rb.pendingAngularVelocity_ = glm::vec3(0.0f);
  const size_t index = b->index;
  if (index + 1 != bodies_.size()) {
    bodies_[index] = std::move(bodies_.back());
    bodies_[index]->index = index;
    bodiesInOrder_ = false;
  }
  bodies_.pop_back();  // frees *b
  bodiesChanged_ = true;
}

namespace {
// In the order they were enabled, as a full pass would go: Bullet then replays exactly. Each
// slot's `place` (its index in `list`) follows it.
template <class List, class Place>
void SortBySerial(List& list, Place place) {
  if (list.size() < 2) return;
  std::sort(list.begin(), list.end(), [](auto& x, auto& y) { return x->serial < y->serial; });
  for (size_t i = 0; i < list.size(); ++i) (*list[i]).*place = i;
}
}  // namespace

void WorldImpl::SortBodies() {
  if (bodiesInOrder_) return;
  SortBySerial(bodies_, &BodySlot::index);
  bodiesInOrder_ = true;
}

namespace {
// Links of a spare record's pose chain: deeper hierarchies than this grow it once.
constexpr size_t kSpareChainRoom = 16;
}  // namespace

bool WorldImpl::SetAwaited(Collider& c, bool awaited) {
  if (c.awaited_ == awaited) return false;
  c.awaited_ = awaited;
  if (awaited)
    ++awaited_;
  else
    --awaited_;
  return true;
}

void WorldImpl::AwaitCollider(Collider& c) {
  if (!SetAwaited(c, true)) return;
  if (spareColliders_.size() < awaited_) {
    auto slot = std::make_unique<ColliderSlot>();
    slot->chain.reserve(kSpareChainRoom);
    spareColliders_.push_back(std::move(slot));
  }
  ReserveColliderRoom();
}

void WorldImpl::ReserveColliderRoom() {
  // Every collider known, in or out: switching one on or off then moves a record without growth.
  const size_t known = colliders_.size() + awaited_;
  if (colliders_.capacity() < known) colliders_.reserve(std::max(known, 2 * colliders_.capacity()));
  if (spareColliders_.capacity() < known)
    spareColliders_.reserve(std::max(known, 2 * spareColliders_.capacity()));
}

void WorldImpl::ForgetCollider(Collider& c) {
  if (SetAwaited(c, false) && spareColliders_.size() > awaited_) spareColliders_.pop_back();
}

void WorldImpl::AddCollider(Collider& c) {
  if (c.slot_) return;
  std::unique_ptr<ColliderSlot> slot;
  if (SetAwaited(c, false) && !spareColliders_.empty()) {
    slot = std::move(spareColliders_.back());
    spareColliders_.pop_back();
  } else {
    slot = std::make_unique<ColliderSlot>();
  }
  slot->collider = &c;
  slot->serial = ++nextSerial_;
  if (dynamic_cast<BoxCollider*>(&c))
    slot->kind = ShapeKind::Box;
  else if (dynamic_cast<SphereCollider*>(&c))
    slot->kind = ShapeKind::Sphere;
  else if (dynamic_cast<CapsuleCollider*>(&c))
    slot->kind = ShapeKind::Capsule;
  else if (dynamic_cast<MeshCollider*>(&c))
    slot->kind = ShapeKind::Mesh;
  else
    return;  // a collider class this world does not know has no shape
  c.slot_ = slot.get();
  slot->index = colliders_.size();
  colliders_.push_back(std::move(slot));
  ReserveColliderRoom();
  c.transform().Watch();
  MarkChanged(*c.slot_);
}

void WorldImpl::CountContact(const Contact& ct, bool added) {
  for (Collider* c : {ct.a, ct.b}) {
    if (!c->slot_) continue;
    if (added)
      ++c->slot_->contacts;
    else
      --c->slot_->contacts;
  }
}

void WorldImpl::EraseColliderSlot(size_t index, bool keep) {
  std::unique_ptr<ColliderSlot> gone = std::move(colliders_[index]);
  if (index + 1 != colliders_.size()) {
    colliders_[index] = std::move(colliders_.back());
    colliders_[index]->index = index;
  }
  colliders_.pop_back();
  if (!keep) return;
  // Reset for its next collider; the pose chain keeps its room.
  Chain chain = std::move(gone->chain);
  chain.clear();
  *gone = ColliderSlot();
  gone->chain = std::move(chain);
  spareColliders_.push_back(std::move(gone));
}

namespace {
// The lists of collider and body slots marked for the next sync: each slot knows its place
// in its list, so it leaves in constant time.
template <class Slot>
void EnqueueMarked(std::vector<Slot*>& queue, Slot& s) {
  if (s.queued) return;
  s.queued = true;
  s.queueIndex = queue.size();
  queue.push_back(&s);
}

template <class Slot>
void DequeueMarked(std::vector<Slot*>& queue, Slot& s) {
  if (!s.queued) return;
  Slot* last = queue.back();
  queue[s.queueIndex] = last;
  last->queueIndex = s.queueIndex;
  queue.pop_back();
  s.queued = false;
}

}  // namespace

void WorldImpl::MarkChanged(ColliderSlot& s) { EnqueueMarked(changed_, s); }
void WorldImpl::Unqueue(ColliderSlot& s) { DequeueMarked(changed_, s); }
void WorldImpl::MarkBody(BodySlot& b) { EnqueueMarked(changedBodies_, b); }
void WorldImpl::UnqueueBody(BodySlot& b) { DequeueMarked(changedBodies_, b); }

void WorldImpl::MarkRebuild(BodySlot& b) {
  b.dirty = true;
  MarkBody(b);
}

void WorldImpl::MarkAll() {
  for (auto& s : colliders_) MarkChanged(*s);
}

void WorldImpl::TransformChanged(const Transform& t) {
  for (auto& c : t.gameObject().components()) {
    if (auto* col = dynamic_cast<Collider*>(c.get())) {
      if (col->slot_) MarkChanged(*col->slot_);
    } else if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->slot_) {
      MarkBody(*rb->slot_);
    }
  }
}

void WorldImpl::MarkSubtree(const Transform& t) {
  TransformChanged(t);
  for (const Transform* child : t.children()) MarkSubtree(*child);
}

void WorldImpl::SetFollowsMeshFilter(ColliderSlot& s, bool follows) {
  if (follows == s.followsMeshFilter) return;
  s.followsMeshFilter = follows;
  if (follows) {
    s.followerIndex = meshFollowers_.size();
    meshFollowers_.push_back(&s);
    return;
  }
  ColliderSlot* last = meshFollowers_.back();
  meshFollowers_[s.followerIndex] = last;
  last->followerIndex = s.followerIndex;
  meshFollowers_.pop_back();
}

void WorldImpl::RemoveCollider(Collider& c, bool notify) {
  ColliderSlot* s = c.slot_;
  if (!s) return;
  SceneObject* bodyObject = s->owner ? &s->owner->rb->gameObject() : nullptr;
  const uint64_t serial = s->serial;
  const bool inContacts = s->contacts > 0;
  Unplace(*s);
  DetachFromOwner(*s);
  Unqueue(*s);
  SetFollowsMeshFilter(*s, false);
  c.transform().Unwatch();
  c.slot_ = nullptr;
  // Switched off in play, it may come back: its record waits for it.
  EraseColliderSlot(s->index, notify && SetAwaited(c, true));

  // Its contacts end now; exit goes out after the collider has left the world.
  if (!inContacts) return;
  // An exit handler may remove more colliders: each call uses the part of the scratch past
  // what its callers hold, by index, as the list may grow under it.
  const size_t first = endedScratch_.size();
  for (auto it = contacts_.begin(); it != contacts_.end();) {
    if (it->first.lo == serial || it->first.hi == serial) {
      endedScratch_.emplace_back(*it);
      CountContact(it->second, false);
      it = contacts_.erase(it);
    } else {
      ++it;
    }
  }
  for (size_t i = first; i < endedScratch_.size() && notify; ++i) {
    const auto [key, ct] = endedScratch_[i];
    if (!ct.entered) continue;
    Collider* other = ct.a == &c ? ct.b : ct.a;
    Send(TriggerEvent::Exit, key, c, *other, bodyObject, BodyObjectOf(other), nullptr);
  }
  endedScratch_.resize(first);
}

void WorldImpl::SceneUnloading(Scene& scene) {
  auto dying = [&](const Component* c) { return c->gameObject().scene() == &scene; };
  std::vector<std::pair<ContactKey, Contact>> ended;
  for (auto it = contacts_.begin(); it != contacts_.end();) {
    if (dying(it->second.a) || dying(it->second.b)) {
      ended.emplace_back(*it);
      CountContact(it->second, false);
      it = contacts_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [key, ct] : ended) {
    if (!ct.entered || (dying(ct.a) && dying(ct.b))) continue;
    Send(TriggerEvent::Exit, key, *ct.a, *ct.b, BodyObjectOf(ct.a), BodyObjectOf(ct.b), &scene);
  }
  // Dropped without notices: the scene's objects are about to be destroyed.
  ReleaseWorld();
  for (size_t i = 0; i < colliders_.size();) {
    ColliderSlot* s = colliders_[i].get();
    if (!dying(s->collider)) {
      ++i;
      continue;
    }
    Unplace(*s);  // also takes apart the compound of a body that holds it
    DetachFromOwner(*s);
    Unqueue(*s);
    SetFollowsMeshFilter(*s, false);
    s->collider->transform().Unwatch();
    s->collider->slot_ = nullptr;
    EraseColliderSlot(i);  // brings the last one here
  }
  for (size_t i = 0; i < bodies_.size();) {
    if (!dying(bodies_[i]->rb)) {
      ++i;
      continue;
    }
    RemoveBody(*bodies_[i]->rb);
  }
  RebuildWorld();
}

// ---- scene to world -----------------------------------------------------------------------

BodySlot* WorldImpl::FindOwner(const Transform& t) const {
  for (const Transform* p = &t; p; p = p->parent()) {
    auto it = bodyByTransform_.find(p);
    if (it != bodyByTransform_.end()) return it->second;
  }
  return nullptr;
}

void WorldImpl::Sync() {
  if (matrixChanged_) {
    for (auto& s : colliders_) Unplace(*s);
    for (auto& b : bodies_) MarkRebuild(*b);
    matrixChanged_ = false;
    MarkAll();
  }
  for (ColliderSlot* s : meshFollowers_)
    if (static_cast<const MeshCollider&>(*s->collider).DefaultMesh() != s->params.meshName) MarkChanged(*s);
  // A body turning kinematic or dynamic changes what a mesh on it may be.
  for (BodySlot* b : changedBodies_)
    if (b->rb->isKinematic != b->kinematic)
      for (ColliderSlot* p : b->parts) MarkChanged(*p);
  SortBySerial(changed_, &ColliderSlot::queueIndex);
  for (size_t i = 0; i < changed_.size(); ++i) {  // a sync may mark more; they go too
    ColliderSlot& s = *changed_[i];
    s.queued = false;
    SyncCollider(s);
  }
  changed_.clear();
  bodiesChanged_ = false;
  SortBySerial(changedBodies_, &BodySlot::queueIndex);
  for (size_t i = 0; i < changedBodies_.size(); ++i) {
    BodySlot& b = *changedBodies_[i];
    b.queued = false;
    SyncBody(b);
  }
  changedBodies_.clear();
}

// Fills every member, so a kept `p` is reused without allocating.
void WorldImpl::CurrentParams(const ColliderSlot& s, ShapeParams& p) const {
  const Collider& c = *s.collider;
  p.kind = s.kind;
  p.center = c.center;
  p.scale = s.scale;
  p.size = glm::vec3(0.0f);
  p.radius = p.height = 0.0f;
  p.direction = 1;
  p.convex = false;
  p.meshName.clear();
  p.meshVersion = 0;
  switch (s.kind) {
    case ShapeKind::Box:
      p.size = static_cast<const BoxCollider&>(c).size;
      break;
    case ShapeKind::Sphere:
      p.radius = static_cast<const SphereCollider&>(c).radius;
      break;
    case ShapeKind::Capsule: {
      auto& cc = static_cast<const CapsuleCollider&>(c);
      p.radius = cc.radius;
      p.height = cc.height;
      p.direction = cc.direction;
      break;
    }
    case ShapeKind::Mesh: {
      auto& m = static_cast<const MeshCollider&>(c);
      // A dynamic body cannot carry a concave mesh; it gets the hull.
      bool onDynamicBody = s.owner && !s.owner->rb->isKinematic && !c.isTrigger;
      p.convex = m.convex || onDynamicBody;
      if (m.mesh->empty() && m.indices->empty())
        p.meshName = m.DefaultMesh();
      else
        p.meshName = m.mesh.get();
      p.meshVersion = c.fieldVersion();
      break;
    }
  }
}

void WorldImpl::SyncCollider(ColliderSlot& s) {
  Collider& c = *s.collider;
  const Transform& t = c.transform();
  bool poseChanged = false;
  if (bodiesChanged_ || !s.built || !ChainMatches(t, s.chain)) {
    BodySlot* owner = FindOwner(t);
    if (owner != s.owner) {
      Unplace(s);
      DetachFromOwner(s);
      s.owner = owner;
    }
    ReadChain(t, scratch_);
    if (s.isPart() && !s.needsPlacement) {
      // Only what lies between the collider and its body moves it within the body.
      const Transform* ownerT = &s.owner->rb->transform();
      size_t k = 0;
      while (k < scratch_.size() && scratch_[k].transform != ownerT) ++k;
      bool same =
          k == s.ownerLink && k <= s.chain.size() &&
          std::equal(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(k), s.chain.begin()) &&
          ownerT->lossyScale() == s.ownerScale;
      if (!same) MarkRebuild(*s.owner);
    } else {
      poseChanged = true;
    }
    s.chain.assign(scratch_.begin(), scratch_.end());  // not a swap: each buffer keeps its room
    s.scale = t.lossyScale();
  }
  ShapeParams& p = params_;
  CurrentParams(s, p);
  if (!s.built || !(p == s.params)) {
    Unplace(s);
    BuildShape(s, p);
  }
  if (s.kind == ShapeKind::Mesh) {
    auto& m = static_cast<const MeshCollider&>(c);
    SetFollowsMeshFilter(s, m.mesh->empty() && m.indices->empty());
  }
  const bool trigger = c.isTrigger;
  const int layer = c.gameObject().layer();
  if (trigger != s.trigger || layer != s.layer) {
    Unplace(s);
    s.trigger = trigger;
    s.layer = layer;
  }
  if (s.needsPlacement)
    Place(s);
  else if (poseChanged && s.object)
    MoveOwnObject(s);
  // A pose left stale would not tell the watcher of its next change.
  (void)t.position();
}

void WorldImpl::Unplace(ColliderSlot& s) {
  s.needsPlacement = true;
  if (s.object) {
    if (!s.trigger) WakeAround(*s.object);
    world_->removeCollisionObject(s.object.get());
    s.object.reset();
  }
  if (s.owner && std::find(s.owner->parts.begin(), s.owner->parts.end(), &s) != s.owner->parts.end()) {
    // The compound points at this collider's shape: take it apart before the shape can go.
    BodySlot& b = *s.owner;
    RemoveBodyFromWorld(b);
    b.body->setCollisionShape(b.empty.get());
    b.compound.reset();
    for (ColliderSlot* part : b.parts) part->childIndex = -1;
    MarkRebuild(b);
  }
}

void WorldImpl::DetachFromOwner(ColliderSlot& s) {
  if (!s.owner) return;
  EraseValue(s.owner->parts, &s);
  EraseValue(s.owner->triggers, &s);
}

void WorldImpl::FillInfo(ColliderSlot& s) {
  s.info = ObjectInfo{};
  s.info.kind = s.trigger ? ObjectKind::Trigger : ObjectKind::Static;
  s.info.body = s.trigger ? s.owner : nullptr;
  s.info.collider = &s;
  s.info.layerBits = 1u << s.layer;
  s.info.collidesWith = matrix_[s.layer];
}

void WorldImpl::Place(ColliderSlot& s) {
  s.needsPlacement = false;
  DetachFromOwner(s);
  if (s.owner) {
    auto& list = s.trigger ? s.owner->triggers : s.owner->parts;
    list.push_back(&s);
    if (!s.trigger) {
      MarkRebuild(*s.owner);  // the rebuild adds it to the compound
      return;
    }
  }
  if (!s.shape) return;
  const Transform& t = s.collider->transform();
  s.shapeRot = t.rotation();
  s.shapePos = t.position() + s.shapeRot * (s.scale * s.params.center);
  s.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *s.object;
  o.setCollisionShape(s.shape.get());
  o.setWorldTransform(btTransform(ToBt(s.shapeRot), ToBt(s.shapePos)));
  o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                      (s.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  o.setFriction(kFriction);
  FillInfo(s);
  o.setUserPointer(&s.info);
  world_->addCollisionObject(&o);
  o.setActivationState(ISLAND_SLEEPING);  // never simulated itself
  if (!s.trigger) WakeAround(o);
}

void WorldImpl::MoveOwnObject(ColliderSlot& s) {
  const Transform& t = s.collider->transform();
  glm::quat rot = t.rotation();
  glm::vec3 pos = t.position() + rot * (s.scale * s.params.center);
  if (pos == s.shapePos && rot == s.shapeRot) return;
  btCollisionObject& o = *s.object;
  if (!s.trigger) WakeAround(o);  // what rested on it at the old place
  s.shapePos = pos;
  s.shapeRot = rot;
  o.setWorldTransform(btTransform(ToBt(rot), ToBt(pos)));
  world_->updateSingleAabb(&o);
  if (!s.trigger) WakeAround(o);
}

void WorldImpl::WakeAround(btCollisionObject& o) {
  if (!o.getBroadphaseHandle()) return;
  struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
      auto* obj = const_cast<btCollisionObject*>(ObjectOf(proxy));
      if (auto* rb = btRigidBody::upcast(obj); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
      return true;
    }
  } waker;
  btVector3 mn, mx;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), mn, mx);
  const btVector3 slack(0.05f, 0.05f, 0.05f);
  broadphase_->aabbTest(mn - slack, mx + slack, waker);
}

void WorldImpl::RemoveBodyFromWorld(BodySlot& b) {
  if (!b.inWorld) return;
  WakeAround(*b.body);
  world_->removeRigidBody(b.body.get());
  b.inWorld = false;
  b.dirty = true;
}

void WorldImpl::ApplyGravity(BodySlot& b) {
  btRigidBody& body = *b.body;
  if (b.gravity) {
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(ToBt(gravity_));
  } else {
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
  if (b.inWorld && !b.kinematic) body.activate(true);
}

void WorldImpl::ApplyBodySettings(BodySlot& b) {
  const RigidBody& rb = *b.rb;
  const bool sameMass = rb.mass == b.mass || (std::isnan(rb.mass) && std::isnan(b.mass));
  if (rb.isKinematic != b.kinematic || !sameMass) b.dirty = true;
  if (rb.useGravity != b.gravity) {
    b.gravity = rb.useGravity;
    ApplyGravity(b);
  }
  if (rb.constraints != b.constraints) {
    b.constraints = rb.constraints;
    b.body->setLinearFactor(LinearFactor(b.constraints));
    b.body->setAngularFactor(AngularFactor(b.constraints));
    // Frozen axes stop at once rather than drifting at their old speed.
    b.body->setLinearVelocity(b.body->getLinearVelocity() * LinearFactor(b.constraints));
    b.body->setAngularVelocity(b.body->getAngularVelocity() * AngularFactor(b.constraints));
    if (b.inWorld && !b.kinematic) b.body->activate(true);
  }
}

btTransform WorldImpl::BulletPose(const BodySlot& b) const {
  return btTransform(ToBt(b.rot), ToBt(b.pos + b.rot * b.com));
}

void WorldImpl::SyncBody(BodySlot& b) {
  ApplyBodySettings(b);
  if (b.dirty) {
    RebuildBody(b);
    return;
  }
  const Transform& t = b.rb->transform();
  if (ChainMatches(t, b.chain)) {
    (void)t.position();  // a pose left stale would not tell the watcher of its next change
    return;
  }
  ReadChain(t, b.chain);
  glm::vec3 p = t.position();
  glm::quat r = t.rotation();
  if (p == b.pos && r == b.rot) return;
  // Moved by code.
  b.pos = p;
  b.rot = r;
  if (b.kinematic) {
    b.body->setWorldTransform(BulletPose(b));  // swept in the next step: pushes what is in the way
  } else {
    b.body->setCenterOfMassTransform(BulletPose(b));
    b.body->activate(true);
  }
  if (b.inWorld) world_->updateSingleAabb(b.body.get());
}

void WorldImpl::RebuildBody(BodySlot& b) {
  const bool wasInWorld = b.inWorld;
  const bool wasKinematic = b.kinematic;
  if (b.inWorld) {
    world_->removeRigidBody(b.body.get());
    b.inWorld = false;
  }
  RigidBody& rb = *b.rb;
  const Transform& t = rb.transform();
  ReadChain(t, b.chain);
  b.pos = t.position();
  b.rot = t.rotation();
  b.kinematic = rb.isKinematic;
  b.mass = rb.mass;
  const glm::quat invRot = glm::inverse(b.rot);
  const glm::vec3 bodyScale = t.lossyScale();

  std::sort(b.parts.begin(), b.parts.end(), [](auto* x, auto* y) { return x->serial < y->serial; });
  b.body->setCollisionShape(b.empty.get());
  b.compound.reset();
  struct PartPose {
    ColliderSlot* s;
    glm::vec3 pos;
    glm::quat rot;
  };
  std::vector<PartPose> poses;
  float totalVolume = 0.0f;
  glm::vec3 weighted(0.0f);
  b.info = ObjectInfo{};
  b.info.kind = ObjectKind::Body;
  b.info.body = &b;
  b.info.dynamic = !b.kinematic;
  for (ColliderSlot* s : b.parts) {
    s->childIndex = -1;
    const Transform& ct = s->collider->transform();
    ReadChain(ct, s->chain);
    size_t k = 0;
    while (k < s->chain.size() && s->chain[k].transform != &t) ++k;
    s->ownerLink = k;
    s->ownerScale = bodyScale;
    if (!s->shape) continue;
    glm::quat cr = ct.rotation();
    glm::vec3 wp = ct.position() + cr * (s->scale * s->params.center);
    poses.push_back({s, invRot * (wp - b.pos), glm::normalize(invRot * cr)});
    totalVolume += s->volume;
    weighted += s->volume * poses.back().pos;
    b.info.layerBits |= 1u << s->layer;
    b.info.collidesWith |= matrix_[s->layer];
  }
  b.com = !b.kinematic && totalVolume > 0.0f ? weighted / totalVolume : glm::vec3(0.0f);
  if (!poses.empty()) {
    // A bounds tree pays off for many parts; over one it is only a few more blocks to free.
    b.compound = std::make_unique<btCompoundShape>(poses.size() > 1, static_cast<int>(poses.size()));
    for (auto& pp : poses) {
      pp.s->childIndex = b.compound->getNumChildShapes();
      b.compound->addChildShape(btTransform(ToBt(pp.rot), ToBt(pp.pos - b.com)), pp.s->shape.get());
    }
    b.body->setCollisionShape(b.compound.get());
  }

  if (b.kinematic) {
    b.body->setMassProps(0.0f, btVector3(0, 0, 0));
    b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    float m = rb.mass;
    if (!(m > 0.0f) || !std::isfinite(m)) {
      LogErrorf("RigidBody on '{}': field mass is {}, but it must be above 0; 1 is used",
                rb.gameObject().path(), m);
      m = 1.0f;
    }
    btVector3 inertia(0, 0, 0);
    if (poses.size() == 1 && poses[0].rot == glm::quat(1, 0, 0, 0) && poses[0].pos == b.com)
      poses[0].s->shape->calculateLocalInertia(m, inertia);
    else if (!poses.empty())
      b.compound->calculateLocalInertia(m, inertia);
    else
      inertia = btVector3(0.1f, 0.1f, 0.1f) * m;
    b.body->setCollisionFlags(b.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    b.body->setMassProps(m, inertia);
  }
  b.body->updateInertiaTensor();
  b.body->setLinearFactor(LinearFactor(b.constraints));
  b.body->setAngularFactor(AngularFactor(b.constraints));
  b.body->setDamping(0.0f, 0.0f);  // drag is applied after the step, see WriteBack
  if (wasInWorld && b.kinematic && wasKinematic)
    b.body->setWorldTransform(BulletPose(b));  // keep sweeping from where it was
  else
    b.body->setCenterOfMassTransform(BulletPose(b));
  world_->addRigidBody(b.body.get());
  b.inWorld = true;
  b.dirty = false;
  if (b.kinematic) {
    b.body->forceActivationState(DISABLE_DEACTIVATION);
  } else if (b.body->getActivationState() == DISABLE_DEACTIVATION || wasKinematic) {
    b.body->forceActivationState(ACTIVE_TAG);
    b.body->activate(true);
  }
  ApplyGravity(b);
}

}  // namespace hl::physics_detail
