// Ray casts and world settings.
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/math/math.h"
#include "platform/physics/ray_shapes.h"
#include "platform/physics/world_impl.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace hl::physics_detail {

namespace {

using Candidate = RayCandidate;

// Rays up to this long are walked as they are: the far end is still exact enough in floats.
constexpr float kLongRay = 1.0e4f;

// Hands every object whose bounds the ray passes through to `visit`, as the tree is walked.
template <class Visit>
struct BroadphaseRay : btBroadphaseRayCallback {
  // Held by reference, so the callable must outlive this object; Raycast keeps both on its own
  // stack for the length of the walk.
  Visit& visit;
  explicit BroadphaseRay(Visit& v) : visit(v) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (auto* info = o ? static_cast<const ObjectInfo*>(o->getUserPointer()) : nullptr) visit(*info);
    return true;
  }
};

// Nearest front face of a triangle mesh.
struct MeshRay : btTriangleRaycastCallback {
  bool hit = false;
  btVector3 normal{0, 0, 0};
  // With back faces filtered, a ray that starts inside a closed mesh leaves it without a hit.
  MeshRay(const btVector3& from, const btVector3& to)
      : btTriangleRaycastCallback(from, to, kF_FilterBackfaces) {}
  // The returned fraction becomes Bullet's new limit, so the last normal stored here belongs to
  // the final m_hitFraction.
  btScalar reportHit(const btVector3& n, btScalar fraction, int, int) override {
    hit = true;
    normal = n;
    return fraction;  // later triangles must be nearer
  }
};

}  // namespace

// Carries the ray into the shape's local space, tests it there by kind, and turns the normal back
// to world space. `d` must have unit length, because `t` is read as a distance. On false, `t` and
// `normal` must not be used.
bool WorldImpl::RayTestCollider(const ColliderSlot& s, const glm::vec3& o, const glm::vec3& d,
                                float maxDistance, float& t, glm::vec3& normal) const {
  if (!s.shape) return false;
  glm::vec3 pos;
  glm::quat rot;
  if (s.object) {
    pos = s.shapePos;  // exact, as placed
    rot = s.shapeRot;
  } else {
    // A slot without its own collision object, such as a part of a compound, takes its pose from
    // ShapeWorldTransform, which follows the body.
    btTransform wt = ShapeWorldTransform(s);
    pos = ToGlm(wt.getOrigin());
    rot = glm::normalize(ToGlm(wt.getRotation()));
  }
  const glm::quat inv = glm::inverse(rot);
  const glm::vec3 lo = inv * (o - pos);
  // The direction is only rotated, never shifted. Rotation keeps its length, so a local `t` is
  // also the world distance and needs no conversion.
  const glm::vec3 ld = inv * d;
  glm::vec3 ln(0.0f);
  bool hit = false;
  switch (s.kind) {
    case ShapeKind::Box:
      hit = RayBox(lo, ld, s.halfExtents, t, ln);
      break;
    case ShapeKind::Sphere:
      hit = RaySphere(lo, ld, s.rayRadius, t, ln);
      break;
    case ShapeKind::Capsule:
      hit = RayCapsule(lo, ld, s.rayRadius, s.halfHeight, s.axis, t, ln);
      break;
    case ShapeKind::Mesh: {
      if (!s.mesh) break;
      // Convex meshes are tested against their planes. Only a concave one reaches the cast below,
      // which relies on its shape being a btBvhTriangleMeshShape.
      if (!s.concave) {
        hit = RayConvex(lo, ld, s.mesh->planes, t, ln);
        break;
      }
      // A finite segment for Bullet: no farther than past the far side of the mesh.
      float reach = glm::length(lo - s.mesh->boundsCenter) + s.mesh->boundsRadius + 1.0f;
      // From 50 units off the bounds centre with a radius of 2, reach is 53, so an infinite ray
      // becomes a 53 unit segment. A hit fraction of 0.5 then means a distance of 26.5.
      float len = std::min(maxDistance, reach);
      if (!(len > 0.0f)) break;
      btVector3 from = ToBt(lo), to = ToBt(lo + ld * len);
      MeshRay cb(from, to);
      static_cast<btBvhTriangleMeshShape*>(s.shape.get())->performRaycast(&cb, from, to);
      if (cb.hit) {
        hit = true;
        t = cb.m_hitFraction * len;
        ln = glm::normalize(ToGlm(cb.normal));
      }
      break;
    }
  }
  // The box, sphere, capsule and convex tests are not given the limit, so it is applied here. A
  // hit at exactly maxDistance still counts.
  if (!hit || t > maxDistance) return false;
  normal = glm::normalize(rot * ln);
  return true;
}

// Walks the broadphase tree for objects whose bounds the ray crosses, then runs RayTestCollider on
// their colliders. With `all` set, the hits are collected and sorted; otherwise only the nearest
// is kept. `point` is filled only when `all` is null.
bool WorldImpl::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                        LayerMask mask, QueryTriggerInteraction triggers, RaycastHit* closest,
                        std::vector<RaycastHit>* all, glm::vec3* point) {
  // Outputs are cleared before the arguments are checked, so a refused call leaves no old hits
  // behind. An infinite maxDistance is allowed; NaN and negative ones are not.
  if (closest) *closest = RaycastHit{};
  if (all) all->clear();
  if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(maxDistance) || maxDistance < 0.0f)
    return false;
  const float len = glm::length(direction);
  // Finite components can still overflow to an infinite length, hence the second test.
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  const glm::vec3 d = direction / len;
  Sync();
  const bool hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                           (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);

  // Bullet walks a finite segment. Beyond the bounds of everything there is nothing to find, so
  // a ray longer than any scene (an infinite one above all) is cut there.
  float segment = maxDistance;
  if (segment > kLongRay) {
    btVector3 bmin, bmax;
    broadphase_->getBroadphaseAabb(bmin, bmax);
    glm::vec3 c = ToGlm((bmin + bmax) * 0.5f);
    // Distance to the centre plus the full diagonal overshoots the far corner: 300 from the centre
    // of bounds with a diagonal of 200 gives 501, where 400 would reach it. Only the tree walk is
    // shortened; the exact tests still get maxDistance.
    float reach = glm::length(origin - c) + glm::length(ToGlm(bmax - bmin)) + 1.0f;
    segment = std::min(segment, reach);
  }

  auto nearer = [](const Candidate& x, const Candidate& y) {
    // Equal distances fall back to the serial, so the result does not depend on the order in which
    // the tree is walked.
    return x.t != y.t ? x.t < y.t : x.serial < y.serial;
  };
  // A first-hit query keeps only the nearest; one for every hit collects them in the kept list.
  std::vector<Candidate>& hits = rayHits_;
  hits.clear();
  Candidate best{0.0f, 0, nullptr, glm::vec3(0.0f)};
  auto test = [&](const ColliderSlot* s) {
    // The cheap filters come before the exact shape test.
    if (!mask.Contains(s->layer)) return;
    if (s->trigger && !hitTriggers) return;
    float t = 0.0f;
    glm::vec3 n(0.0f);
    if (!RayTestCollider(*s, origin, d, maxDistance, t, n)) return;
    const Candidate c{t, s->serial, s, n};
    if (all)
      hits.push_back(c);
    else if (!best.slot || nearer(c, best))
      best = c;
  };
  auto visit = [&](const ObjectInfo& info) {
    if (info.kind == ObjectKind::Body) {
      // One broadphase entry stands for the whole body, so its parts are tested one by one. A
      // negative childIndex marks a part that is not in the compound.
      for (const ColliderSlot* p : info.body->parts)
        if (p->childIndex >= 0) test(p);
    } else if (info.collider) {
      test(info.collider);
    }
  };
  BroadphaseRay<decltype(visit)> ray(visit);
  // The broadphase reads these fields from the callback, so they must be set before rayTest. A
  // zero component gets a huge inverse instead of a division by zero: direction (0, -1, 0) gives
  // (large, -1, large) and signs 0, 1, 0.
  ray.m_rayDirectionInverse =
      btVector3(d.x == 0.0f ? BT_LARGE_FLOAT : 1.0f / d.x, d.y == 0.0f ? BT_LARGE_FLOAT : 1.0f / d.y,
                d.z == 0.0f ? BT_LARGE_FLOAT : 1.0f / d.z);
  ray.m_signs[0] = ray.m_rayDirectionInverse[0] < 0.0f;
  ray.m_signs[1] = ray.m_rayDirectionInverse[1] < 0.0f;
  ray.m_signs[2] = ray.m_rayDirectionInverse[2] < 0.0f;
  // Measured along the unit direction, so this is the segment's length.
  ray.m_lambda_max = segment;
  const btVector3 from = ToBt(origin);
  broadphase_->rayTest(from, from + ToBt(d) * segment, ray);

  auto fill = [&](const Candidate& h, RaycastHit& out) {
    const ColliderSlot& s = *h.slot;
    out.point = origin + d * h.t;
    out.normal = h.normal;
    out.distance = h.t;
    out.collider = Ref<Collider>(s.collider);
    // A collider that belongs to a body reports the body's transform; one without a body reports
    // its own.
    RigidBody* rb = s.owner ? s.owner->rb : nullptr;
    out.rigidbody = Ref<RigidBody>(rb);
    out.transform = Ref<Transform>(rb ? &rb->transform() : &s.collider->transform());
  };
  if (all) {
    if (hits.empty()) return false;
    std::sort(hits.begin(), hits.end(), nearer);
    all->resize(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) fill(hits[i], (*all)[i]);
    if (closest) fill(hits.front(), *closest);
    return true;
  }
  if (!best.slot) return false;
  if (closest) fill(best, *closest);
  if (point) *point = origin + d * best.t;
  return true;
}

void WorldImpl::setGravity(const glm::vec3& g) {
  // A single NaN here would spread into the velocity of the bodies that gravity acts on.
  if (!IsFinite(g)) {
    LogError("Physics gravity must be finite; it is left as it was");
    return;
  }
  gravity_ = g;
  world_->setGravity(ToBt(g));
  // Bullet only updates awake bodies; sleeping ones must fall too once gravity changes.
  for (auto& b : bodies_)
    if (b->gravity) ApplyGravity(*b);
}

void WorldImpl::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= LayerMask::kLayers || b < 0 || b >= LayerMask::kLayers) {
    LogErrorf("IgnoreLayerCollision: layers {} and {} must both be within 0..31", a, b);
    return;
  }
  // The matrix is kept symmetric: for layers 3 and 5, bit 5 of row 3 and bit 3 of row 5 change
  // together. Comparing row `a` alone therefore shows whether anything changed, and a repeated
  // call does not raise matrixChanged_.
  uint32_t before = matrix_[a];
  if (ignore) {
    matrix_[a] &= ~(1u << b);
    matrix_[b] &= ~(1u << a);
  } else {
    matrix_[a] |= 1u << b;
    matrix_[b] |= 1u << a;
  }
  if (matrix_[a] != before) matrixChanged_ = true;
}

bool WorldImpl::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a >= LayerMask::kLayers || b < 0 || b >= LayerMask::kLayers) {
    LogErrorf("GetIgnoreLayerCollision: layers {} and {} must both be within 0..31", a, b);
    // Layers out of range are reported as not ignored.
    return false;
  }
  return !LayersCollide(a, b);
}

}  // namespace hl::physics_detail
