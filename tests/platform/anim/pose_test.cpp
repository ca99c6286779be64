#include "platform/anim/pose.h"
#include "platform/math/math.h"

#include <gtest/gtest.h>
#include <glm/gtx/quaternion.hpp>

namespace hl::test {
namespace {

float DegreesBetween(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(glm::angle(glm::normalize(glm::inverse(a) * b)));
}

// One bone turning about y: 0 degrees at 0 s, 90 at 0.5 s, 180 at 0.75 s; clip 1 s long.
BoneCurve YawCurve() {
  BoneCurve c;
  c.bone = "Spine";
  c.rotationTimes = {0.0f, 0.5f, 0.75f};
  c.rotations = {Euler(0, 0, 0), Euler(0, 90, 0), Euler(0, 180, 0)};
  c.positionTimes = {0.0f, 1.0f};
  c.positions = {{0, 1, 0}, {0, 2, 0}};
  return c;
}

TEST(PoseSampling, AtKeysBetweenKeysAndAcrossTheLoopSeam) {
  const BoneCurve c = YawCurve();
  struct Case {
    float time;
    bool loop;
    float yaw;
  };
  for (const Case& k : {Case{0.0f, true, 0}, Case{0.5f, true, 90}, Case{0.75f, false, 180},
                        Case{0.25f, true, 45},     // half way, spherically
                        Case{0.625f, true, 135},   //
                        Case{0.875f, true, 90},    // half way back round the seam to the first key
                        Case{1.875f, true, 90},    // a second loop
                        Case{-0.125f, true, 90},   // playing backwards over the seam
                        Case{0.875f, false, 180},  // no loop: the last key holds
                        Case{5.0f, false, 180}}) {
    const float t = ClipTime(k.time, 1.0f, k.loop);
    const glm::quat q = SampleRotation(c, t, 1.0f, k.loop);
    EXPECT_NEAR(DegreesBetween(q, Euler(0, k.yaw, 0)), 0.0f, 0.01f) << "t=" << k.time << " loop=" << k.loop;
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
  }
  // Spherical, not linear: a quarter of the way along a 90-degree span is 22.5 degrees.
  EXPECT_NEAR(DegreesBetween(SampleRotation(c, 0.125f, 1.0f, true), Euler(0, 22.5f, 0)), 0.0f, 0.01f);
  EXPECT_NEAR(SamplePosition(c, 0.25f, 1.0f, true).y, 1.25f, 1e-6f);
}

TEST(PoseSampling, ClipWritesOnlyTheBonesItDrivesAndBlendsByWeightAndMask) {
  AnimationClip clip;
  clip.length = 1.0f;
  clip.loop = true;
  clip.bones = {YawCurve()};
  Pose pose;
  pose.rotations.assign(3, glm::quat(1, 0, 0, 0));
  pose.positions.assign(3, glm::vec3(7));
  uint8_t touched[3] = {0, 0, 0};
  SampleClip(clip, {1}, 0.5f, true, 2.0f, pose, touched);
  EXPECT_NEAR(DegreesBetween(pose.rotations[1], Euler(0, 90, 0)), 0.0f, 0.01f);
  EXPECT_NEAR(pose.positions[1].y, 3.0f, 1e-5f);  // 1.5 scaled by 2
  EXPECT_EQ(pose.positions[0], glm::vec3(7));
  EXPECT_EQ(touched[0] + touched[1] + touched[2], 1);

  Pose other = pose;
  other.rotations[0] = other.rotations[2] = Euler(0, 80, 0);
  const uint8_t mask[3] = {0, 0, 1};
  Pose blended = pose;
  BlendPose(blended, other, 0.25f, mask);
  EXPECT_EQ(blended.rotations[0], pose.rotations[0]);  // masked out
  EXPECT_NEAR(DegreesBetween(blended.rotations[2], Euler(0, 20, 0)), 0.0f, 0.01f);
}

TEST(PoseSampling, AKeptCursorFindsTheSameKeysWhereverTheTimeJumps) {
  // Many keys, so that a stale cursor would land in the wrong span.
  BoneCurve c;
  for (int i = 0; i < 40; ++i) {
    c.rotationTimes.push_back(0.025f * static_cast<float>(i));
    c.rotations.push_back(Euler(0, static_cast<float>(i * i % 37) * 9.0f, 0));
    c.positionTimes.push_back(0.025f * static_cast<float>(i));
    c.positions.push_back({0, static_cast<float>(i % 7), 0});
  }
  KeyCursor cursor;
  // On and on, then back, across the seam, far ahead and onto a key.
  for (float time : {0.0f, 0.01f, 0.03f, 0.06f, 0.07f, 0.5f, 0.2f, 0.99f, 0.991f, 1.02f, 0.012f, 0.75f}) {
    for (bool loop : {true, false}) {
      const float t = ClipTime(time, 1.0f, loop);
      const glm::quat with = SampleRotation(c, t, 1.0f, loop, &cursor);
      EXPECT_EQ(with, SampleRotation(c, t, 1.0f, loop)) << time;
      EXPECT_EQ(SamplePosition(c, t, 1.0f, loop, &cursor), SamplePosition(c, t, 1.0f, loop)) << time;
    }
  }
}

TEST(PoseSampling, CloseRotationsBlendAlongTheSphereFromEitherSign) {
  // Close ones by the normalised lerp, far ones spherically; -q is the same rotation as q.
  for (float apart : {2.0f, 10.0f, 14.9f, 15.1f, 60.0f}) {
    for (float sign : {1.0f, -1.0f}) {
      Pose a, b;
      a.rotations = {Euler(0, 30, 0)};
      a.positions = {glm::vec3(0)};
      b.rotations = {Euler(0, 30 + apart, 0) * sign};
      b.positions = {glm::vec3(1)};
      BlendPose(a, b, 0.3f);
      EXPECT_NEAR(DegreesBetween(a.rotations[0], Euler(0, 30 + 0.3f * apart, 0)), 0.0f, 0.005f) << apart;
      EXPECT_NEAR(glm::length(a.rotations[0]), 1.0f, 1e-6f);
    }
  }
}

}  // namespace
}  // namespace hl::test
