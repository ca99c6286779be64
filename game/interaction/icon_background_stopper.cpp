/*
 * Searches for the item by name on every allowed frame, so an item that appears later is caught
 * too.
 */
#include "game/interaction/icon_background_stopper.h"

#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/ui/outline.h"

namespace hl {

void IconBackGroundStopper::Update() {
  if (!isAllowedToStop) return;
  SceneObject* item = SceneObject::Find(kItemName);
  Transform* first = item ? item->transform().GetChild(0) : nullptr;
  Transform* icon = first ? first->GetChild(0) : nullptr;
  // Null is handed down the chain, so this check covers a missing item, child or grandchild.
  if (!icon) return;
  if (Outline* outline = icon->GetComponent<Outline>()) outline->SetEnabled(false);
}

HL_REGISTER(IconBackGroundStopper, Behaviour) {
  t.field("isAllowedToStop", &IconBackGroundStopper::isAllowedToStop);
}

}  // namespace hl
