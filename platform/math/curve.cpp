#include "platform/math/curve.h"

#include "platform/core/struct_codec.h"

#include <fmt/format.h>

namespace hl {

namespace {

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
  return (2 * s3 - 3 * s2 + 1) * k0.value + (s3 - 2 * s2 + s) * h * m0 + (-2 * s3 + 3 * s2) * k1.value +
         (s3 - s2) * h * m1;
}

namespace {

const std::vector<detail::StructMember<CurveKey>>& KeyMembers() {
  static const std::vector<detail::StructMember<CurveKey>> m = {
      detail::Member("time", &CurveKey::time),
      detail::Member("value", &CurveKey::value),
      {"inTangent",
       [](const Json& j, CurveKey& k, FieldContext& ctx) {
         float v = 0.0f;
         FieldCodec<float>::Read(j, v, ctx);
         k.inTangent = v;
       },
       [](const CurveKey& k) { return k.inTangent ? Json(*k.inTangent) : Json(nullptr); },
       [] { return FieldCodec<float>::Schema(); }},
      {"outTangent",
       [](const Json& j, CurveKey& k, FieldContext& ctx) {
         float v = 0.0f;
         FieldCodec<float>::Read(j, v, ctx);
         k.outTangent = v;
       },
       [](const CurveKey& k) { return k.outTangent ? Json(*k.outTangent) : Json(nullptr); },
       [] { return FieldCodec<float>::Schema(); }},
  };
  return m;
}

}  // namespace

Json FieldCodec<AnimationCurve>::Schema() {
  return {{"type", "array"}, {"items", detail::StructSchema(KeyMembers())}};
}

void FieldCodec<AnimationCurve>::Read(const Json& j, AnimationCurve& out, FieldContext& ctx) {
  if (!j.is_array()) return ctx.Error("expected an array of curve keys, got " + JsonTypeName(j));
  AnimationCurve curve;
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    FieldScope scope(ctx, std::to_string(i));
    CurveKey key;
    if (!detail::ReadStruct(j[i], key, ctx, KeyMembers())) {
      ok = false;
      continue;
    }
    if (!curve.keys.empty() && !(key.time > curve.keys.back().time)) {
      detail::ErrorAt(ctx, "time",
                      fmt::format("key times must increase; {} does not come after {}", key.time,
                                  curve.keys.back().time));
      ok = false;
      continue;
    }
    curve.keys.push_back(key);
  }
  if (ok) out = std::move(curve);
}

Json FieldCodec<AnimationCurve>::Write(const AnimationCurve& c) {
  Json a = Json::array();
  for (auto& k : c.keys) {
    Json o = detail::WriteStruct(k, KeyMembers());
    if (!k.inTangent) o.erase("inTangent");
    if (!k.outTangent) o.erase("outTangent");
    a.push_back(std::move(o));
  }
  return a;
}

}  // namespace hl
