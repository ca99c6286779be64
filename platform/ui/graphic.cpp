/*
 * Exposes a graphic's colour and raycast flag to the registry, plus an alpha operation that
 * replaces only the colour's fourth component and keeps the rest.
 */
#include "platform/ui/graphic.h"

#include "platform/core/registry.h"

namespace hl {

void Graphic::Register(TypeBuilder<Graphic>& t) {
  t.animatedField("color", &Graphic::color_);
  t.field("raycastTarget", &Graphic::raycastTarget_);
  t.op("SetRaycastTarget", &Graphic::setRaycastTarget);
  t.opFn<float>("SetAlpha", [](Graphic& g, float a) {
    glm::vec4 c = g.color();
    c.w = a;
    g.setColor(c);
  });
}

HL_REGISTER(Graphic, Behaviour) { Graphic::Register(t); }

}  // namespace hl
