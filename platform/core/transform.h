#pragma once
// Position, rotation and scale relative to the parent, and the hierarchy itself.
#include "platform/core/component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace hl {

class Transform final : public Component {
 public:
  // Local pose (relative to the parent).
  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    Changed();
  }
  void setLocalRotation(const glm::quat& r) {
    localRotation_ = glm::normalize(r);
    Changed();
  }
  void setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    Changed();
  }
  glm::vec3 localEulerAngles() const;
  void setLocalEulerAngles(const glm::vec3& degrees);

  // World pose. Kept from the last query until this transform or one above it changes, so
  // asking again (IK asks for bones many times a frame) costs nothing.
  glm::vec3 position() const { return glm::vec3(World()[3]); }
  glm::quat rotation() const {
    if (!parent_) return localRotation_;
    World();
    return glm::normalize(worldRotation_);
  }
  glm::vec3 lossyScale() const;
  void setPosition(const glm::vec3& p);
  void setRotation(const glm::quat& r);
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& r);
  glm::vec3 eulerAngles() const;
  void setEulerAngles(const glm::vec3& degrees);
  glm::mat4 localToWorldMatrix() const { return World(); }
  glm::mat4 worldToLocalMatrix() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }
  void Translate(const glm::vec3& worldDelta) { setPosition(position() + worldDelta); }
  // Rotates about an axis given in world space, in degrees.
  void Rotate(const glm::vec3& worldAxis, float degrees);
  void LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  // Hierarchy.
  Transform* parent() const { return parent_; }
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  // Null when out of range.
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  // Finds a descendant by a '/'-separated path of child names.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;
  // With worldPositionStays the world pose is kept; otherwise the local pose is.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  // Moves this object to the top level of its scene, keeping its world pose.
  void DetachFromParent() { SetParent(nullptr, true); }

  // Bumped on every change of this transform's own local pose (not its parents').
  uint64_t version() const { return version_; }

  // A system that keeps copies of world poses (the physics world) watches the transforms it
  // copied: the watcher runs when a watched transform's world pose goes stale (it or an
  // ancestor changed, or it moved in the hierarchy) or its object's layer changes. It runs
  // once per change of a pose that was read since the last run, so a watcher reads the pose
  // (position()) of whatever it brings up to date.
  using Watcher = void (*)(Transform&);
  static void SetWatcher(Watcher watcher);
  void Watch() { ++watchers_; }
  void Unwatch() {
    if (watchers_ > 0) --watchers_;
  }

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Engine;
  // What a change writes comes first, so that it touches as few cache lines as it can.
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  uint64_t version_ = 0;
  // The world pose, valid while worldDirty_ is false. A dirty transform's descendants are all
  // dirty, so marking stops at one that already is. The rotation is the product of the local
  // ones, normalised when asked for.
  mutable bool worldDirty_ = true;
  // Set when a child's world pose is computed, cleared when marking reaches the children: while
  // it is clear every child is dirty and marking need not look at them.
  mutable bool childClean_ = false;
  uint32_t watchers_ = 0;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::mat4 world_{1.0f};
  Transform() = default;  // only a scene object makes its transform

  void Changed() {
    ++version_;
    MarkWorldDirty();
  }
  void MarkWorldDirty() {
    if (!worldDirty_) MarkSubtreeDirty();
  }
  void MarkSubtreeDirty();
  void NotifyWatcher();
  const glm::mat4& World() const {
    if (worldDirty_) UpdateWorld();
    return world_;
  }
  void UpdateWorld() const;
};

}  // namespace hl
