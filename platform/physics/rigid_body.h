#pragma once
// A rigid body: puts its scene object (and the colliders on it and on its children) under the
// physics simulation. Kinematic bodies are moved by their transform (or MovePosition) and push
// dynamic ones without being pushed back.
//
// The public fields may be set at any time: the next physics step (or ray cast) applies them.
// Assigning mass, useGravity, isKinematic or constraints marks the body for that sync, which
// leaves the bodies nobody touched. The body's pose is its transform's world position and rotation; its
// centre of mass is the volume-weighted centre of its solid colliders.
#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/physics/physics_field.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hl {

namespace physics_detail {
struct BodySlot;
class WorldImpl;
}  // namespace physics_detail

// Freezing of single axes, in world space. Frozen position axes keep their coordinate exactly.
enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 1 << 1,
  FreezePositionY = 1 << 2,
  FreezePositionZ = 1 << 3,
  FreezeRotationX = 1 << 4,
  FreezeRotationY = 1 << 5,
  FreezeRotationZ = 1 << 6,
  FreezePosition = (1 << 1) | (1 << 2) | (1 << 3),
  FreezeRotation = (1 << 4) | (1 << 5) | (1 << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
  return static_cast<RigidbodyConstraints>(~static_cast<int>(a) &
                                           static_cast<int>(RigidbodyConstraints::FreezeAll));
}
constexpr RigidbodyConstraints& operator|=(RigidbodyConstraints& a, RigidbodyConstraints b) {
  return a = a | b;
}
constexpr RigidbodyConstraints& operator&=(RigidbodyConstraints& a, RigidbodyConstraints b) {
  return a = a & b;
}
// True when every flag of `flags` is set in `c`.
constexpr bool HasAll(RigidbodyConstraints c, RigidbodyConstraints flags) { return (c & flags) == flags; }

// In scene data: an integer of the bits above, one flag name, or an array of flag names,
// e.g. ["FreezeRotation", "FreezePositionY"].
template <>
struct FieldCodec<RigidbodyConstraints> {
  static Json Schema();
  static void Read(const Json& j, RigidbodyConstraints& out, FieldContext& ctx);
  static Json Write(RigidbodyConstraints c) { return static_cast<int>(c); }
};

enum class ForceMode {
  Force,           // continuous, uses the mass
  Acceleration,    // continuous, ignores the mass
  Impulse,         // instant, uses the mass
  VelocityChange,  // instant, ignores the mass
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<ForceMode> {
  static constexpr std::array names{"Force", "Acceleration", "Impulse", "VelocityChange"};
};

class RigidBody : public Behaviour {
 public:
  template <class T>
  using Field = PhysicsField<T, RigidBody>;

  Field<float> mass{this, 1.0f};  // kilograms, above 0
  float drag = 0.0f;              // linear damping per second: v *= 1 / (1 + drag * dt) each step
  float angularDrag = 0.05f;      // the same for the angular velocity
  Field<bool> useGravity{this, true};
  Field<bool> isKinematic{this, false};
  Field<RigidbodyConstraints> constraints{this, RigidbodyConstraints::None};

  ~RigidBody() override;
  void OnEnable() override;
  void OnDisable() override;

  // World-space velocities. Setting them wakes the body; frozen axes read and stay 0. A kinematic
  // body reports the velocity of its last move and ignores the setters.
  glm::vec3 velocity() const;
  void setVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;  // radians per second
  void setAngularVelocity(const glm::vec3& w);

  // Forces act in the next physics step and are cleared after it; instant modes change the
  // velocity at the start of that step. Ignored by kinematic bodies.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

  // The body's pose is its transform's: setting it teleports the body.
  glm::vec3 position() const;
  void setPosition(const glm::vec3& p);
  glm::quat rotation() const;
  void setRotation(const glm::quat& r);
  // Moves the body to the pose in the next physics step: a kinematic body sweeps there,
  // pushing what is in its way; a dynamic one is teleported. The transform follows after it.
  void MovePosition(const glm::vec3& p);
  void MoveRotation(const glm::quat& r);

  // A sleeping body is not simulated until something touches it, it is moved, or it is woken.
  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

 private:
  friend struct physics_detail::BodySlot;
  friend class physics_detail::WorldImpl;
  template <class, class>
  friend class PhysicsField;
  void FieldChanged();
  physics_detail::BodySlot* slot_ = nullptr;
  // Kept while the body is out of the world (before its first step, or disabled).
  glm::vec3 pendingVelocity_{0.0f};
  glm::vec3 pendingAngularVelocity_{0.0f};
};

}  // namespace hl
