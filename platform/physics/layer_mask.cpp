/*
 * Builds layer masks from lists of layer numbers, in code through Of and in scene data through the
 * codec's Read. Both set one bit per layer, but Of skips a bad number, while in Read one bad
 * number rejects the whole value and the old mask stays.
 */
#include "platform/physics/layer_mask.h"

#include "platform/core/log.h"

#include <cmath>

namespace hl {

LayerMask LayerMask::Of(std::initializer_list<int> layers) {
  uint32_t bits = 0;
  for (int l : layers) {
    if (l < 0 || l >= kLayers) {
      LogErrorf("Layer {} is outside 0..31 and is left out of the mask", l);
      continue;
    }
    // Shifting an unsigned 1 keeps layer 31 well defined, and a repeated layer changes nothing.
    // {0, 8, 9} gives 1 + 256 + 512 = 769.
    bits |= 1u << l;
  }
  return LayerMask(static_cast<int>(bits));
}

Json FieldCodec<LayerMask>::Schema() {
  return {{"oneOf",
           {{{"type", "integer"}, {"minimum", -2147483648LL}, {"maximum", 4294967295LL}},
            {{"type", "array"}, {"items", {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}}}}},
          {"description", "bits of the layers (-1: every layer), or an array of layer numbers"}};
}

void FieldCodec<LayerMask>::Read(const Json& j, LayerMask& out, FieldContext& ctx) {
  auto isWhole = [](const Json& v) {
    if (v.is_number_integer()) return true;
    if (!v.is_number_float()) return false;
    double d = v.get<double>();
    return std::isfinite(d) && std::floor(d) == d;
  };
  if (j.is_number()) {
    if (!isWhole(j)) return ctx.Error("expected an integer layer mask, got " + j.dump());
    double d = j.get<double>();
    // Both the signed (-1) and the unsigned (4294967295) spelling of the top bit are accepted.
    if (d < -2147483648.0 || d > 4294967295.0)
      return ctx.Error("layer mask " + j.dump() + " does not fit in 32 bits");
    // The step through int64_t is needed because converting a negative double straight to uint32_t
    // is undefined. Both -1 and 4294967295 end up as the int -1.
    out = LayerMask(static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(d))));
    return;
  }
  if (j.is_array()) {
    uint32_t bits = 0;
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      FieldScope s(ctx, std::to_string(i));
      const Json& e = j[i];
      if (!isWhole(e)) {
        ctx.Error("expected a layer number, got " + JsonTypeName(e));
        ok = false;
        continue;
      }
      double d = e.get<double>();
      if (d < 0 || d > 31) {
        ctx.Error("layer " + e.dump() + " is outside 0..31");
        ok = false;
        continue;
      }
      bits |= 1u << static_cast<int>(d);
    }
    // An empty array gives the empty mask, 0.
    if (ok) out = LayerMask(static_cast<int>(bits));
    return;
  }
  ctx.Error("expected a layer mask (an integer or an array of layer numbers), got " + JsonTypeName(j));
}

}  // namespace hl
