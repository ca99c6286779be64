#pragma once
// An outline effect around a widget's graphic: a colour drawn offset by a distance in canvas
// units. Disabling the component removes the outline.
#include "platform/core/component.h"
#include "platform/math/math.h"

namespace hl {

class Outline final : public Behaviour {
 public:
  Color effectColor{0.0f, 0.0f, 0.0f, 0.5f};
  Vec2 effectDistance{1.0f, -1.0f};
  bool useGraphicAlpha = true;
};

}  // namespace hl
