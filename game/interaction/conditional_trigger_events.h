#pragma once
// An extra, swappable event list that buttons and trigger volumes fire beside their own.
#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace hl {

class ConditionalTriggerEvents : public Behaviour {
 public:
  EventList OnTriggerEvent;

  void OnEvent() { OnTriggerEvent.Invoke(); }
};

}  // namespace hl
