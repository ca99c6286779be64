#pragma once
// How the camera brain moves from one view to the next: a style and a duration, and the
// pose arithmetic of a blend.
#include "platform/core/field_codec.h"
#include "platform/math/curve.h"
#include "platform/math/math.h"

#include <array>
#include <optional>
#include <vector>

namespace hl {

// "In" and "Out" name the two ends of a camera change: "out" of the old view, "in" to the
// new one. So EaseIn arrives gently (fast start, slow end) and EaseOut leaves gently.
enum class BlendStyle {
  Cut,        // jump at once
  EaseInOut,  // slow start and slow end (smoothstep)
  EaseIn,     // leaves at speed, eases into the new view
  EaseOut,    // eases out of the old view, arrives at speed
  HardIn,     // eases out of the old view, arrives hard (slower start and faster end than EaseOut)
  HardOut,    // leaves hard, eases into the new view (mirror of HardIn)
  Linear,     // constant speed
  Custom,     // the definition's own curve
};

template <>
struct EnumNames<BlendStyle> {
  static constexpr std::array names{"Cut",    "EaseInOut", "EaseIn", "EaseOut",
                                    "HardIn", "HardOut",   "Linear", "Custom"};
};

struct BlendDefinition {
  BlendDefinition() = default;
  BlendDefinition(BlendStyle s, float seconds) : style(s), time(seconds) {}
  BlendDefinition(BlendStyle s, float seconds, AnimationCurve curve)
      : style(s), time(seconds), customCurve(std::move(curve)) {}

  BlendStyle style = BlendStyle::EaseInOut;
  float time = 2.0f;           // seconds; 0 behaves as a cut
  AnimationCurve customCurve;  // used by BlendStyle::Custom only

  // Weight of the new view at progress t (0..1, clamped): 0 = old view, 1 = new view.
  float Weight(float t) const;
  bool IsCut() const { return style == BlendStyle::Cut || !(time > 0.0f); }
  bool operator==(const BlendDefinition&) const = default;
};

// What a camera shows: where it is, where it looks and how wide.
struct CameraPose {
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fieldOfView = 60.0f;
};

// From a (w = 0) to b (w = 1); weights outside 0..1 extrapolate (custom curves may overshoot).
// The field of view stays inside the range a lens can have.
CameraPose BlendPoses(const CameraPose& a, const CameraPose& b, float w);

template <>
struct FieldCodec<BlendDefinition> {
  static Json Schema();
  static void Read(const Json& j, BlendDefinition& out, FieldContext& ctx);
  static Json Write(const BlendDefinition& b);
};

}  // namespace hl
