/*
 * Works out world poses on demand from local ones and edits the parent and child links. A setter
 * stores only the local pose and marks the subtree stale; the next read of a world matrix
 * recomputes it, stale ancestors first. World setters convert their argument into the parent's
 * space and go through the local setters, which do the marking. Between calls a transform stands
 * in its parent's children or, without a parent, among its scene's roots, so parent_ and that list
 * must change together.
 */
#include "platform/core/transform.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/math/math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace hl {

glm::vec3 Transform::localEulerAngles() const { return EulerAngles(localRotation_); }
void Transform::setLocalEulerAngles(const glm::vec3& d) { setLocalRotation(Euler(d)); }
glm::vec3 Transform::eulerAngles() const { return EulerAngles(rotation()); }
void Transform::setEulerAngles(const glm::vec3& d) { setRotation(Euler(d)); }

namespace {

// The product of two affine matrices (last rows 0, 0, 0, 1), summed in the order glm sums a
// full product, less the terms that are zero.
glm::mat4 AffineProduct(const glm::mat4& a, const glm::mat4& b) {
  glm::mat4 r;
  for (int j = 0; j < 3; ++j) r[j] = a[0] * b[j][0] + a[1] * b[j][1] + a[2] * b[j][2];
  // Only the translation picks up a[3]: a parent at x = 10 with scale 2 puts a child at local x =
  // 1 at 2 * 1 + 10 = 12.
  r[3] = a[0] * b[3][0] + a[1] * b[3][1] + a[2] * b[3][2] + a[3];
  return r;
}

}  // namespace

namespace {
Transform::Watcher g_transformWatcher = nullptr;
}  // namespace

void Transform::SetWatcher(Watcher watcher) { g_transformWatcher = watcher; }

void Transform::NotifyWatcher() {
  if (watchers_ > 0 && g_transformWatcher) g_transformWatcher(*this);
}

void Transform::MarkSubtreeDirty() {
  // Set before the watcher runs, so that a position() read there recomputes the pose instead of
  // returning the old one.
  worldDirty_ = true;
  if (watchers_ > 0) NotifyWatcher();
  if (!childClean_) return;
  // Cleared before the loop, because a child's watcher may read its pose and set the flag again;
  // clearing it afterwards would hide that clean child from the next marking.
  childClean_ = false;
  for (Transform* c : children_)
    if (!c->worldDirty_) c->MarkSubtreeDirty();
}

void Transform::UpdateWorld() const {
  // The parent first, so that nothing computed here waits across the call.
  if (parent_ && parent_->worldDirty_) parent_->UpdateWorld();
  // Translation, rotation and scale, built directly rather than as a product of three.
  glm::mat4 local = glm::mat4_cast(localRotation_);
  local[0] *= localScale_.x;
  local[1] *= localScale_.y;
  local[2] *= localScale_.z;
  local[3] = glm::vec4(localPosition_, 1.0f);
  if (parent_) {
    // Without this, the next marking would stop at the parent and leave this child with an old
    // pose.
    parent_->childClean_ = true;
    world_ = AffineProduct(parent_->world_, local);
    worldRotation_ = parent_->worldRotation_ * localRotation_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  worldDirty_ = false;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(World()); }

// Multiplies scales axis by axis and ignores rotations, so under a rotated, unevenly scaled parent
// it only approximates the real stretch.
glm::vec3 Transform::lossyScale() const {
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(const glm::vec3& p) {
  setLocalPosition(parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1.0f)) : p);
}

void Transform::setRotation(const glm::quat& r) {
  // World rotation is parent * local, so the local one is inverse(parent) * world.
  setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * r : r);
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
  setPosition(p);
  setRotation(r);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(World() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}

void Transform::Rotate(const glm::vec3& worldAxis, float degrees) {
  // Multiplying on the left turns about the world axis; on the right it would be the object's own
  // axis.
  setRotation(AngleAxis(degrees, worldAxis) * rotation());
}

void Transform::LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp) {
  glm::vec3 dir = worldPoint - position();
  // Closer than 1e-6 units there is no usable direction, so the rotation stays.
  if (glm::dot(dir, dir) < 1e-12f) return;
  setRotation(LookRotation(dir, worldUp));
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : std::vector<Transform*>{};
  if (parent_) {
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
  }
  const auto& roots = gameObject().scene()->roots();
  auto it = std::find(roots.begin(), roots.end(), &gameObject());
  return static_cast<int>(it - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    // Clamped after the erase: with three children, index 5 becomes 2, the end of the remaining
    // two.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
  } else {
    Scene* s = gameObject().scene();
    s->RemoveRoot(&gameObject());
    s->AddRoot(&gameObject(), index);
  }
}

// Takes the first child of that name at each level and never backtracks to a namesake. An empty
// path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject().name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

// A transform counts as its own child here, which also stops SetParent from parenting it to
// itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsChildOf(this)) {
    LogErrorf("Cannot parent '{}' under its own descendant '{}'", gameObject().name(),
              newParent->gameObject().name());
    return;
  }
  SceneObject& self = gameObject();
  if (newParent && newParent->gameObject().scene() != self.scene()) {
    LogErrorf("Cannot parent '{}' under '{}' of another scene", self.name(), newParent->gameObject().name());
    return;
  }
  // Read while the old parent is still linked; these reads also leave the pose clean, so the
  // marking below reaches the watcher.
  glm::vec3 wp = position();
  glm::quat wr = rotation();
  glm::vec3 ws = lossyScale();

  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
  } else {
    self.scene()->RemoveRoot(&self);
  }
  parent_ = newParent;
  MarkWorldDirty();
  if (parent_) {
    parent_->children_.push_back(this);
  } else {
    self.scene()->AddRoot(&self);
  }
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
    // World scale 6 under a parent of scale 2 becomes local 3; a zero parent axis takes the world
    // value undivided.
    setLocalScale(glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                            ps.z != 0 ? ws.z / ps.z : ws.z));
  }
  Changed();
  // Comes last, as the active state depends on the new parent.
  self.UpdateActiveFromParent();
}

}  // namespace hl
