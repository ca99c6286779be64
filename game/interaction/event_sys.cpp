/*
 * Fires the event list on a transform's object; null, or an object without an EventSys, is
 * silently ignored.
 */
#include "game/interaction/event_sys.h"

#include "platform/core/registry.h"

namespace hl {

void EventSys::InvokeOn(const Transform* at) {
  if (!at) return;
  if (EventSys* sys = at->GetComponent<EventSys>()) sys->Events.Invoke();
}

HL_REGISTER(EventSys, Behaviour) { t.field("Events", &EventSys::Events); }

HL_REGISTER(Pickable, Behaviour) {}

}  // namespace hl
