/*
 * Registers the component's event list and the OnEvent operation that fires it by name.
 */
#include "game/interaction/conditional_trigger_events.h"

#include "platform/core/registry.h"

namespace hl {

HL_REGISTER(ConditionalTriggerEvents, Behaviour) {
  t.field("OnTriggerEvent", &ConditionalTriggerEvents::OnTriggerEvent);
  t.op("OnEvent", &ConditionalTriggerEvents::OnEvent);
}

}  // namespace hl
