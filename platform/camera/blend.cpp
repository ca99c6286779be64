/*
 * Turns progress through a camera change into a weight, mixes two poses by that weight, and reads
 * and writes blend definitions as scene data. The weight is not limited to 0..1 when a custom
 * curve supplies it, so the pose mixing extrapolates.
 */
#include "platform/camera/blend.h"

#include "platform/core/curve_codec.h"
#include "platform/core/struct_codec.h"

#include <fmt/format.h>

#include <cmath>

namespace hl {

float BlendDefinition::Weight(float t) const {
  t = Clamp01(t);
  float u = 1.0f - t;
  // At t = 0.25 EaseOut gives 0.0625 and HardIn 0.0156, while EaseIn gives 0.4375 and HardOut
  // 0.578.
  switch (style) {
    case BlendStyle::Cut:
      return 1.0f;
    case BlendStyle::EaseInOut:
      return t * t * (3.0f - 2.0f * t);
    case BlendStyle::EaseIn:
      return 1.0f - u * u;
    case BlendStyle::EaseOut:
      return t * t;
    case BlendStyle::HardIn:
      return t * t * t;
    case BlendStyle::HardOut:
      return 1.0f - u * u * u;
    case BlendStyle::Linear:
      return t;
    case BlendStyle::Custom:
      // A definition built in code can have no keys, which Read would refuse; it then blends
      // linearly.
      return customCurve.empty() ? t : customCurve.Evaluate(t);
  }
  return t;
}

CameraPose BlendPoses(const CameraPose& a, const CameraPose& b, float w) {
  CameraPose out;
  out.position = LerpUnclamped(a.position, b.position, w);
  out.rotation = SlerpUnclamped(a.rotation, b.rotation, w);
  // Extrapolation can leave the lens range: 60 to 160 at w = 1.5 gives 210, which becomes 179.
  out.fieldOfView = Clamp(LerpUnclamped(a.fieldOfView, b.fieldOfView, w), 0.01f, 179.0f);
  return out;
}

// ---- scene data -----------------------------------------------------------------------------

namespace {

const std::vector<detail::StructMember<BlendDefinition>>& BlendMembers() {
  static const std::vector<detail::StructMember<BlendDefinition>> m = {
      detail::Member("style", &BlendDefinition::style),
      detail::Member("time", &BlendDefinition::time),
      detail::Member("customCurve", &BlendDefinition::customCurve),
  };
  return m;
}

}  // namespace

Json FieldCodec<BlendDefinition>::Schema() { return detail::StructSchema(BlendMembers()); }

void FieldCodec<BlendDefinition>::Read(const Json& j, BlendDefinition& out, FieldContext& ctx) {
  // Works on a copy, so each error return leaves out untouched.
  BlendDefinition b = out;
  if (!detail::ReadStruct(j, b, ctx, BlendMembers())) return;
  if (b.time < 0.0f)
    return detail::ErrorAt(ctx, "time", fmt::format("a blend time cannot be negative, got {}", b.time));
  if (b.style == BlendStyle::Custom && b.customCurve.keys.empty())
    return detail::ErrorAt(ctx, "customCurve", "the Custom blend style needs a curve with at least one key");
  out = std::move(b);
}

Json FieldCodec<BlendDefinition>::Write(const BlendDefinition& b) {
  Json j = detail::WriteStruct(b, BlendMembers());
  // An unused empty curve is left out of the data; a curve with keys is kept whatever the style.
  if (b.style != BlendStyle::Custom && b.customCurve.keys.empty()) j.erase("customCurve");
  return j;
}

}  // namespace hl
