/*
 * Ties each collider's lifetime to the current physics world: construction announces it, enabling
 * adds it, disabling removes it and destruction makes the world forget it. Assigning a field only
 * marks the collider's slot, leaving the update itself to the world. With no current world these
 * steps are skipped. The registrations at the end expose the fields by name.
 */
#include "platform/physics/collider.h"

#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/world_impl.h"

namespace hl {

// A collider made at load gets its record now, so switching it on in play allocates nothing.
Collider::Collider() {
  if (auto* w = physics_detail::WorldImpl::current()) w->AwaitCollider(*this);
}

Collider::~Collider() {
  auto* w = physics_detail::WorldImpl::current();
  if (!w) return;
  // A slot still held here means the collider is still in the world, so it is taken out before
  // being forgotten.
  if (slot_) w->RemoveCollider(*this, false);
  w->ForgetCollider(*this);
}

void Collider::OnEnable() {
  if (auto* w = physics_detail::WorldImpl::current()) w->AddCollider(*this);
}

void Collider::OnDisable() {
  if (auto* w = physics_detail::WorldImpl::current()) w->RemoveCollider(*this);
}

void Collider::FieldChanged() {
  // Counted even without a slot, so changes made while the collider is out of the world still
  // show.
  ++fieldVersion_;
  if (slot_)
    if (auto* w = physics_detail::WorldImpl::current()) w->MarkChanged(*slot_);
}

RigidBody* Collider::attachedRigidbody() const {
  if (destroyed()) return nullptr;
  // Asked of the hierarchy itself, so the answer is right before the next physics step too.
  for (const Transform* t = &transform(); t; t = t->parent())
    for (RigidBody* rb : t->gameObject().GetComponents<RigidBody>())
      if (rb->isActiveAndEnabled()) return rb;
  // Disabled bodies were passed over on the way up, so null means no enabled one up to the root.
  return nullptr;
}

namespace {
MeshCollider::DefaultMeshSource g_defaultMeshSource = nullptr;
}  // namespace

void MeshCollider::SetDefaultMeshSource(DefaultMeshSource source) { g_defaultMeshSource = source; }

// The view is passed on uncopied, so the source must keep the text alive while callers use it.
std::string_view MeshCollider::DefaultMesh() const {
  return g_defaultMeshSource ? g_defaultMeshSource(*this) : std::string_view();
}

void MeshCollider::SetMesh(std::vector<glm::vec3> v, std::vector<int> i) {
  vertices = std::move(v);
  indices = std::move(i);
}

HL_REGISTER(Collider, Behaviour) {
  t.field("isTrigger", &Collider::isTrigger);
  t.field("center", &Collider::center);
  // Assigns through the field, so the collider is marked just as by a direct assignment.
  t.opFn<bool>("SetIsTrigger", [](Collider& c, bool on) { c.isTrigger = on; });
}

HL_REGISTER(BoxCollider, Collider) { t.field("size", &BoxCollider::size); }

HL_REGISTER(SphereCollider, Collider) { t.field("radius", &SphereCollider::radius).range(0, 1e9); }

HL_REGISTER(CapsuleCollider, Collider) {
  t.field("radius", &CapsuleCollider::radius).range(0, 1e9);
  t.field("height", &CapsuleCollider::height).range(0, 1e9);
  t.field("direction", &CapsuleCollider::direction).range(0, 2);
}

HL_REGISTER(MeshCollider, Collider) {
  t.field("convex", &MeshCollider::convex);
  t.field("mesh", &MeshCollider::mesh);
  t.field("vertices", &MeshCollider::vertices);
  t.field("indices", &MeshCollider::indices);
}

}  // namespace hl
