#include "platform/math/math.h"

#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace hl {

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 0.017453292519943295;

// Wraps degrees into [0, 360) after the narrowing to float: a value a hair below 0 would
// otherwise round up to exactly 360.
float WrapDegrees(double d) {
  double r = std::fmod(d, 360.0);
  if (r < 0.0) r += 360.0;
  float f = static_cast<float>(r);
  return f >= 360.0f ? 0.0f : f;
}

glm::dquat ToDouble(const Quat& q) { return glm::dquat(q.w, q.x, q.y, q.z); }
Quat ToFloat(const glm::dquat& q) {
  return glm::normalize(Quat(static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y),
                             static_cast<float>(q.z)));
}

}  // namespace

// ---- rotations ----------------------------------------------------------------------------

Quat Euler(Vec3 degrees) {
  // Built in double so that composed angles such as (90, 30, 0) survive the round trip exactly.
  glm::dquat qx = glm::angleAxis(degrees.x * kDegToRad, glm::dvec3(1, 0, 0));
  glm::dquat qy = glm::angleAxis(degrees.y * kDegToRad, glm::dvec3(0, 1, 0));
  glm::dquat qz = glm::angleAxis(degrees.z * kDegToRad, glm::dvec3(0, 0, 1));
  return ToFloat(qy * qx * qz);
}

Vec3 EulerAngles(Quat qf) {
  if (glm::length(ToDouble(qf)) == 0.0) return Vec3(0.0f);
  glm::dquat q = glm::normalize(ToDouble(qf));
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  // Rotation matrix entries (row, column) of R = Ry * Rx * Rz:
  //   m12 = -sin(ax), m02 = sin(ay)cos(ax), m22 = cos(ay)cos(ax),
  //   m10 = cos(ax)sin(az), m11 = cos(ax)cos(az).
  const double m00 = 1 - 2 * (y * y + z * z);
  const double m01 = 2 * (x * y - w * z);
  const double m02 = 2 * (x * z + w * y);
  const double m10 = 2 * (x * y + w * z);
  const double m11 = 1 - 2 * (x * x + z * z);
  const double m12 = 2 * (y * z - w * x);
  const double m22 = 1 - 2 * (x * x + y * y);
  const double sinX = std::clamp(-m12, -1.0, 1.0);
  const double cosX = std::sqrt(m02 * m02 + m22 * m22);
  double ax, ay, az;
  // Below this, y and z only differ by float noise in the quaternion; report the whole
  // vertical turn as y so that authored values like (90, 30, 0) read back as written.
  if (cosX < 1e-6) {
    ax = sinX > 0 ? 90.0 : -90.0;
    az = 0.0;
    ay = std::atan2(m01 * (sinX > 0 ? 1.0 : -1.0), m00) * kRadToDeg;
  } else {
    ax = std::atan2(sinX, cosX) * kRadToDeg;
    ay = std::atan2(m02, m22) * kRadToDeg;
    az = std::atan2(m10, m11) * kRadToDeg;
  }
  return Vec3(WrapDegrees(ax), WrapDegrees(ay), WrapDegrees(az));
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = Normalized(forward);
  if (f == kZero) return Quat(1, 0, 0, 0);
  Vec3 right = glm::cross(Normalized(up), f);
  if (glm::dot(right, right) < 1e-12f) {
    // No plane to take "up" from: the shortest turn from +z keeps yaw 0 when looking straight
    // up or down. Straight back is a half turn about y, not about an arbitrary axis.
    if (glm::dot(f, kForward) < -0.999999f) return Quat(0, 0, 1, 0);
    return glm::normalize(glm::rotation(kForward, f));
  }
  right = glm::normalize(right);
  Vec3 u = glm::cross(f, right);
  return glm::normalize(glm::quat_cast(glm::mat3(right, u, f)));
}

Quat AngleAxis(float degrees, Vec3 axis) {
  Vec3 n = Normalized(axis);
  if (n == kZero) return Quat(1, 0, 0, 0);
  return glm::angleAxis(glm::radians(degrees), n);
}

Quat Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

Quat SlerpUnclamped(Quat a, Quat b, float t) {
  // The shorter way round: q and -q are the same rotation.
  float d = glm::dot(a, b);
  if (d < 0.0f) {
    b = -b;
    d = -d;
  }
  if (t == 1.0f) return glm::normalize(b);  // the ends exactly (a look at full weight)
  if (d > 1.0f - glm::epsilon<float>()) return glm::normalize(a * (1.0f - t) + b * t);
  // sin((1 - t) theta) = sin(theta) cos(t theta) - cos(theta) sin(t theta): one sine and cosine
  // of one angle instead of three sines.
  const float theta = std::acos(d);
  const float wb = std::sin(t * theta) / std::sqrt((1.0f - d) * (1.0f + d));
  const float wa = std::cos(t * theta) - d * wb;
  return glm::normalize(a * wa + b * wb);
}

float Angle(Quat a, Quat b) {
  // atan2 of the relative rotation keeps small angles exact where acos(dot) would not, and
  // does not care whether the inputs are unit length.
  glm::dquat r = glm::conjugate(ToDouble(a)) * ToDouble(b);
  double v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return static_cast<float>(2.0 * std::atan2(v, std::abs(r.w)) * kRadToDeg);
}

Quat FromToRotation(Vec3 from, Vec3 to) {
  const float ff = glm::dot(from, from), tt = glm::dot(to, to);
  if (ff < 1e-12f || tt < 1e-12f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // Neither is normalised: the cosine of the angle between them is d / len.
  const float len = std::sqrt(ff) * std::sqrt(tt);
  const float d = glm::dot(from, to);
  if (d >= len * (1.0f - 1e-7f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  if (d <= -len * (1.0f - 1e-6f)) {
    const Vec3 f = from / std::sqrt(ff);
    return glm::angleAxis(glm::pi<float>(),
                          glm::normalize(glm::cross(f, std::fabs(f.x) < 0.9f ? kRight : kUp)));
  }
  const glm::vec3 c = glm::cross(from, to);
  // Half-way quaternion: (len + d, c) normalised is the rotation by the angle between them.
  return glm::normalize(glm::quat(len + d, c.x, c.y, c.z));
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f) return maxDegrees >= 0.0f ? to : from;
  float t = maxDegrees / angle;
  if (t >= 1.0f) return to;
  // Moving away stops at the rotation opposite to `to` (an angle of 180 between them).
  t = std::max(t, (angle - 180.0f) / angle);
  return SlerpUnclamped(from, to, t);
}

// ---- directions ---------------------------------------------------------------------------

float Angle(Vec3 from, Vec3 to) {
  glm::dvec3 a(from), b(to);
  if (std::sqrt(glm::dot(a, a) * glm::dot(b, b)) < 1e-15) return 0.0f;
  return static_cast<float>(std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b)) * kRadToDeg);
}

float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  float angle = Angle(from, to);
  return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -angle : angle;
}

Vec3 Slerp(Vec3 a, Vec3 b, float t) {
  t = Clamp01(t);
  float la = glm::length(a), lb = glm::length(b);
  if (la <= 1e-5f || lb <= 1e-5f) return LerpUnclamped(a, b, t);
  Vec3 da = a / la, db = b / lb;
  float length = LerpUnclamped(la, lb, t);
  Vec3 axis = glm::cross(da, db);
  float dot = glm::dot(da, db);
  if (glm::dot(axis, axis) < 1e-12f) {
    if (dot > 0.0f) return Normalized(LerpUnclamped(da, db, t)) * length;
    // Opposite directions: any perpendicular axis is as good as another; prefer one that
    // keeps the arc horizontal for horizontal inputs.
    axis = glm::cross(da, kUp);
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(da, kRight);
  }
  float angle = std::atan2(glm::length(glm::cross(da, db)), dot);
  return glm::angleAxis(angle * t, glm::normalize(axis)) * da * length;
}

Vec3 TransformDirection(Quat rotation, Vec3 direction) { return rotation * direction; }

Vec3 InverseTransformDirection(Quat rotation, Vec3 direction) { return glm::inverse(rotation) * direction; }

Vec3 ProjectOnPlane(Vec3 v, Vec3 normal) {
  float sq = glm::dot(normal, normal);
  if (sq <= 1e-10f) return v;
  return v - normal * (glm::dot(v, normal) / sq);
}

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
  if (!(maxLength > 0.0f)) return kZero;
  float sq = glm::dot(v, v);
  if (sq <= maxLength * maxLength) return v;
  return v * (maxLength / std::sqrt(sq));
}

Vec3 Normalized(Vec3 v) {
  float len = glm::length(v);
  return len > 1e-5f ? v / len : kZero;
}

// ---- scalars ------------------------------------------------------------------------------

float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }
float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
int Clamp(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }

int SaturatingAdd(int a, int b) {
  int sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
Vec2 LerpUnclamped(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Color LerpUnclamped(Color a, Color b, float t) { return a + (b - a) * t; }
float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
Vec2 Lerp(Vec2 a, Vec2 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
Color Lerp(Color a, Color b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

float InverseLerp(float a, float b, float value) { return a == b ? 0.0f : Clamp01((value - a) / (b - a)); }

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = t * t * (3.0f - 2.0f * t);
  return LerpUnclamped(from, to, t);
}

float MoveTowards(float current, float target, float maxDelta) {
  float d = target - current;
  if (std::abs(d) <= maxDelta) return target;
  return current + (d < 0.0f ? -maxDelta : maxDelta);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
  Vec3 d = target - current;
  float dist = glm::length(d);
  if (dist == 0.0f || dist <= maxDelta) return target;
  return current + d * (maxDelta / dist);
}

bool Approximately(float a, float b) {
  if (a == b) return true;  // also infinities, whose difference is NaN
  return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), FLT_EPSILON * 8.0f);
}

namespace {
template <class F>
F RoundEven(F v) {
  if (!std::isfinite(v)) return v;
  F fl = std::floor(v);
  F diff = v - fl;  // exact: the fractional bits of v
  F r;
  if (diff > F(0.5)) {
    r = fl + 1;
  } else if (diff < F(0.5)) {
    r = fl;
  } else {
    r = std::fmod(fl, F(2)) == 0 ? fl : fl + 1;
  }
  return r + F(0);  // -0 + 0 is +0
}
}  // namespace

float RoundHalfToEven(float v) { return RoundEven(v); }
double RoundHalfToEven(double v) { return RoundEven(v); }

int RoundToInt(float v) {
  if (std::isnan(v)) return 0;
  float r = RoundHalfToEven(v);
  if (r >= 2147483648.0f) return INT_MAX;
  if (r < -2147483648.0f) return INT_MIN;
  return static_cast<int>(r);
}

float Repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  float r = std::fmod(t, length);
  if (r < 0.0f) r += length;
  return r >= length ? 0.0f : r;
}

float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  maxSpeed = std::max(0.0f, maxSpeed);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float originalTo = target;
  const float maxChange = maxSpeed * smoothTime;
  float change = Clamp(current - target, -maxChange, maxChange);
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // Passing the target means we have arrived: stop there rather than swing back.
  const float before = originalTo - current, after = originalTo - output;
  if ((before > 0.0f && after < 0.0f) || (before < 0.0f && after > 0.0f)) {
    output = originalTo;
    velocity = 0.0f;
  }
  return output;
}

float DampTowards(float current, float target, float& velocity, float dampTime, float deltaTime) {
  if (!(dampTime > 0.0f)) {
    velocity = 0.0f;
    return target;
  }
  return SmoothDamp(current, target, velocity, dampTime, deltaTime);
}

}  // namespace hl
