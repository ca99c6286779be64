/*
 * Two input-driven axes place the camera on a surface spanned by three rings around the follow
 * target. Each pose first advances both axes, then turns the height axis into a ring by
 * interpolation, swings that ring's offset round by the heading, and finally aims the camera from
 * the new position. The position must come before the rotation, which depends on it. The codecs at
 * the end check scene data before it replaces an axis or a ring.
 */
#include "platform/camera/orbit_camera.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/struct_codec.h"
#include "platform/input/touch_input.h"

#include <fmt/format.h>

#include <cmath>

namespace hl {

// ---- axis -----------------------------------------------------------------------------------

void AxisState::Update(float dt) {
  if (!inputAxisName.empty()) inputValue = TouchInput::GetAxis(inputAxisName);
  float input = std::isfinite(inputValue) ? inputValue : 0.0f;
  if (invert) input = -input;
  // With a dt of zero speed and value stay put, but Normalise still runs, so a value set from
  // outside is brought into range.
  if (dt > 0.0f) {
    float wanted = input * maxSpeed;
    // Reversing does not count as speeding up: the product is negative, so decelTime applies until
    // speed has come back to zero or crossed it.
    bool speedingUp = std::fabs(wanted) > std::fabs(speed) && wanted * speed >= 0.0f;
    float ramp = speedingUp ? accelTime : decelTime;
    // A maxSpeed of 300 and an accelTime of 0.1 at a dt of 0.02 give steps of 60, so full speed
    // takes five updates from rest. A ramp of zero would divide by zero, so the speed then jumps
    // straight to the wanted one.
    if (ramp > 0.0f && maxSpeed > 0.0f)
      speed = MoveTowards(speed, wanted, maxSpeed / ramp * dt);
    else
      speed = wanted;
    value += speed * dt;
  }
  Normalise();
}

void AxisState::Normalise() {
  // A NaN would fail both limit comparisons below and stay in value for good.
  if (!std::isfinite(value)) value = minValue;
  if (wrap && maxValue > minValue) {
    // In the range -180 to 180, a value of 190 becomes -170; speed is kept, so the turn runs on
    // across the seam.
    value = minValue + Repeat(value - minValue, maxValue - minValue);
    return;
  }
  // At a limit the speed towards it is dropped, so turning back responds at once.
  if (value <= minValue) {
    value = minValue;
    if (speed < 0.0f) speed = 0.0f;
  } else if (value >= maxValue) {
    value = maxValue;
    if (speed > 0.0f) speed = 0.0f;
  }
}

// ---- orbit ----------------------------------------------------------------------------------

OrbitCamera::OrbitCamera() {
  yAxis.value = 0.5f;
  yAxis.maxSpeed = 2.0f;
  yAxis.accelTime = 0.2f;
  yAxis.decelTime = 0.1f;
  yAxis.minValue = 0.0f;
  yAxis.maxValue = 1.0f;
  yAxis.wrap = false;
}

OrbitRig OrbitCamera::RigAt(float y) const {
  y = Clamp01(y);
  // With the default rigs, a y of 0.25 lies halfway from bottom to middle: t is 0.5, the height
  // 1.45 and the radius 2.15. A y of exactly 0.5 takes the upper pair with t at 0, which is the
  // middle rig itself, so the halves meet without a step.
  const OrbitRig& a = y < 0.5f ? bottomRig : middleRig;
  const OrbitRig& b = y < 0.5f ? middleRig : topRig;
  float t = y < 0.5f ? y * 2.0f : (y - 0.5f) * 2.0f;
  return {LerpUnclamped(a.height, b.height, t), LerpUnclamped(a.radius, b.radius, t)};
}

Vec3 OrbitCamera::OrbitOffset() const {
  OrbitRig r = RigAt(yAxis.value);
  // With the default axes and rigs this is (0, 2.5, -3): above the target and behind it on -z.
  return AngleAxis(xAxis.value, kUp) * Vec3(0.0f, r.height, -r.radius);
}

CameraPose OrbitCamera::ComputeBasePose(float dt) {
  xAxis.Update(dt);
  yAxis.Update(dt);
  Transform& self = transform();
  Transform* target = follow.get();
  if (!target) {
    if (!reportedNoFollow_)
      LogErrorf("OrbitCamera on '{}' has no follow target; it stays where it is", gameObject().path());
    reportedNoFollow_ = true;
    // With follow empty the base class keeps the position, yet it still turns the camera towards
    // lookAt if that is set.
    return VirtualCamera::ComputeBasePose(dt);
  }
  // Clearing the flag lets a later loss of the target be logged again.
  reportedNoFollow_ = false;
  CameraPose p;
  p.fieldOfView = fieldOfView;
  p.position = target->position() + FollowFrame(*target) * OrbitOffset();
  // The present rotation is the fallback for when the camera sits right on the point it should
  // look at.
  p.rotation = LookAtRotation(p.position, lookAt ? *lookAt : *target, self.rotation());
  self.SetPositionAndRotation(p.position, p.rotation);
  return p;
}

// ---- scene data -----------------------------------------------------------------------------

namespace {

// The speed member is left out of this table, so scene data neither sets nor stores it.
const std::vector<detail::StructMember<AxisState>>& AxisMembers() {
  static const std::vector<detail::StructMember<AxisState>> m = {
      detail::Member("value", &AxisState::value),
      detail::Member("inputValue", &AxisState::inputValue),
      detail::Member("inputAxisName", &AxisState::inputAxisName),
      detail::Member("maxSpeed", &AxisState::maxSpeed),
      detail::Member("accelTime", &AxisState::accelTime),
      detail::Member("decelTime", &AxisState::decelTime),
      detail::Member("minValue", &AxisState::minValue),
      detail::Member("maxValue", &AxisState::maxValue),
      detail::Member("wrap", &AxisState::wrap),
      detail::Member("invert", &AxisState::invert),
  };
  return m;
}

const std::vector<detail::StructMember<OrbitRig>>& RigMembers() {
  static const std::vector<detail::StructMember<OrbitRig>> m = {
      detail::Member("height", &OrbitRig::height),
      detail::Member("radius", &OrbitRig::radius),
  };
  return m;
}

}  // namespace

Json FieldCodec<AxisState>::Schema() { return detail::StructSchema(AxisMembers()); }

void FieldCodec<AxisState>::Read(const Json& j, AxisState& out, FieldContext& ctx) {
  // Reading goes into a copy, so a rejected axis leaves out as it was, and the current speed is
  // carried over.
  AxisState a = out;
  if (!detail::ReadStruct(j, a, ctx, AxisMembers())) return;
  bool ok = true;
  auto notNegative = [&](const char* key, float v) {
    // The test is written as a passing one so that NaN, which fails it, is reported too.
    if (v >= 0.0f) return;
    detail::ErrorAt(ctx, key, fmt::format("{} cannot be negative, got {}", key, v));
    ok = false;
  };
  notNegative("maxSpeed", a.maxSpeed);
  notNegative("accelTime", a.accelTime);
  notNegative("decelTime", a.decelTime);
  // Equal limits are refused as well, since they leave no span to wrap over. The checks do not
  // stop at the first error, so one read can report several.
  if (!(a.maxValue > a.minValue)) {
    detail::ErrorAt(ctx, "maxValue",
                    fmt::format("maxValue ({}) must be greater than minValue ({})", a.maxValue, a.minValue));
    ok = false;
  }
  if (ok) out = std::move(a);
}

Json FieldCodec<AxisState>::Write(const AxisState& a) { return detail::WriteStruct(a, AxisMembers()); }

Json FieldCodec<OrbitRig>::Schema() { return detail::StructSchema(RigMembers()); }

void FieldCodec<OrbitRig>::Read(const Json& j, OrbitRig& out, FieldContext& ctx) {
  OrbitRig r = out;
  if (!detail::ReadStruct(j, r, ctx, RigMembers())) return;
  if (r.radius < 0.0f)
    return detail::ErrorAt(ctx, "radius",
                           fmt::format("an orbit radius cannot be negative, got {}", r.radius));
  out = r;
}

Json FieldCodec<OrbitRig>::Write(const OrbitRig& r) { return detail::WriteStruct(r, RigMembers()); }

HL_REGISTER(OrbitCamera, VirtualCamera) {
  t.field("xAxis", &OrbitCamera::xAxis);
  t.field("yAxis", &OrbitCamera::yAxis);
  t.field("topRig", &OrbitCamera::topRig);
  t.field("middleRig", &OrbitCamera::middleRig);
  t.field("bottomRig", &OrbitCamera::bottomRig);
}

}  // namespace hl
