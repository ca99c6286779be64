// The physics step: input, simulation, write-back, trigger notices.
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/math/math.h"
#include "platform/physics/world_impl.h"

#include <algorithm>
#include <cmath>

namespace hl::physics_detail {

namespace {

// Multiplies component by component: a factor of (1, 0, 1) removes the y part and keeps the
// others.
btVector3 Mul(const btVector3& a, const btVector3& b) {
  return btVector3(a.x() * b.x(), a.y() * b.y(), a.z() * b.z());
}

// Gives null for a proxy without a collision object or without an ObjectInfo, so callers must
// check.
const ObjectInfo* InfoOfPairProxy(const btBroadphaseProxy* p) {
  auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
  return o ? static_cast<const ObjectInfo*>(o->getUserPointer()) : nullptr;
}

const char* HookName(TriggerEvent e) {
  switch (e) {
    case TriggerEvent::Enter:
      return "OnTriggerEnter";
    case TriggerEvent::Stay:
      return "OnTriggerStay";
    case TriggerEvent::Exit:
      return "OnTriggerExit";
  }
  return "OnTrigger";
}

}  // namespace

// Gives null when the collider has no slot or its slot has no body.
SceneObject* WorldImpl::BodyObjectOf(const Collider* c) {
  return c->slot_ && c->slot_->owner ? &c->slot_->owner->rb->gameObject() : nullptr;
}

// Runs one whole step in a fixed order: queued input, simulation, write-back to the transforms,
// then triggers at the new poses. A zero, negative or NaN dt returns before anything is touched,
// so queued input waits for the next real step.
void WorldImpl::Step(float dt) {
  if (!(dt > 0.0f)) return;
  Sync();
  SortBodies();
  for (auto& b : bodies_) ApplyInput(*b, dt);
  // One step of exactly dt: no sub-steps, no interpolation.
  world_->stepSimulation(dt, 0, dt);
  for (auto& b : bodies_) {
    WriteBack(*b, dt);
    // Input is cleared only after WriteBack, which still reads the move flags of kinematic bodies.
    b->ClearInput();
  }
  Sync();  // triggers and parts follow the bodies that moved
  // The bodies have moved since the simulation looked for pairs. Bounds and pairs are refreshed in
  // this order, because UpdateTriggers reads the pair cache.
  world_->updateAabbs();
  world_->computeOverlappingPairs();
  UpdateTriggers();
}

// Turns the queued moves and forces into a pose and velocities for Bullet, then records the state
// that WriteBack needs to undo drift on frozen axes.
void WorldImpl::ApplyInput(BodySlot& b, float dt) {
  if (!b.inWorld) return;
  btRigidBody& body = *b.body;
  // A kinematic body takes its requested pose directly and ignores queued forces. It leaves before
  // the snapshot below, which WriteBack does not read for it.
  if (b.kinematic) {
    if (b.hasMovePosition) b.pos = b.movePosition;
    if (b.hasMoveRotation) b.rot = glm::normalize(b.moveRotation);
    if (b.hasMovePosition || b.hasMoveRotation) {
      body.setWorldTransform(BulletPose(b));
      world_->updateSingleAabb(&body);
    }
    return;
  }
  if (b.hasMovePosition || b.hasMoveRotation) {
    if (b.hasMovePosition) b.pos = b.movePosition;
    if (b.hasMoveRotation) b.rot = glm::normalize(b.moveRotation);
    // Besides moving the body, this call refreshes its world inertia tensor, which the angular
    // terms below use, so the move has to come first.
    body.setCenterOfMassTransform(BulletPose(b));
    body.activate(true);
    world_->updateSingleAabb(&body);
  }
  // Every force mode ends as a change of velocity at the start of the step; Bullet integrates
  // gravity the same way, so continuous forces match their integral over the step.
  const btVector3 lf = body.getLinearFactor();
  const btVector3 af = body.getAngularFactor();
  const btScalar invMass = body.getInvMass();
  const btMatrix3x3& invI = body.getInvInertiaTensorWorld();
  // With a mass of 2 and a dt of 0.02, a force of 100 gives 100 * 0.5 * 0.02 = 1 unit of speed. So
  // do an impulse of 2, an acceleration of 50 and a velocity change of 1.
  btVector3 dv = ToBt(b.velocityChange) + ToBt(b.acceleration) * dt + ToBt(b.impulse) * invMass +
                 ToBt(b.force) * (invMass * dt);
  btVector3 dw = ToBt(b.angularVelocityChange) + ToBt(b.angularAcceleration) * dt +
                 invI * ToBt(b.angularImpulse) + invI * (ToBt(b.torque) * dt);
  // Judged before the factors are applied, so a push along a blocked axis still wakes the body,
  // while a step without input lets a sleeping one sleep on.
  bool pushed = !dv.fuzzyZero() || !dw.fuzzyZero();
  // The factors act on the whole velocity and not just the change, so speed already present on a
  // blocked axis is removed too.
  body.setLinearVelocity(Mul(body.getLinearVelocity() + dv, lf));
  body.setAngularVelocity(Mul(body.getAngularVelocity() + dw, af));
  if (pushed) body.activate(true);
  // Taken after any wake-up above, so WriteBack can tell a body that fell asleep during the step
  // from one that slept through it. The poses are taken after any requested move, so a frozen axis
  // is held at the place it was moved to.
  b.activeBeforeStep = body.isActive();
  b.preOrigin = body.getWorldTransform().getOrigin();
  b.preBasis = body.getWorldTransform().getBasis();
  b.prePos = b.pos;
  b.preRot = b.rot;
}

// Copies the simulated pose to the Transform after enforcing frozen axes and applying drag. Bodies
// that did not move are left alone, so their transforms are not rewritten.
void WorldImpl::WriteBack(BodySlot& b, float dt) {
  if (!b.inWorld) return;
  RigidBody& rb = *b.rb;
  Transform& t = rb.transform();
  btRigidBody& body = *b.body;
  if (b.kinematic) {
    if (!b.hasMovePosition && !b.hasMoveRotation) return;
    t.SetPositionAndRotation(b.pos, b.rot);
  } else {
    // A body that fell asleep in this step still moved in it.
    if (!body.isActive() && !b.activeBeforeStep) return;
    using RC = RigidbodyConstraints;
    const RC c = b.constraints;
    const bool freeze[3] = {HasAll(c, RC::FreezePositionX), HasAll(c, RC::FreezePositionY),
                            HasAll(c, RC::FreezePositionZ)};
    const bool rotationFrozen = HasAll(c, RC::FreezeRotation);
    btTransform wt = body.getWorldTransform();
    btVector3 origin = wt.getOrigin();
    btVector3 v = body.getLinearVelocity();
    btVector3 w = body.getAngularVelocity();
    // Contact position correction can still nudge a frozen axis: put it back exactly.
    for (int i = 0; i < 3; ++i)
      if (freeze[i]) {
        // This is the centre of mass, which is what Bullet's transform holds; the object's own
        // position is handled further down.
        origin[i] = b.preOrigin[i];
        v[i] = 0;
      }
    if (rotationFrozen) {
      wt.setBasis(b.preBasis);
      w.setZero();
    }
    wt.setOrigin(origin);
    body.setWorldTransform(wt);
    // Bullet keeps a second pose for interpolation; without this it would still hold the
    // uncorrected one.
    body.setInterpolationWorldTransform(wt);
    // Drag of 5 at a dt of 0.02 keeps 1 / 1.1, about 0.91 of the speed. Unlike 1 - drag * dt, this
    // form cannot turn negative and reverse the motion, however large the drag. Negative drag
    // counts as 0, and so does NaN, because std::max then returns its first argument.
    const float linearKeep = 1.0f / (1.0f + std::max(0.0f, rb.drag) * dt);
    const float angularKeep = 1.0f / (1.0f + std::max(0.0f, rb.angularDrag) * dt);
    body.setLinearVelocity(v * (std::isfinite(linearKeep) ? linearKeep : 0.0f));
    body.setAngularVelocity(w * (std::isfinite(angularKeep) ? angularKeep : 0.0f));

    // A frozen rotation reuses the stored quaternion, which avoids rounding from a trip through
    // the matrix.
    glm::quat r = rotationFrozen ? b.preRot : glm::normalize(ToGlm(wt.getRotation()));
    // Goes from the centre of mass back to the object's origin. With com (0, 0.5, 0) and a centre
    // at y = 2, an upright body has its origin at 1.5, and one turned over about x at 2.5.
    glm::vec3 p = ToGlm(origin) - r * b.com;
    for (int i = 0; i < 3; ++i)
      if (freeze[i]) p[i] = b.prePos[i];
    // Normalizing a quaternion that contains NaN spreads it to all four components, so testing w
    // is enough. b.pos and b.rot still hold the pose from before the simulation, and the body is
    // put back there with its Transform untouched.
    if (!IsFinite(p) || !std::isfinite(r.w)) {
      LogErrorf("RigidBody on '{}' left the valid range of the simulation and was stopped",
                rb.gameObject().path());
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      body.setCenterOfMassTransform(BulletPose(b));
      return;
    }
    t.SetPositionAndRotation(p, r);
  }
  // Read back from the Transform instead of copied from `p` and `r`, so the slot holds exactly
  // what the Transform reports.
  b.pos = t.position();
  b.rot = t.rotation();
  ReadChain(t, b.chain);
}

// ---- triggers -----------------------------------------------------------------------------

btTransform WorldImpl::ShapeWorldTransform(const ColliderSlot& s) const {
  // The slot's own collision object comes first, then the body's pose combined with the part's
  // place in the compound, and last the pose stored in the slot.
  if (s.object) return s.object->getWorldTransform();
  if (s.owner && s.owner->compound && s.childIndex >= 0)
    return s.owner->body->getWorldTransform() * s.owner->compound->getChildTransform(s.childIndex);
  return btTransform(ToBt(s.shapeRot), ToBt(s.shapePos));
}

// Asks Bullet for the contact points of just these two shapes. It checks neither layers nor
// ownership, which the caller does beforehand.
bool WorldImpl::Overlaps(const ColliderSlot& a, const ColliderSlot& b) {
  struct Result : btCollisionWorld::ContactResultCallback {
    bool hit = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      // Bullet can also report points that are close but still apart, with a positive distance.
      // Exact touching counts as overlap.
      if (cp.getDistance() <= 0) hit = true;
      return 0;
    }
  } result;
  // Parts of a compound are tested one by one, on stand-in objects at their world pose.
  btCollisionObject standInA, standInB;
  auto objectFor = [&](const ColliderSlot& s, btCollisionObject& standIn) -> btCollisionObject* {
    if (s.object) return s.object.get();
    standIn.setCollisionShape(s.shape.get());
    standIn.setWorldTransform(ShapeWorldTransform(s));
    return &standIn;
  };
  world_->contactPairTest(objectFor(a, standInA), objectFor(b, standInB), result);
  return result.hit;
}

// Works in three passes: gather the overlaps of this step, compare them with contacts_ to queue
// events, then deliver the events. Delivery comes last, so handlers cannot disturb the gathering
// or the comparison.
void WorldImpl::UpdateTriggers() {
  using Found = FoundPair;
  std::vector<Found>& found = found_;
  found.clear();
  auto& side = side_;
  auto collidersOf = [](const ObjectInfo& info, std::vector<ColliderSlot*>& out) {
    out.clear();
    if (info.kind == ObjectKind::Body) {
      for (ColliderSlot* p : info.body->parts)
        if (p->shape && p->childIndex >= 0) out.push_back(p);
    } else if (info.collider) {
      out.push_back(info.collider);
    }
  };
  btBroadphasePairArray& pairs = world_->getPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    const ObjectInfo* i0 = InfoOfPairProxy(pairs[i].m_pProxy0);
    const ObjectInfo* i1 = InfoOfPairProxy(pairs[i].m_pProxy1);
    if (!i0 || !i1) continue;
    // Pairs without a trigger object are ordinary collisions, which the simulation has already
    // dealt with.
    if (i0->kind != ObjectKind::Trigger && i1->kind != ObjectKind::Trigger) continue;
    collidersOf(*i0, side[0]);
    collidersOf(*i1, side[1]);
    for (ColliderSlot* a : side[0])
      for (ColliderSlot* b : side[1]) {
        // A pair needs at least one trigger and at least one body, and parts of the same body do
        // not notify each other. The costly shape test comes last.
        if (!a->trigger && !b->trigger) continue;
        if (!a->owner && !b->owner) continue;
        if (a->owner && a->owner == b->owner) continue;
        if (!LayersCollide(a->layer, b->layer)) continue;
        if (!Overlaps(*a, *b)) continue;
        if (a->serial > b->serial) std::swap(a, b);
        found.push_back({{a->serial, b->serial}, a->collider, b->collider});
      }
  }
  // Sorting brings equal keys together for std::unique, and the merge below relies on key order.
  std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.key < y.key; });
  found.erase(
      std::unique(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.key == y.key; }),
      found.end());

  // Merge with the previous step's contacts: gone ones exit (first), new ones enter, the rest stay.
  std::vector<std::pair<ContactKey, TriggerEvent>>& events = events_;
  events.clear();
  {
    auto f = found.begin();
    // With contacts (1,4) and (2,7) from before and (2,7) and (3,5) found now, (1,4) exits, (2,7)
    // stays and (3,5) enters. A gone contact is only marked here; its entry is erased when the
    // exit is delivered.
    for (auto& [key, ct] : contacts_) {
      while (f != found.end() && f->key < key) ++f;
      if (f == found.end() || !(f->key == key)) {
        ct.exiting = true;
        events.emplace_back(key, TriggerEvent::Exit);
      }
    }
  }
  for (const Found& f : found) {
    // An existing entry is left as it is. CountContact runs once when a contact is added and once
    // when its exit is handled below, which keeps the count balanced.
    auto [it, added] = contacts_.try_emplace(f.key, Contact{f.a, f.b, false, false});
    if (added) CountContact(it->second, true);
    // A contact whose enter has not gone out yet is queued as an enter again, not as a stay.
    events.emplace_back(f.key, added || !it->second.entered ? TriggerEvent::Enter : TriggerEvent::Stay);
  }

  // Handlers may enable, disable or destroy anything: every event is checked against the
  // contact table again just before it goes out.
  for (auto& [key, kind] : events) {
    auto it = contacts_.find(key);
    if (it == contacts_.end()) continue;
    if (kind == TriggerEvent::Exit) {
      if (!it->second.exiting) continue;
      // Copied because the entry is erased before Send runs; handlers then already see the contact
      // as ended.
      Contact ct = it->second;
      CountContact(ct, false);
      contacts_.erase(it);
      // An exit goes out only if the matching enter did.
      if (ct.entered)
        Send(TriggerEvent::Exit, key, *ct.a, *ct.b, BodyObjectOf(ct.a), BodyObjectOf(ct.b), nullptr);
    } else {
      if (it->second.exiting) continue;
      TriggerEvent e = it->second.entered ? TriggerEvent::Stay : TriggerEvent::Enter;
      // Set before Send, so if a handler ends the contact during its own enter, the entry already
      // says that an enter went out.
      it->second.entered = true;
      Collider* a = it->second.a;
      Collider* b = it->second.b;
      Send(e, key, *a, *b, BodyObjectOf(a), BodyObjectOf(b), nullptr);
    }
  }
}

// Tells both sides about an event, each receiving the other's collider. If a collider on a Foot
// object under a Player body meets a Door without a body, Foot and Player are told of the door's
// collider, and Door is told of the foot's. Objects in the `skip` scene are left out; null skips
// none.
void WorldImpl::Send(TriggerEvent e, const ContactKey& key, Collider& a, Collider& b, SceneObject* aBody,
                     SceneObject* bBody, const Scene* skip) {
  struct Target {
    SceneObject* object;
    Collider* other;
  };
  Target targets[4];
  int n = 0;
  targets[n++] = {&a.gameObject(), &b};
  // A body on the collider's own object is not listed again, so its components hear the event
  // once.
  if (aBody && aBody != &a.gameObject()) targets[n++] = {aBody, &b};
  targets[n++] = {&b.gameObject(), &a};
  if (bBody && bBody != &b.gameObject()) targets[n++] = {bBody, &a};
  const char* hook = HookName(e);
  // A handler may set off another Send while this one is walking its list, so each nesting depth
  // has its own buffer. The unique_ptr keeps that buffer in place when receivers_ grows.
  if (receivers_.size() <= sendDepth_) receivers_.push_back(std::make_unique<std::vector<Ref<Component>>>());
  std::vector<Ref<Component>>& components = *receivers_[sendDepth_];
  // Lowers the depth on every way out, including the early return in the loop below.
  struct Depth {
    size_t& d;
    ~Depth() { --d; }
  } depth{++sendDepth_};
  for (int i = 0; i < n; ++i) {
    SceneObject* o = targets[i].object;
    if (o->destroyed() || (skip && o->scene() == skip)) continue;
    components.clear();
    // The components are copied as Refs first, because handlers may add or remove some during the
    // walk. The null test below passes over those that have gone.
    for (auto& c : o->components()) components.emplace_back(c.get());
    for (auto& ref : components) {
      Component* c = ref.get();
      if (!c) continue;
      // A handler before this one may have ended the contact (and sent its exit).
      if (e != TriggerEvent::Exit && !contacts_.count(key)) return;
      Collider& other = *targets[i].other;
      Engine::Guard(c, hook, [&] {
        switch (e) {
          case TriggerEvent::Enter:
            c->OnTriggerEnter(other);
            break;
          case TriggerEvent::Stay:
            c->OnTriggerStay(other);
            break;
          case TriggerEvent::Exit:
            c->OnTriggerExit(other);
            break;
        }
      });
    }
  }
}

}  // namespace hl::physics_detail
