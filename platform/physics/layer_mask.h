#pragma once
// A set of the 32 object layers as one bit each (bit n = layer n). Converts to and from int
// so that masks combine with plain bit operations. In scene data a mask is either an integer
// (-1 for every layer) or an array of layer numbers, e.g. [0, 8, 9].
#include "platform/core/field_codec.h"

#include <cstdint>
#include <initializer_list>

namespace hl {

struct LayerMask {
  static constexpr int kLayers = 32;
  static constexpr int kIgnoreRaycastLayer = 2;
  static constexpr int kEverything = -1;
  static constexpr int kNothing = 0;
  // What ray casts hit unless told otherwise: every layer but "Ignore Raycast".
  static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

  int value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int bits) : value(bits) {}
  constexpr operator int() const { return value; }

  // False for layers outside 0..31.
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < kLayers && (static_cast<uint32_t>(value) >> layer & 1u) != 0;
  }
  // The mask of the given layers; numbers outside 0..31 are left out with an error line.
  static LayerMask Of(std::initializer_list<int> layers);
};

template <>
struct FieldCodec<LayerMask> {
  static Json Schema();
  static void Read(const Json& j, LayerMask& out, FieldContext& ctx);
  static Json Write(const LayerMask& m) { return m.value; }
};

}  // namespace hl
