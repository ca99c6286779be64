/*
 * Starts named animation states for the kitchen props through one shared helper, which reports a
 * missing controller instead of failing. The orange juicer's pours go through PlayJuice, which
 * also starts a countdown on a separate component.
 */
#include "game/interaction/juicer.h"

#include "game/core/missing_reference.h"
#include "game/interaction/event_triggers.h"
#include "platform/anim/animation_controller.h"
#include "platform/core/registry.h"

#include <string>

namespace hl {

void PlayPropState(const Component& prop, const Ref<AnimationController>& anim, std::string_view state,
                   std::string_view operation) {
  // An empty operation means that the state name doubles as the operation name in the error line.
  if (AnimationController* a = anim.get())
    a->Play(state);
  else
    ReportMissing(prop, operation.empty() ? state : operation, "the animation controller");
}

void OrangeJuice::PlayJuice(std::string_view state) {
  // "Juice1" becomes "PlayJuice1", the name of the registered operation, so an error line points
  // to the call that was wired.
  const std::string operation = "Play" + std::string(state);
  PlayPropState(*this, orangeAnim, state, operation);
  // Checked apart from the controller: the delayed event still starts, by default after 2 seconds,
  // when the animation is missing.
  if (DelayTriggerEvent* delay = delayObject.get())
    delay->TriggerEvent(time);
  else
    ReportMissing(*this, operation, "the DelayTriggerEvent (delayObject)");
}

HL_REGISTER(JuicerHandler, Behaviour) {
  t.field("anim", &JuicerHandler::anim);
  t.op("IceCubesAdd", &JuicerHandler::IceCubesAdd);
  t.op("StrawBerryAdd", &JuicerHandler::StrawBerryAdd);
  t.op("AddMilk", &JuicerHandler::AddMilk);
  t.op("BlendJuice", &JuicerHandler::BlendJuice);
}

HL_REGISTER(OrangeJuice, Behaviour) {
  t.field("time", &OrangeJuice::time);
  t.field("orangeAnim", &OrangeJuice::orangeAnim);
  t.field("delayObject", &OrangeJuice::delayObject);
  t.op("PlayJuice1", &OrangeJuice::PlayJuice1);
  t.op("PlayJuice2", &OrangeJuice::PlayJuice2);
  t.op("PlayJuice3", &OrangeJuice::PlayJuice3);
  t.op("PlayJuice4", &OrangeJuice::PlayJuice4);
}

HL_REGISTER(CapHandler, Behaviour) {
  t.field("anim", &CapHandler::anim);
  t.op("CapOpen", &CapHandler::CapOpen);
  t.op("CapClose", &CapHandler::CapClose);
}

}  // namespace hl
