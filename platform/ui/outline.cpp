/*
 * Registers the outline's colour, distance and alpha switch as fields; nothing is drawn here.
 */
#include "platform/ui/outline.h"

#include "platform/core/registry.h"

namespace hl {

HL_REGISTER(Outline, Behaviour) {
  t.field("effectColor", &Outline::effectColor);
  t.field("effectDistance", &Outline::effectDistance);
  t.field("useGraphicAlpha", &Outline::useGraphicAlpha);
}

}  // namespace hl
