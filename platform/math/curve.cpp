#include "platform/math/curve.h"

#include <algorithm>

namespace hl {

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  if (t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  auto hi = std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const CurveKey& k) { return v < k.time; });
  const CurveKey& b = *hi;
  const CurveKey& a = *(hi - 1);
  const float dt = b.time - a.time;
  if (dt <= 0.0f) return b.value;
  const float s = (t - a.time) / dt;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

Json FieldCodec<AnimationCurve>::Schema() {
  return {{"type", "array"},
          {"description", "keys: [time, value, inTangent, outTangent]"},
          {"items", {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 4}}}};
}

void FieldCodec<AnimationCurve>::Read(const Json& j, AnimationCurve& out, FieldContext& ctx) {
  if (!j.is_array()) return ctx.Error("expected an array of keys [time, value, inTangent, outTangent]");
  std::vector<CurveKey> keys;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& k = j[i];
    bool ok = k.is_array() && k.size() >= 2 && k.size() <= 4 &&
              std::all_of(k.begin(), k.end(), [](const Json& v) { return v.is_number(); });
    if (!ok) {
      FieldScope s(ctx, std::to_string(i));
      ctx.Error("a key is [time, value] or [time, value, inTangent, outTangent] numbers");
      return;
    }
    CurveKey key{k[0].get<float>(), k[1].get<float>(), k.size() > 2 ? k[2].get<float>() : 0.0f,
                 k.size() > 3 ? k[3].get<float>() : 0.0f};
    keys.push_back(key);
  }
  out = AnimationCurve(std::move(keys));
}

Json FieldCodec<AnimationCurve>::Write(const AnimationCurve& c) {
  Json a = Json::array();
  for (auto& k : c.keys()) a.push_back({k.time, k.value, k.inTangent, k.outTangent});
  return a;
}

}  // namespace hl
