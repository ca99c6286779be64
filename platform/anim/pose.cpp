#include "platform/anim/pose.h"

#include "platform/scene/avatar.h"

#include <algorithm>
#include <cmath>

namespace hl {

void Pose::CopyFrom(const Pose& other) {
  std::copy(other.rotations.begin(), other.rotations.end(), rotations.begin());
  std::copy(other.positions.begin(), other.positions.end(), positions.begin());
}

std::vector<int> BindCurves(const AnimationClip& clip, const Avatar& avatar) {
  std::vector<int> out;
  out.reserve(clip.bones.size());
  for (const BoneCurve& c : clip.bones) out.push_back(avatar.BoneIndex(c.bone));
  return out;
}

float ClipTime(float time, float length, bool loop) {
  if (!(length > 0.0f)) return 0.0f;
  if (!loop) return std::clamp(time, 0.0f, length);
  float t = std::fmod(time, length);
  if (t < 0.0f) t += length;
  return t >= length ? 0.0f : t;  // fmod of a value just under a multiple can round up
}

namespace {

// sin(t theta) / sin(theta) for x = cos(theta), 0 <= x <= 1, 0 <= t <= 1, by its series in
// (x - 1), cut after eight terms with the last one scaled to make up for the rest: within 3e-7
// of the exact weight for turns up to 90 degrees (2e-5 for opposite rotations), with no
// trigonometry, root or division.
struct SlerpSeries {
  float u[8], v[8];  // term i is the one before times (u t^2 - v)(x - 1)
};
constexpr SlerpSeries MakeSlerpSeries() {
  constexpr float kLastTermScale = 1.853f;
  SlerpSeries s{};
  for (int i = 1; i <= 8; ++i) {
    const float m = i == 8 ? kLastTermScale : 1.0f;
    const float fi = static_cast<float>(i);
    s.u[i - 1] = m / (fi * (2.0f * fi + 1.0f));
    s.v[i - 1] = m * fi / (2.0f * fi + 1.0f);
  }
  return s;
}
constexpr SlerpSeries kSlerpSeries = MakeSlerpSeries();
// The cosine of half of 90 degrees: closer rotations take the series.
constexpr float kQuarterTurnHalfAngleCos = 0.70710678f;
// The cosine of half of 15 degrees: closer rotations are interpolated by a normalised lerp.
constexpr float kCloseHalfAngleCos = 0.99144486f;

// The series' coefficients for one factor t, taken once for all the bones a blend turns.
struct SlerpFactor {
  float t;
  float a[9], b[9];  // the weights of the first and second rotation: polynomials in x - 1
  explicit SlerpFactor(float factor) : t(factor) {
    const float s = 1.0f - t, s2 = s * s, t2 = t * t;
    a[0] = s;
    b[0] = t;
    for (int i = 0; i < 8; ++i) {
      a[i + 1] = a[i] * (kSlerpSeries.u[i] * s2 - kSlerpSeries.v[i]);
      b[i + 1] = b[i] * (kSlerpSeries.u[i] * t2 - kSlerpSeries.v[i]);
    }
  }
};

// Shortest-way slerp of a towards b (b on a's side: dot d >= 0), f made for the factor.
inline glm::quat SlerpAligned(const glm::quat& a, const glm::quat& b, float d, const SlerpFactor& f) {
  d = std::min(d, 1.0f);
  if (d >= kQuarterTurnHalfAngleCos) {
    const float y = d - 1.0f;
    float wa = f.a[8], wb = f.b[8];
    for (int i = 7; i >= 0; --i) {
      wa = wa * y + f.a[i];
      wb = wb * y + f.b[i];
    }
    return a * wa + b * wb;
  }
  // Wider turns, rare between poses, exactly. sin((1 - t) theta) = sin(theta) cos(t theta) -
  // cos(theta) sin(t theta): one sine and cosine of the same angle instead of two sines.
  const float theta = std::acos(d);
  const float s = std::sqrt((1.0f - d) * (1.0f + d));
  const float wb = std::sin(f.t * theta) / s;
  const float wa = std::cos(f.t * theta) - d * wb;
  return a * wa + b * wb;
}

inline glm::quat Nlerp(const glm::quat& a, const glm::quat& b, float d, float t) {
  return glm::normalize(a * (1.0f - t) + (d < 0.0f ? -b : b) * t);
}

// InterpolateRotation with the factor's coefficients taken already.
inline glm::quat Interpolate(const glm::quat& a, const glm::quat& b, const SlerpFactor& f) {
  const float d = glm::dot(a, b);
  if (std::fabs(d) > kCloseHalfAngleCos) return Nlerp(a, b, d, f.t);
  return SlerpAligned(a, d < 0.0f ? -b : b, std::fabs(d), f);
}

}  // namespace

glm::quat SlerpShortest(const glm::quat& a, const glm::quat& b, float t) {
  const float d = glm::dot(a, b);
  return SlerpAligned(a, d < 0.0f ? -b : b, std::fabs(d), SlerpFactor(t));
}

glm::quat InterpolateRotation(const glm::quat& a, const glm::quat& b, float t) {
  const float d = glm::dot(a, b);
  if (std::fabs(d) > kCloseHalfAngleCos) return Nlerp(a, b, d, t);
  return SlerpShortest(a, b, t);
}

KeySpan FindKeySpan(const std::vector<float>& times, float t, float length, bool loop, uint32_t* cursor) {
  const size_t n = times.size();
  KeySpan s;
  if (n <= 1) return s;
  if (t < times.front() || t >= times.back()) {
    if (!loop) {
      s.i = s.j = t < times.front() ? 0 : n - 1;
      return s;
    }
    // The wrap from the last key round to the first.
    const float from = times.back();
    const float to = times.front() + length;
    const float at = t < times.front() ? t + length : t;
    s.i = n - 1;
    s.j = 0;
    s.u = to > from ? std::clamp((at - from) / (to - from), 0.0f, 1.0f) : 0.0f;
    return s;
  }
  // times[j - 1] <= t < times[j]: the span found last, or the one after it, before a search.
  size_t j = 0;
  const size_t c = cursor ? *cursor : n;
  if (c + 1 < n && times[c] <= t && t < times[c + 1])
    j = c + 1;
  else if (c + 2 < n && times[c + 1] <= t && t < times[c + 2])
    j = c + 2;
  else
    j = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  if (cursor) *cursor = static_cast<uint32_t>(j - 1);
  s.i = j - 1;
  s.j = j;
  const float span = times[j] - times[j - 1];
  s.u = span > 0.0f ? (t - times[j - 1]) / span : 0.0f;
  return s;
}

glm::quat SampleRotation(const BoneCurve& c, float t, float length, bool loop, KeyCursor* cursor) {
  if (c.rotations.empty()) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const KeySpan s = FindKeySpan(c.rotationTimes, t, length, loop, cursor ? &cursor->rotation : nullptr);
  if (s.i == s.j || s.u == 0.0f) return c.rotations[s.i];
  return InterpolateRotation(c.rotations[s.i], c.rotations[s.j], s.u);
}

glm::vec3 SamplePosition(const BoneCurve& c, float t, float length, bool loop, KeyCursor* cursor) {
  if (c.positions.empty()) return glm::vec3(0.0f);
  const KeySpan s = FindKeySpan(c.positionTimes, t, length, loop, cursor ? &cursor->position : nullptr);
  if (s.i == s.j || s.u == 0.0f) return c.positions[s.i];
  return c.positions[s.i] + (c.positions[s.j] - c.positions[s.i]) * s.u;
}

void SampleClip(const AnimationClip& clip, const std::vector<int>& curveBones, float time, bool loop,
                float positionScale, Pose& pose, uint8_t* touched, KeyCursor* cursors) {
  const float t = ClipTime(time, clip.length, loop);
  const size_t n = std::min(curveBones.size(), clip.bones.size());
  for (size_t k = 0; k < n; ++k) {
    const int b = curveBones[k];
    if (b < 0) continue;
    const BoneCurve& c = clip.bones[k];
    const auto bi = static_cast<size_t>(b);
    KeyCursor* cursor = cursors ? &cursors[k] : nullptr;
    if (!c.rotations.empty()) pose.rotations[bi] = SampleRotation(c, t, clip.length, loop, cursor);
    if (!c.positions.empty())
      pose.positions[bi] = SamplePosition(c, t, clip.length, loop, cursor) * positionScale;
    if (touched) touched[bi] = 1;
  }
}

namespace {

// 0 < w < 1.
inline void BlendBone(Pose& pose, const Pose& other, const SlerpFactor& w, size_t b) {
  const glm::quat& from = pose.rotations[b];
  const glm::quat& to = other.rotations[b];
  // A bone both poses hold alike (fingers, in most clips) keeps its rotation exactly.
  if (from != to) pose.rotations[b] = Interpolate(from, to, w);
  pose.positions[b] += (other.positions[b] - pose.positions[b]) * w.t;
}

}  // namespace

void BlendPose(Pose& pose, const Pose& other, float w, const uint8_t* mask) {
  if (w <= 0.0f) return;
  const size_t n = pose.size();
  const SlerpFactor factor(std::min(w, 1.0f));
  for (size_t b = 0; b < n; ++b) {
    if (mask && !mask[b]) continue;
    if (w >= 1.0f) {
      pose.rotations[b] = other.rotations[b];
      pose.positions[b] = other.positions[b];
    } else {
      BlendBone(pose, other, factor, b);
    }
  }
}

void BlendPose(Pose& pose, const Pose& other, float w, std::span<const uint32_t> bones) {
  if (w <= 0.0f) return;
  const SlerpFactor factor(std::min(w, 1.0f));
  for (const uint32_t b : bones) {
    if (w >= 1.0f) {
      pose.rotations[b] = other.rotations[b];
      pose.positions[b] = other.positions[b];
    } else {
      BlendBone(pose, other, factor, b);
    }
  }
}

}  // namespace hl
