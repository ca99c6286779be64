/*
 * Plays the fridge's animation state and switches a list of objects on or off together. Activate
 * obeys systemControl while Deactivate ignores it, so the objects can be hidden at any time.
 */
#include "game/interaction/fridge.h"

#include "game/core/missing_reference.h"
#include "game/interaction/juicer.h"
#include "platform/anim/animation_controller.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {

// The state is called "fridge", so the operation name is passed separately for the error line.
void FridgeAnim::PlayAnim() { PlayPropState(*this, anim, "fridge", "PlayAnim"); }

void OpenFridgeAction::SetAll(bool active, const char* operation) {
  for (const Ref<SceneObject>& o : activeObj) {
    // A missing entry is reported and the loop goes on, so the remaining objects still switch.
    if (SceneObject* obj = o.get())
      obj->SetActive(active);
    else
      ReportMissing(*this, operation, "an entry of activeObj");
  }
}

void OpenFridgeAction::Activate() {
  if (!systemControl) SetAll(true, "Activate");
}

void OpenFridgeAction::Deactivate() { SetAll(false, "Deactivate"); }

HL_REGISTER(FridgeAnim, Behaviour) {
  t.field("anim", &FridgeAnim::anim);
  t.op("PlayAnim", &FridgeAnim::PlayAnim);
}

HL_REGISTER(OpenFridgeAction, Behaviour) {
  t.field("activeObj", &OpenFridgeAction::activeObj);
  t.field("systemControl", &OpenFridgeAction::systemControl);
  t.op("Activate", &OpenFridgeAction::Activate);
  t.op("Deactivate", &OpenFridgeAction::Deactivate);
  t.op("ControlOn", &OpenFridgeAction::ControlOn);
  t.op("ControlOff", &OpenFridgeAction::ControlOff);
}

}  // namespace hl
