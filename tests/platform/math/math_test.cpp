// Math helpers: Euler order and decomposition, look rotations, rounding, damping, the
// nearly-equal test and the smaller helpers whose edges game code leans on.
#include "platform/math/math.h"
#include "platform/math/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace hl {
namespace {

::testing::AssertionResult Near(Vec3 expected, Vec3 actual, float tol = 1e-4f) {
  // A NaN in either vector makes this comparison false, so it is reported as a mismatch.
  if (glm::length(expected - actual) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ") got (" << actual.x
         << ", " << actual.y << ", " << actual.z << ")";
}

// Angles compared on the circle, so 359.99999 matches 0.
::testing::AssertionResult NearDegrees(Vec3 expected, Vec3 actual, float tol = 1e-3f) {
  // Each angle is compared by itself, so two triples for the same rotation, such as (180, 0, 0)
  // and (0, 180, 180), do not match.
  for (int i = 0; i < 3; ++i)
    if (std::abs(DeltaAngle(expected[i], actual[i])) > tol)
      return ::testing::AssertionFailure()
             << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ") got ("
             << actual.x << ", " << actual.y << ", " << actual.z << ")";
  return ::testing::AssertionSuccess();
}

TEST(Euler, TurnsAxesInTheGameConventionAndOrderZThenXThenY) {
  struct Case {
    Vec3 degrees, input, expected;
  } cases[] = {
      {{0, 90, 0}, kForward, kRight},   // yaw turns +z towards +x
      {{90, 0, 0}, kForward, kDown},    // pitch turns +z towards -y
      {{0, 0, 90}, kRight, kUp},        // roll turns +x towards +y
      {{90, 90, 0}, kRight, kBack},     // x before y (y first would give up)
      {{0, 90, 90}, kRight, kUp},       // z before y (y first would give back)
      {{90, 0, 90}, kRight, kForward},  // z before x (x first would give up)
      {{0, -90, 0}, kForward, kLeft},
      {{0, 180, 0}, kForward, kBack},
      {{30, 0, 0}, kForward, {0, -0.5f, std::sqrt(3.0f) / 2}},
  };
  // In the fourth case pitch leaves +x alone and yaw then takes it to -z. In the other order yaw
  // would give -z first and pitch would turn that to up, so the case tells the two orders apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z);
    EXPECT_TRUE(Near(c.expected, Euler(c.degrees) * c.input));
    EXPECT_TRUE(Near(c.expected, TransformDirection(Euler(c.degrees), c.input)));
    // The inverse must take the expected result back to the input.
    EXPECT_TRUE(Near(c.input, InverseTransformDirection(Euler(c.degrees), c.expected)));
  }
}

TEST(Euler, AnglesReadBackInZeroTo360) {
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{400, 0, 0}, {40, 0, 0}},
      {{-90, 0, 0}, {270, 0, 0}},
      {{90, 30, 0}, {90, 30, 0}},     // gimbal lock: the vertical turn stays in y
      {{90, 30, 20}, {90, 10, 0}},    // at x = 90 only y - z is defined
      {{270, 30, 20}, {270, 50, 0}},  // at x = -90 only y + z is defined
      {{180, 0, 0}, {0, 180, 180}},   // x is kept within +-90
      {{0, 359.5f, 0}, {0, 359.5f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in.x << ", " << c.in.y << ", " << c.in.z);
    EXPECT_TRUE(NearDegrees(c.out, EulerAngles(Euler(c.in))));
  }

  // Every rotation comes back as itself, with each angle strictly below 360.
  for (float x = -180; x <= 180; x += 22.5f)
    for (float y = -180; y <= 180; y += 37.5f)
      for (float z = -180; z <= 180; z += 45) {
        // The check compares rotations and not angles, since x beyond 90 comes back as a different
        // triple. The x steps land exactly on -90 and 90, so gimbal lock is covered too.
        Quat q = Euler(x, y, z);
        Vec3 e = EulerAngles(q);
        for (int i = 0; i < 3; ++i) {
          ASSERT_GE(e[i], 0.0f);
          ASSERT_LT(e[i], 360.0f);
        }
        ASSERT_LT(Angle(q, Euler(e)), 1e-3f) << x << ", " << y << ", " << z;
      }
  // A hair below zero must not round up to 360.
  Vec3 e = EulerAngles(glm::normalize(Quat(1.0f, 0.0f, -1e-9f, 0.0f)));
  // The yaw here is about -1e-7 degrees. Adding 360 to it in float gives exactly 360, which lies
  // outside the promised range.
  EXPECT_LT(e.y, 360.0f);
}

TEST(LookRotation, PointsForwardAndKeepsUpInPlane) {
  const Vec3 dirs[] = {{0, 0, 1},      {1, 0, 0},  {0, 0, -1},    {1, 1, 1},
                       {-3, 0.5f, -2}, {0, -1, 1}, {0.001f, 1, 0}};
  for (Vec3 d : dirs) {
    SCOPED_TRACE(::testing::Message() << d.x << ", " << d.y << ", " << d.z);
    // The directions are not unit length, so LookRotation has to cope with any scale; the last one
    // is almost vertical, close to where yaw stops being defined.
    Quat q = LookRotation(d);
    EXPECT_TRUE(Near(glm::normalize(d), q * kForward));
    EXPECT_NEAR(0.0f, glm::dot(q * kRight, kUp), 1e-4f);  // no roll
    // A level right axis also fits an upside-down view, so up is checked separately.
    EXPECT_GT(glm::dot(q * kUp, kUp), 0.0f);
    // The direction must survive the trip through Euler angles and back.
    EXPECT_TRUE(Near(glm::normalize(d), LookRotation(Euler(EulerAngles(q)) * kForward) * kForward));
  }
  EXPECT_TRUE(NearDegrees({0, 90, 0}, EulerAngles(LookRotation(kRight))));
  EXPECT_TRUE(NearDegrees({45, 0, 0}, EulerAngles(LookRotation({0, -1, 1}))));
  // With left as the up vector, the view rolls by 90, since roll turns +y towards -x.
  EXPECT_TRUE(NearDegrees({0, 0, 90}, EulerAngles(LookRotation(kForward, kLeft))));
}

TEST(LookRotation, DegenerateInputs) {
  // A zero direction gives the exact identity; normalising it would divide by zero.
  EXPECT_EQ(Quat(1, 0, 0, 0), LookRotation(kZero));
  // Looking straight up or down along the up vector: forward is still honoured, yaw 0.
  EXPECT_TRUE(Near(kUp, LookRotation(kUp) * kForward));
  // Looking up is a pitch of -90, which reads back as 270.
  EXPECT_TRUE(NearDegrees({270, 0, 0}, EulerAngles(LookRotation(kUp))));
  EXPECT_TRUE(NearDegrees({90, 0, 0}, EulerAngles(LookRotation(kDown * 5.0f))));
  // The up hint is parallel to the view direction and so cannot fix the roll.
  EXPECT_TRUE(Near(kBack, LookRotation(kBack, kForward) * kForward));
  EXPECT_TRUE(Near(kUp, LookRotation(kBack, kForward) * kUp));  // a half turn about y
  EXPECT_TRUE(Near(kRight, LookRotation(kRight, kZero) * kForward));
}

TEST(Rotation, AnglesSlerpAndRotateTowards) {
  Quat a = Euler(0, 0, 0), b = Euler(0, 90, 0);
  EXPECT_NEAR(90.0f, Angle(a, b), 1e-4f);
  EXPECT_NEAR(0.0f, Angle(b, -b), 1e-4f);  // same rotation, other sign
  // The cosine of half this angle is about 1 - 4e-9, which float rounds to 1. An angle taken from
  // a float acos alone would read 0.
  EXPECT_NEAR(0.01f, Angle(a, Euler(0.01f, 0, 0)), 1e-5f);
  EXPECT_TRUE(NearDegrees({0, 45, 0}, EulerAngles(Slerp(a, b, 0.5f))));
  EXPECT_TRUE(NearDegrees({0, 90, 0}, EulerAngles(Slerp(a, b, 7.0f))));  // clamped
  // From 300 to 0 the short way is 60 degrees, so halfway is 330; the long way would give 150.
  EXPECT_TRUE(NearDegrees({0, 330, 0}, EulerAngles(Slerp(Euler(0, 300, 0), Euler(0, 0, 0), 0.5f))));
  EXPECT_TRUE(NearDegrees({0, 30, 0}, EulerAngles(RotateTowards(a, b, 30))));
  EXPECT_EQ(b, RotateTowards(a, b, 200));  // never past the target
  // A negative step turns away from the target, 90 + 30 = 120, and stops at the opposite rotation,
  // 180, however large the step.
  EXPECT_NEAR(120.0f, Angle(RotateTowards(a, b, -30), b), 1e-3f);
  EXPECT_NEAR(180.0f, Angle(RotateTowards(a, b, -500), b), 1e-3f);
  EXPECT_TRUE(Near(kRight, AngleAxis(90, kUp * 3.0f) * kForward));
  EXPECT_EQ(Quat(1, 0, 0, 0), AngleAxis(90, kZero));
}

TEST(Directions, AnglesAndSphericalInterpolation) {
  EXPECT_NEAR(90.0f, Angle(kForward, kRight), 1e-4f);
  EXPECT_NEAR(180.0f, Angle(kForward, kBack), 1e-4f);
  EXPECT_NEAR(0.0f, Angle(kForward * 1000.0f, kForward), 1e-4f);
  // A zero vector has no direction, so the angle is defined as 0 instead of NaN.
  EXPECT_EQ(0.0f, Angle(kZero, kForward));
  EXPECT_NEAR(90.0f, SignedAngle(kForward, kRight, kUp), 1e-4f);
  EXPECT_NEAR(-90.0f, SignedAngle(kForward, kLeft, kUp), 1e-4f);

  // Direction and length are interpolated separately: the length goes from 2 to 4 and is 3
  // halfway, where a straight lerp would give about 2.24.
  Vec3 mid = Slerp(kForward * 2.0f, kRight * 4.0f, 0.5f);
  EXPECT_NEAR(3.0f, glm::length(mid), 1e-4f);
  EXPECT_NEAR(45.0f, Angle(kForward, mid), 1e-3f);
  EXPECT_TRUE(Near(kRight * 4.0f, Slerp(kForward * 2.0f, kRight * 4.0f, 2.0f)));
  Vec3 half = Slerp(kForward, kBack, 0.5f);  // opposite: some perpendicular, unit length
  EXPECT_NEAR(1.0f, glm::length(half), 1e-4f);
  EXPECT_NEAR(90.0f, Angle(kForward, half), 1e-3f);
  // The zero end has no direction, so the other end's is used and only the length is blended.
  EXPECT_TRUE(Near({0, 0, 1.5f}, Slerp(kZero, kForward * 3.0f, 0.5f)));
}

TEST(RoundHalfToEven, TiesGoToEvenWithoutNegativeZero) {
  // The inputs are doubles so that one table drives both overloads. 0.49999997 is there because
  // adding 0.5 in float gives 1, so rounding by floor(x + 0.5) would be wrong.
  struct Case {
    double in, out;
  } cases[] = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},     {-0.5, 0},       {-1.5, -2},
      {-2.5, -2}, {2.4, 2},   {2.6, 3},   {-2.6, -3},   {0.0, 0},        {-0.0, 0},
      {-0.4, 0},  {59.5, 60}, {58.5, 58}, {1e10, 1e10}, {0.49999997, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    float f = RoundHalfToEven(static_cast<float>(c.in));
    double d = RoundHalfToEven(c.in);
    EXPECT_EQ(static_cast<float>(c.out), f);
    EXPECT_EQ(c.out, d);
    // EXPECT_EQ treats -0 and 0 as equal, so the sign bit needs a check of its own.
    EXPECT_FALSE(f == 0.0f && std::signbit(f));  // "-0" must never reach a label
    EXPECT_FALSE(d == 0.0 && std::signbit(d));
    // Leaves out 1e10, which does not fit in an int; that cast would be undefined.
    if (std::abs(c.in) < 1e9) {
      EXPECT_EQ(static_cast<int>(c.out), RoundToInt(static_cast<float>(c.in)));
    }
  }
  EXPECT_TRUE(std::isnan(RoundHalfToEven(NAN)));
  // Casting NaN or an oversized float to int is undefined in C++, so RoundToInt must settle these
  // cases itself: 0 for NaN, the nearest int limit otherwise.
  EXPECT_EQ(0, RoundToInt(NAN));
  EXPECT_EQ(INT_MAX, RoundToInt(1e20f));
  EXPECT_EQ(INT_MIN, RoundToInt(-1e20f));
  EXPECT_EQ(INT_MAX, RoundToInt(INFINITY));
}

TEST(SmoothDamp, ConvergesWithoutOvershoot) {
  struct Case {
    float from, to, smoothTime, dt, maxSpeed;
  } cases[] = {
      {0, 10, 0.3f, 1 / 60.0f, kInfinity}, {10, -5, 0.1f, 1 / 30.0f, kInfinity},
      {0, 1, 0.05f, 0.5f, kInfinity},  // frame far longer than the smoothing time
      {0, 100, 0.2f, 0.02f, 20.0f},    // speed-limited
      {5, 5.001f, 1.0f, 0.02f, kInfinity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to << " in " << c.smoothTime);
    float x = c.from, v = 0;
    // Multiplying by the sign lets the same two checks serve rising and falling cases.
    const float dir = c.to > c.from ? 1.0f : -1.0f;
    // Ten simulated seconds leave room for the speed-limited case, which needs at least 100 / 20 =
    // 5 of them.
    for (float t = 0; t < 10.0f; t += c.dt) {
      float next = SmoothDamp(x, c.to, v, c.smoothTime, c.dt, c.maxSpeed);
      ASSERT_GE((next - x) * dir, 0.0f);     // monotone
      ASSERT_LE((next - c.to) * dir, 0.0f);  // never past the target
      // The small factor and offset allow for float rounding. With an infinite speed limit this
      // check always holds.
      ASSERT_LE(std::abs(next - x), c.maxSpeed * c.dt * 1.001f + 1e-6f);
      x = next;
    }
    EXPECT_NEAR(c.to, x, 1e-3f);
  }

  // Arriving with speed: the target is where it stops.
  float x = 0.99f, v = 50.0f;
  // At speed 50 a 0.02 s step could cover a full unit, far past the 0.01 that is left. The
  // velocity must be cleared as well, or it would carry over into the next call.
  EXPECT_EQ(1.0f, SmoothDamp(x, 1.0f, v, 0.3f, 0.02f));
  EXPECT_EQ(0.0f, v);
  // No time passes: nothing moves, no NaN.
  v = 3.0f;
  EXPECT_EQ(2.0f, SmoothDamp(2.0f, 4.0f, v, 0.3f, 0.0f));
  EXPECT_EQ(3.0f, v);
}

TEST(DampTowards, ZeroTimeJumpsOtherwiseDamps) {
  // Starts with a velocity so that the jump can be seen to clear it.
  float v = 4.0f;
  EXPECT_EQ(0.7f, DampTowards(0.0f, 0.7f, v, 0.0f, 0.016f));
  EXPECT_EQ(0.0f, v);
  float x = 0.0f;
  // Six frames add up to 0.1 s, the damping time itself, so the value must be on its way but not
  // there. The 120 frames below add two seconds, enough to settle.
  for (int i = 0; i < 6; ++i) x = DampTowards(x, 1.0f, v, 0.1f, 1 / 60.0f);
  EXPECT_GT(x, 0.2f);
  EXPECT_LT(x, 1.0f);
  for (int i = 0; i < 120; ++i) x = DampTowards(x, 1.0f, v, 0.1f, 1 / 60.0f);
  EXPECT_NEAR(1.0f, x, 1e-4f);
}

TEST(Approximately, ScalesWithMagnitudeAndHasAFloor) {
  // At 1e6 the allowed gap lies between 0.5 and 2. Near zero it lies between 9e-7 and 1e-5, where
  // a purely relative tolerance would shrink to nothing. Infinity must equal itself although the
  // difference of two infinities is NaN.
  struct Case {
    float a, b;
    bool equal;
  } cases[] = {
      {1.0f, 1.0f + 1e-7f, true}, {0.0f, 1e-7f, true},        {0.0f, 9e-7f, true},  {0.0f, 1e-5f, false},
      {1e6f, 1e6f + 0.5f, true},  {1e6f, 1e6f + 2.0f, false}, {-1.0f, 1.0f, false}, {0.3f, 0.1f + 0.2f, true},
      {INFINITY, INFINITY, true}, {NAN, NAN, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.equal, Approximately(c.a, c.b)) << c.a << " vs " << c.b;
    // Swapping the arguments must not change the answer.
    EXPECT_EQ(c.equal, Approximately(c.b, c.a)) << c.b << " vs " << c.a;
  }
}

TEST(ScalarHelpers, EdgesThatGameCodeRelies) {
  // In float -1e-8 + 360 rounds to 360, so the result has to wrap to 0.
  EXPECT_EQ(0.0f, Repeat(-1e-8f, 360.0f));  // [0, length), never length itself
  EXPECT_NEAR(350.0f, Repeat(-10.0f, 360.0f), 1e-4f);
  EXPECT_NEAR(1.5f, Repeat(7.5f, 3.0f), 1e-6f);
  // A zero length gives 0 instead of a division by zero.
  EXPECT_EQ(0.0f, Repeat(5.0f, 0.0f));
  EXPECT_NEAR(20.0f, DeltaAngle(350.0f, 10.0f), 1e-4f);
  EXPECT_NEAR(-20.0f, DeltaAngle(10.0f, 350.0f), 1e-4f);
  // Exactly half a turn could go either way; here it reads as +180.
  EXPECT_NEAR(180.0f, DeltaAngle(10.0f, 190.0f), 1e-4f);
  // An empty range has no position inside it and gives 0.
  EXPECT_EQ(0.0f, InverseLerp(2.0f, 2.0f, 5.0f));
  EXPECT_NEAR(0.25f, InverseLerp(2.0f, 6.0f, 3.0f), 1e-6f);
  EXPECT_EQ(1.0f, InverseLerp(2.0f, 6.0f, 9.0f));
  EXPECT_EQ(10.0f, Lerp(0.0f, 10.0f, 3.0f));
  EXPECT_EQ(30.0f, LerpUnclamped(0.0f, 10.0f, 3.0f));
  EXPECT_EQ(Color(1, 0.5f, 0, 1), Lerp(Color(1, 0, 0, 1), Color(1, 1, 0, 1), 0.5f));
  EXPECT_NEAR(5.0f, SmoothStep(0.0f, 10.0f, 0.5f), 1e-6f);
  // 3 * 0.25^2 - 2 * 0.25^3 = 0.15625, times the range of 10.
  EXPECT_NEAR(1.5625f, SmoothStep(0.0f, 10.0f, 0.25f), 1e-5f);
  EXPECT_EQ(3.0f, Clamp(7.0f, 1.0f, 3.0f));
  EXPECT_EQ(1, Clamp(-7, 1, 3));
  EXPECT_EQ(4.0f, MoveTowards(3.0f, 4.0f, 2.0f));
  EXPECT_EQ(2.5f, MoveTowards(3.0f, -4.0f, 0.5f));
  EXPECT_TRUE(Near({0, 0, 1}, MoveTowards(kZero, {0, 0, 5}, 1.0f)));
  EXPECT_TRUE(Near({0, 0, 5}, MoveTowards(kZero, {0, 0, 5}, 10.0f)));
  EXPECT_TRUE(Near({3, 0, 0}, ClampMagnitude({6, 0, 0}, 3.0f)));
  EXPECT_TRUE(Near({1, 2, 0}, ClampMagnitude({1, 2, 0}, 3.0f)));
  EXPECT_EQ(kZero, ClampMagnitude({6, 0, 0}, -3.0f));  // not flipped
  // A vector this short counts as zero, while one of length 1e-3 below is still normalised.
  EXPECT_EQ(kZero, Normalized({1e-6f, 0, 0}));
  EXPECT_TRUE(Near(kUp, Normalized({0, 1e-3f, 0})));
  // The normal has length 2, so the projection must allow for its scale. A zero normal defines no
  // plane and leaves the vector as it is.
  EXPECT_TRUE(Near({1, 0, 1}, ProjectOnPlane({1, 5, 1}, kUp * 2.0f)));
  EXPECT_TRUE(Near({1, 5, 1}, ProjectOnPlane({1, 5, 1}, kZero)));
}

TEST(Random, FloatRangeStaysInsideBothEndsAndEmptyRangesGiveTheMinimum) {
  // A fixed seed makes the draws repeatable, so the checks on the extremes do not fail by chance
  // on some runs.
  SeedRandom(7);
  // Both start on the wrong side of the range, so the first draw replaces them.
  float lo = 1.0f, hi = 0.0f;
  for (int i = 0; i < 2000; ++i) {
    float r = RandomRange(0.0f, 0.3f);
    ASSERT_GE(r, 0.0f);
    ASSERT_LE(r, 0.3f);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  // Evenly spread draws would put about 67 of the 2000 in each of these end strips, so missing one
  // points to a range that is not fully covered.
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 0.29f);
  EXPECT_EQ(RandomRange(2.0f, 2.0f), 2.0f);
  // A reversed range counts as empty and returns the first argument.
  EXPECT_EQ(RandomRange(0.0f, -1.0f), 0.0f);
}

}  // namespace
}  // namespace hl

namespace hl {
namespace {

TEST(FromToRotation, TakesOneDirectionOntoAnother) {
  // The pairs include unequal lengths, equal directions and two exact opposites. For opposites the
  // cross product is zero, so the turn needs some other perpendicular axis.
  for (auto [from, to] : std::vector<std::pair<Vec3, Vec3>>{{{0, 1, 0}, {1, 0, 0}},
                                                            {{0, 2, 0}, {0, 0, -3}},
                                                            {{1, 2, 3}, {1, 2, 3}},
                                                            {{0, 1, 0}, {0, -1, 0}},
                                                            {{1, 0, 0}, {-1, 0, 0}},
                                                            {{0.3f, -1, 0.2f}, {-0.1f, 0.4f, 1}}}) {
    // A rotation keeps length, so both sides are normalised and only the direction is compared.
    const Vec3 turned = FromToRotation(from, to) * glm::normalize(from);
    EXPECT_LT(glm::distance(turned, glm::normalize(to)), 1e-5f) << from.x << from.y << from.z;
  }
  // No turn is defined from a zero vector, so the result is the exact identity.
  EXPECT_EQ(FromToRotation({0, 0, 0}, {1, 0, 0}), Quat(1, 0, 0, 0));
}

}  // namespace
}  // namespace hl
