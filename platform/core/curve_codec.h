#pragma once
// Scene data for a curve: [{"time", "value", "inTangent"?, "outTangent"?}, ...] with
// increasing times. Include it where a component registers a curve field.
#include "platform/core/field_codec.h"
#include "platform/math/curve.h"

namespace hl {

template <>
struct FieldCodec<AnimationCurve> {
  static Json Schema();
  static void Read(const Json& j, AnimationCurve& out, FieldContext& ctx);
  static Json Write(const AnimationCurve& c);
};

}  // namespace hl
