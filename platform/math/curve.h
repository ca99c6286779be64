#pragma once
// A curve of keys with tangents (cubic Hermite between keys); beyond its first and last key
// it holds their values. Scene data: [[time, value, inTangent, outTangent], ...].
#include "platform/core/field_codec.h"

#include <vector>

namespace hl {

struct CurveKey {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<CurveKey> keys);
  float Evaluate(float t) const;
  const std::vector<CurveKey>& keys() const { return keys_; }
  bool empty() const { return keys_.empty(); }

 private:
  std::vector<CurveKey> keys_;  // sorted by time
};

template <>
struct FieldCodec<AnimationCurve> {
  static Json Schema();
  static void Read(const Json& j, AnimationCurve& out, FieldContext& ctx);
  static Json Write(const AnimationCurve& c);
};

}  // namespace hl
