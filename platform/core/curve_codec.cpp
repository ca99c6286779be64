/*
 * Converts an animation curve to and from a JSON array of key objects, and describes that form as
 * a schema. One table of key members drives all three, so they agree on names. Reading fills a
 * separate curve and hands it over only when each key has passed.
 */
#include "platform/core/curve_codec.h"

#include "platform/core/struct_codec.h"

#include <fmt/format.h>

namespace hl {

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
  // A bad key only clears this flag and the loop goes on, so one read reports the faults of later
  // keys too.
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    FieldScope scope(ctx, std::to_string(i));
    CurveKey key;
    if (!detail::ReadStruct(j[i], key, ctx, KeyMembers())) {
      ok = false;
      continue;
    }
    // Negated so that a NaN time fails as well. A rejected key is not stored: for times 0, 2, 1,
    // 1.5 both 1 and 1.5 are reported against 2.
    if (!curve.keys.empty() && !(key.time > curve.keys.back().time)) {
      detail::ErrorAt(ctx, "time",
                      fmt::format("key times must increase; {} does not come after {}", key.time,
                                  curve.keys.back().time));
      ok = false;
      continue;
    }
    curve.keys.push_back(key);
  }
  // After a fault the caller's curve keeps its old keys; an empty array gives an empty curve.
  if (ok) out = std::move(curve);
}

Json FieldCodec<AnimationCurve>::Write(const AnimationCurve& c) {
  Json a = Json::array();
  for (auto& k : c.keys) {
    Json o = detail::WriteStruct(k, KeyMembers());
    // The table writes null for an unset tangent; the key is dropped instead.
    if (!k.inTangent) o.erase("inTangent");
    if (!k.outTangent) o.erase("outTangent");
    a.push_back(std::move(o));
  }
  return a;
}

}  // namespace hl
