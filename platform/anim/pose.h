#pragma once
// A skeleton's pose (one local rotation and position per avatar bone), sampled from the bone
// curves of clips and blended. Buffers are sized when a skeleton binds and reused after that:
// nothing here allocates.
#include "platform/anim/animation_clip.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace hl {

struct Avatar;

struct Pose {
  std::vector<glm::quat> rotations;
  std::vector<glm::vec3> positions;

  size_t size() const { return rotations.size(); }
  void CopyFrom(const Pose& other);  // same size; no allocation
};

// Which avatar bone each of a clip's curves drives; -1 where the avatar has no such bone.
std::vector<int> BindCurves(const AnimationClip& clip, const Avatar& avatar);

// Clip time for a playback time: wrapped into [0, length) when looping, held at the ends
// otherwise.
float ClipTime(float time, float length, bool loop);

// The pair of keys around clip time t and the factor between them (i == j when one key holds):
// held at the ends, or wrapping from the last key round to the first when looping.
struct KeySpan {
  size_t i = 0, j = 0;
  float u = 0.0f;
};
// With a cursor (the key at or before the time found last, kept by the caller), a clip playing
// on finds its next keys in a step instead of a search; any value is safe.
KeySpan FindKeySpan(const std::vector<float>& times, float t, float length, bool loop,
                    uint32_t* cursor = nullptr);

// Shortest-way spherical interpolation of unit rotations for 0 <= t <= 1. Rotations up to 90
// degrees apart take no trigonometry: the weights are within 3e-7 of the exact ones there.
glm::quat SlerpShortest(const glm::quat& a, const glm::quat& b, float t);
// The same, by a normalised lerp where the rotations are less than 15 degrees apart: it strays
// at most 0.005 degrees from the spherical path there.
glm::quat InterpolateRotation(const glm::quat& a, const glm::quat& b, float t);

// Where a bone curve's keys were found last (see FindKeySpan).
struct KeyCursor {
  uint32_t rotation = 0;
  uint32_t position = 0;
};

// The keys' value at clip time t. Between two keys rotations are interpolated spherically (by
// InterpolateRotation) and positions linearly; past the last key of a looping clip the value
// moves on to the first key, reached at its time plus the length, so the loop has no seam. A
// clip that does not loop holds its first and last keys.
glm::quat SampleRotation(const BoneCurve& curve, float t, float length, bool loop,
                         KeyCursor* cursor = nullptr);
glm::vec3 SamplePosition(const BoneCurve& curve, float t, float length, bool loop,
                         KeyCursor* cursor = nullptr);

// Writes the clip's curves at playback time `time` into the bones they drive (the others keep
// what the pose had). Position keys are scaled by positionScale (the figure's size against its
// avatar's). Bones driven by the clip get a 1 in `touched` when that is given; `cursors`, when
// given, holds one KeyCursor per curve and is kept from one sample to the next.
void SampleClip(const AnimationClip& clip, const std::vector<int>& curveBones, float time, bool loop,
                float positionScale, Pose& pose, uint8_t* touched = nullptr, KeyCursor* cursors = nullptr);

// pose <- pose blended towards `other` by w on every bone whose mask entry is non-zero (all
// bones for a null mask), rotations by InterpolateRotation.
void BlendPose(Pose& pose, const Pose& other, float w, const uint8_t* mask = nullptr);
// The same on the listed bones only.
void BlendPose(Pose& pose, const Pose& other, float w, std::span<const uint32_t> bones);

}  // namespace hl
