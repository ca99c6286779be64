/*
 * Evaluates a keyed curve as cubic Hermite segments, taking a slope from the neighbouring keys
 * where a tangent is empty.
 */
#include "platform/math/curve.h"

namespace hl {

namespace {

// An end key stands in for its own lacking neighbour, making the slope one-sided there: keys
// (0,0), (1,1), (2,4) get 1, 2 and 3.
float AutoTangent(const std::vector<CurveKey>& k, size_t i) {
  if (k.size() < 2) return 0.0f;
  size_t a = i == 0 ? 0 : i - 1;
  size_t b = i + 1 < k.size() ? i + 1 : i;
  float dt = k[b].time - k[a].time;
  return dt > 0.0f ? (k[b].value - k[a].value) / dt : 0.0f;
}

}  // namespace

float AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return 0.0f;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  size_t i = 0;
  while (i + 2 < keys.size() && t > keys[i + 1].time) ++i;
  const CurveKey& k0 = keys[i];
  const CurveKey& k1 = keys[i + 1];
  float h = k1.time - k0.time;
  if (!(h > 0.0f)) return k1.value;
  float m0 = k0.outTangent.value_or(AutoTangent(keys, i));
  float m1 = k1.inTangent.value_or(AutoTangent(keys, i + 1));
  float s = (t - k0.time) / h;
  float s2 = s * s, s3 = s2 * s;
  // Tangents are slopes per unit of time while s runs 0 to 1, hence the factor h.
  return (2 * s3 - 3 * s2 + 1) * k0.value + (s3 - 2 * s2 + s) * h * m0 + (-2 * s3 + 3 * s2) * k1.value +
         (s3 - s2) * h * m1;
}

}  // namespace hl
