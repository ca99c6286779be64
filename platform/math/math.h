#pragma once
// Named math helpers over glm for game code. Data convention: left-handed, y up, +z forward,
// +x right; a positive angle about y turns +z towards +x, about x turns +z towards -y (which is
// what glm::angleAxis does with these axes). All angles here are in degrees.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>

namespace hl {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Color = glm::vec4;  // r, g, b, a

inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kBack{0.0f, 0.0f, -1.0f};
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kDown{0.0f, -1.0f, 0.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kLeft{-1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kZero{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 kOne{1.0f, 1.0f, 1.0f};
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// ---- rotations ----------------------------------------------------------------------------

// Rotation from Euler angles: z is applied first, then x, then y (q = qy * qx * qz).
Quat Euler(Vec3 degrees);
inline Quat Euler(float x, float y, float z) { return Euler(Vec3(x, y, z)); }
// Inverse of Euler, each angle in [0, 360). x comes back in [0, 90] or [270, 360); at x = +-90
// (gimbal lock) z is reported as 0 and the whole turn about the vertical goes into y.
Vec3 EulerAngles(Quat q);

// Rotation whose +z is `forward` and whose +y lies in the plane of forward and `up`.
// Zero forward gives identity; forward parallel to up (or a zero up) gives the shortest turn
// from +z onto forward, so looking straight up or down keeps the heading of yaw 0.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
// Identity for a zero axis; the axis need not be unit length.
Quat AngleAxis(float degrees, Vec3 axis);
// Shortest-path spherical interpolation; t is clamped to 0..1.
Quat Slerp(Quat a, Quat b, float t);
Quat SlerpUnclamped(Quat a, Quat b, float t);
// Turns `from` towards `to` by at most maxDegrees, never past `to`. A negative step turns away,
// at most until the rotation is opposite to `to`.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
// Angle of the turn between two rotations, 0..180.
float Angle(Quat a, Quat b);
// The shortest rotation taking direction `from` onto `to` (neither need be unit); identity
// when either is zero; a half turn about some perpendicular when they are opposite.
Quat FromToRotation(Vec3 from, Vec3 to);

// ---- directions ---------------------------------------------------------------------------

// Unsigned angle between two vectors, 0..180; 0 when either is (nearly) zero.
float Angle(Vec3 from, Vec3 to);
// Angle with the sign of the turn about `axis` (positive as for AngleAxis(+, axis)).
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);
// Interpolates direction along the arc and magnitude linearly; t is clamped to 0..1.
Vec3 Slerp(Vec3 a, Vec3 b, float t);

Vec3 TransformDirection(Quat rotation, Vec3 direction);
Vec3 InverseTransformDirection(Quat rotation, Vec3 direction);
// `v` without its component along `normal` (which need not be unit); `v` for a zero normal.
Vec3 ProjectOnPlane(Vec3 v, Vec3 normal);
// `v` shortened to maxLength if longer; a maxLength of 0 or less gives zero.
Vec3 ClampMagnitude(Vec3 v, float maxLength);
// Unit vector, or zero when the length is 1e-5 or less.
Vec3 Normalized(Vec3 v);

// ---- scalars ------------------------------------------------------------------------------

float Clamp01(float t);
// min is tested first, so a reversed range gives min.
float Clamp(float value, float min, float max);
int Clamp(int value, int min, int max);
// a + b held at the int limits instead of wrapping (counters stored for the player).
int SaturatingAdd(int a, int b);

// t clamped to 0..1.
float Lerp(float a, float b, float t);
Vec2 Lerp(Vec2 a, Vec2 b, float t);
Vec3 Lerp(Vec3 a, Vec3 b, float t);
Color Lerp(Color a, Color b, float t);
float LerpUnclamped(float a, float b, float t);
Vec2 LerpUnclamped(Vec2 a, Vec2 b, float t);
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t);
Color LerpUnclamped(Color a, Color b, float t);
// Where `value` lies between a and b, clamped to 0..1; 0 when a == b.
float InverseLerp(float a, float b, float value);
// Interpolates from..to with the eased factor 3t^2 - 2t^3 (t clamped). Not glm::smoothstep,
// whose arguments are edges.
float SmoothStep(float from, float to, float t);

// Steps towards target by at most maxDelta without passing it; a negative step moves away.
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);

// No component is NaN or infinite.
inline bool IsFinite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Nearly-equal test scaled to the operands, with a floor for values near zero.
bool Approximately(float a, float b);

// Ties go to the even neighbour (0.5 -> 0, 1.5 -> 2, -2.5 -> -2), independent of the FPU
// rounding mode. Never returns negative zero, so "-0" cannot leak into displayed numbers.
float RoundHalfToEven(float v);
double RoundHalfToEven(double v);
// Half to even, saturated to the int range; NaN gives 0.
int RoundToInt(float v);

// t wrapped into [0, length); 0 for a length of 0 or less.
float Repeat(float t, float length);
// Shortest signed difference target - current between two angles, in (-180, 180].
float DeltaAngle(float current, float target);

// Critically damped spring towards target. `velocity` is carried between calls. Never
// overshoots the target; a deltaTime of 0 or less changes nothing; a negative maxSpeed counts
// as 0.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = kInfinity);
// Damping of animation float parameters: SmoothDamp over dampTime, and a dampTime of 0 or less
// jumps straight to target (and stops the velocity).
float DampTowards(float current, float target, float& velocity, float dampTime, float deltaTime);

}  // namespace hl
