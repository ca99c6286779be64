/*
 * Lets a click through only while the button and its canvas groups allow it, and registers its
 * fields and operations.
 */
#include "platform/ui/button.h"

#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/ui/canvas_group.h"

namespace hl {

bool Button::IsInteractable() const {
  return interactable_ && EffectiveGroupState(gameObject()).interactable;
}

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

// A static member, so that it can name the private interactable_.
void Button::Register(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable_);
  t.field("onClick", &Button::onClick);
  t.op("SetInteractable", &Button::setInteractable);
  t.op("Press", &Button::Press);
}

HL_REGISTER(Button, Behaviour) { Button::Register(t); }

}  // namespace hl
