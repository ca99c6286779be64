#pragma once
// A curve of keys, cubic (Hermite) between keys and flat beyond the first and last. A tangent
// left empty is worked out from the neighbouring keys (the slope between them), so keys
// (0,0) and (1,1) alone give a straight line. Scene data: [{"time", "value", "inTangent"?,
// "outTangent"?}, ...] with increasing times (read by platform/core/curve_codec.h).
#include <optional>
#include <vector>

namespace hl {

struct CurveKey {
  float time = 0.0f;
  float value = 0.0f;
  std::optional<float> inTangent;
  std::optional<float> outTangent;
  bool operator==(const CurveKey&) const = default;
};

struct AnimationCurve {
  std::vector<CurveKey> keys;  // times strictly increasing

  // An empty curve is 0 everywhere.
  float Evaluate(float t) const;
  bool empty() const { return keys.empty(); }
  bool operator==(const AnimationCurve&) const = default;
};

}  // namespace hl
