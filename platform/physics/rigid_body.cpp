/*
 * Implements the rigid body component and the scene data form of its constraints. Its behaviour
 * turns on slot_, the body's link to the physics world. With a slot, velocities are read from and
 * written to the Bullet body at once, while forces and move targets collect in the slot for the
 * world to use. Without one, velocities wait in the pending members, moves go straight to the
 * transform and forces are dropped.
 */
#include "platform/physics/rigid_body.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/math/math.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world_impl.h"

#include <cmath>

namespace hl {

namespace {

using physics_detail::ToBt;
using physics_detail::ToGlm;

// The schema, the name lookup and its error text all draw on this table, so a flag missing here
// cannot be given by name. Matching is exact, including case.
constexpr std::pair<const char*, RigidbodyConstraints> kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};

Json ConstraintNameList() {
  Json names = Json::array();
  for (auto& [n, v] : kConstraintNames) names.push_back(n);
  return names;
}

// Zeroes the components whose axis is frozen, using the position flags or, for angular, the
// rotation flags. With FreezePositionY a linear (1, 2, 3) becomes (1, 0, 3), while FreezeRotationY
// leaves it alone.
glm::vec3 Masked(glm::vec3 v, RigidbodyConstraints c, bool angular) {
  using RC = RigidbodyConstraints;
  const RC axes[2][3] = {{RC::FreezePositionX, RC::FreezePositionY, RC::FreezePositionZ},
                         {RC::FreezeRotationX, RC::FreezeRotationY, RC::FreezeRotationZ}};
  for (int i = 0; i < 3; ++i)
    if (HasAll(c, axes[angular ? 1 : 0][i])) v[i] = 0.0f;
  return v;
}

bool CheckVector(const RigidBody& rb, const char* what, const glm::vec3& v) {
  if (IsFinite(v)) return true;
  LogErrorf("RigidBody on '{}': {} is not finite and is ignored", rb.gameObject().path(), what);
  return false;
}

}  // namespace

Json FieldCodec<RigidbodyConstraints>::Schema() {
  Json name = {{"enum", ConstraintNameList()}};
  return {
      {"oneOf",
       {{{"type", "integer"}, {"minimum", 0}, {"maximum", static_cast<int>(RigidbodyConstraints::FreezeAll)}},
        name,
        {{"type", "array"}, {"items", name}}}}};
}

// `out` is assigned only once the whole value has been accepted. In an array each bad name is
// reported under its index, and a single one keeps the old constraints; an empty array means None.
void FieldCodec<RigidbodyConstraints>::Read(const Json& j, RigidbodyConstraints& out, FieldContext& ctx) {
  auto byName = [&](const Json& e, RigidbodyConstraints& flag) {
    if (e.is_string())
      for (auto& [n, v] : kConstraintNames)
        if (e.get<std::string>() == n) {
          flag = v;
          return true;
        }
    ctx.Error("unknown constraint " + e.dump() + "; expected one of " + ConstraintNameList().dump());
    return false;
  };
  if (j.is_number_integer()) {
    int64_t bits = j.get<int64_t>();
    const int64_t all = static_cast<int>(RigidbodyConstraints::FreezeAll);
    // Tests the bits and not just the size. An unsigned number too large for int64_t has turned
    // negative by now and is refused too.
    if (bits < 0 || (bits & ~all) != 0)
      return ctx.Error("constraints " + j.dump() + " has bits outside FreezeAll (" + std::to_string(all) +
                       ")");
    out = static_cast<RigidbodyConstraints>(bits);
    return;
  }
  if (j.is_string()) {
    RigidbodyConstraints flag{};
    if (byName(j, flag)) out = flag;
    return;
  }
  if (j.is_array()) {
    RigidbodyConstraints sum = RigidbodyConstraints::None;
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      FieldScope s(ctx, std::to_string(i));
      RigidbodyConstraints flag{};
      if (byName(j[i], flag))
        sum |= flag;
      else
        ok = false;
    }
    if (ok) out = sum;
    return;
  }
  ctx.Error("expected constraints as an integer, a flag name or an array of flag names, got " +
            JsonTypeName(j));
}

RigidBody::~RigidBody() {
  // An object destroyed while it still has a slot must be taken out of the world, which may itself
  // be gone already.
  if (slot_)
    if (auto* w = physics_detail::WorldImpl::current()) w->RemoveBody(*this);
}

void RigidBody::FieldChanged() {
  // Called on each assignment to a PhysicsField of this body. It only marks the slot, so the
  // Bullet body catches up at the next sync, while the setters below see the new field value at
  // once.
  if (slot_)
    if (auto* w = physics_detail::WorldImpl::current()) w->MarkBody(*slot_);
}

void RigidBody::OnEnable() {
  if (auto* w = physics_detail::WorldImpl::current()) w->AddBody(*this);
}

void RigidBody::OnDisable() {
  if (auto* w = physics_detail::WorldImpl::current()) w->RemoveBody(*this);
}

glm::vec3 RigidBody::velocity() const {
  return slot_ ? ToGlm(slot_->body->getLinearVelocity()) : pendingVelocity_;
}

void RigidBody::setVelocity(const glm::vec3& v) {
  if (!CheckVector(*this, "the velocity", v)) return;
  // The constraints apply as they are at this call; changing them later does not mask a pending
  // velocity again here.
  glm::vec3 m = Masked(v, constraints, false);
  if (!slot_) {
    pendingVelocity_ = m;
    return;
  }
  // A kinematic body in the world ignores the call without a log line.
  if (isKinematic) return;
  slot_->body->setLinearVelocity(ToBt(m));
  // Bullet does not move a sleeping body, so a real velocity has to wake it. Zero does not, even
  // when masking made it zero: (0, 5, 0) under FreezePositionY leaves a sleeper asleep.
  if (m != glm::vec3(0.0f)) slot_->body->activate(true);
}

glm::vec3 RigidBody::angularVelocity() const {
  return slot_ ? ToGlm(slot_->body->getAngularVelocity()) : pendingAngularVelocity_;
}

void RigidBody::setAngularVelocity(const glm::vec3& w) {
  if (!CheckVector(*this, "the angular velocity", w)) return;
  glm::vec3 m = Masked(w, constraints, true);
  if (!slot_) {
    pendingAngularVelocity_ = m;
    return;
  }
  if (isKinematic) return;
  slot_->body->setAngularVelocity(ToBt(m));
  if (m != glm::vec3(0.0f)) slot_->body->activate(true);
}

void RigidBody::AddForce(const glm::vec3& f, ForceMode mode) {
  // Calls add up until the world uses the sums: forces (0, 3, 0) and (0, 4, 0) leave (0, 7, 0).
  // Each mode has its own sum. A non-finite vector is refused because it would spoil everything
  // already collected.
  if (!slot_ || !CheckVector(*this, "a force", f)) return;
  switch (mode) {
    case ForceMode::Force:
      slot_->force += f;
      break;
    case ForceMode::Acceleration:
      slot_->acceleration += f;
      break;
    case ForceMode::Impulse:
      slot_->impulse += f;
      break;
    case ForceMode::VelocityChange:
      slot_->velocityChange += f;
      break;
  }
}

void RigidBody::AddTorque(const glm::vec3& t, ForceMode mode) {
  if (!slot_ || !CheckVector(*this, "a torque", t)) return;
  switch (mode) {
    case ForceMode::Force:
      slot_->torque += t;
      break;
    case ForceMode::Acceleration:
      slot_->angularAcceleration += t;
      break;
    case ForceMode::Impulse:
      slot_->angularImpulse += t;
      break;
    case ForceMode::VelocityChange:
      slot_->angularVelocityChange += t;
      break;
  }
}

glm::vec3 RigidBody::position() const { return transform().position(); }
void RigidBody::setPosition(const glm::vec3& p) {
  if (CheckVector(*this, "the position", p)) transform().setPosition(p);
}
glm::quat RigidBody::rotation() const { return transform().rotation(); }
void RigidBody::setRotation(const glm::quat& r) { transform().setRotation(r); }

void RigidBody::MovePosition(const glm::vec3& p) {
  if (!CheckVector(*this, "the target position", p)) return;
  if (!slot_) {
    transform().setPosition(p);
    return;
  }
  // Only the target is stored, so the last call before the world uses it wins. The flag is needed
  // because (0, 0, 0) is a valid target.
  slot_->movePosition = p;
  slot_->hasMovePosition = true;
}

void RigidBody::MoveRotation(const glm::quat& r) {
  if (!slot_) {
    transform().setRotation(r);
    return;
  }
  slot_->moveRotation = r;
  slot_->hasMoveRotation = true;
}

void RigidBody::Sleep() {
  if (!slot_ || isKinematic) return;
  // The velocities are cleared first, or the body would carry on with its old motion when woken.
  slot_->body->setLinearVelocity(btVector3(0, 0, 0));
  slot_->body->setAngularVelocity(btVector3(0, 0, 0));
  slot_->body->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::WakeUp() {
  if (slot_ && !isKinematic) slot_->body->activate(true);
}

bool RigidBody::IsSleeping() const {
  // A body without a slot or a kinematic one never counts as sleeping.
  return slot_ && !isKinematic && slot_->body->getActivationState() == ISLAND_SLEEPING;
}

HL_REGISTER(RigidBody, Behaviour) {
  // The lower bound stays above zero because Bullet treats a mass of 0 as a static body.
  t.field("mass", &RigidBody::mass).range(1e-7, 1e9);
  t.field("drag", &RigidBody::drag).range(0, 1e9);
  t.field("angularDrag", &RigidBody::angularDrag).range(0, 1e9);
  t.field("useGravity", &RigidBody::useGravity);
  t.field("isKinematic", &RigidBody::isKinematic);
  t.field("constraints", &RigidBody::constraints);
  // Assigns the field as code would, so a PhysicsField still tells its owner about the change.
  t.opFn<bool>("SetIsKinematic", [](RigidBody& rb, bool on) { rb.isKinematic = on; });
  t.opFn<bool>("SetUseGravity", [](RigidBody& rb, bool on) { rb.useGravity = on; });
  t.op("Sleep", &RigidBody::Sleep);
  t.op("WakeUp", &RigidBody::WakeUp);
}

}  // namespace hl
