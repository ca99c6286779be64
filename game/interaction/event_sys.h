#pragma once
// The two markers the interaction components meet on: EventSys, the event list through which
// picks, placements, moves, props and countdowns announce that something happened at an
// object, and Pickable, which marks what the crosshair may target.
#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace hl {

class Transform;

class EventSys : public Behaviour {
 public:
  EventList Events;

  // Fires the EventSys on this transform's object, if it has one (an absent list is skipped).
  static void InvokeOn(const Transform* at);
};

class Pickable : public Behaviour {};

}  // namespace hl
