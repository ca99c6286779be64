#pragma once
// Event lists on the life cycle of a component (EventTriggers, EventTriggersDelay) and a
// delayed event with an optional on-screen countdown (DelayTriggerEvent).
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/routine.h"

namespace hl {

class Text;

class EventTriggers : public Behaviour {
 public:
  EventList OnAwakeEvent;
  EventList OnEnableEvent;
  EventList OnStartEvent;
  EventList OnDisableEvents;

  void Awake() override { OnAwakeEvent.Invoke(); }
  void OnEnable() override { OnEnableEvent.Invoke(); }
  void Start() override { OnStartEvent.Invoke(); }
  void OnDisable() override { OnDisableEvents.Invoke(); }
};

class EventTriggersDelay : public Behaviour {
 public:
  float EnableDelay = 0.0f;
  EventList OnEnableEvent;

  // Every enabling starts its own wait.
  void OnEnable() override { StartRoutine(OnEnableDelayNumerator()); }
  Routine OnEnableDelayNumerator();
};

class DelayTriggerEvent : public Behaviour {
 public:
  EventList Events;
  Ref<Text> TimerText;

  // Fires Events after `time` seconds; with a label, counts down in it frame by frame (and
  // fires inside the call for 0). Each call runs its own countdown.
  void TriggerEvent(float time) { StartRoutine(TriggerEventIEnumerator(time)); }
  Routine TriggerEventIEnumerator(float time);
};

}  // namespace hl
