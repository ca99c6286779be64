#pragma once
// A setting of a physics component (a collider, a rigid body): reads as a const T, and an
// assignment (from code, scene data or a bound operation) tells its owner, which marks itself
// for the physics world's next sync. The owner declares `void FieldChanged()` and befriends
// this class.
#include "platform/core/field_codec.h"

#include <utility>

namespace hl {

template <class T, class Owner>
class PhysicsField {
 public:
  PhysicsField(Owner* owner, T value) : value_(std::move(value)), owner_(owner) {}
  PhysicsField(const PhysicsField&) = delete;
  PhysicsField& operator=(const PhysicsField& other) { return *this = other.value_; }
  PhysicsField& operator=(T value) {
    value_ = std::move(value);
    owner_->FieldChanged();
    return *this;
  }
  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_;
  Owner* owner_;
};

// Scene data reads and writes such a field as its value; reading one marks the owner.
template <class T, class Owner>
struct FieldCodec<PhysicsField<T, Owner>> {
  static Json Schema() { return FieldCodec<T>::Schema(); }
  static void Read(const Json& j, PhysicsField<T, Owner>& out, FieldContext& ctx) {
    T value = out.get();
    FieldCodec<T>::Read(j, value, ctx);
    out = std::move(value);
  }
  static Json Write(const PhysicsField<T, Owner>& f) { return FieldCodec<T>::Write(f.get()); }
};

}  // namespace hl
