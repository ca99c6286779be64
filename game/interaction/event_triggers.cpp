/*
 * Waits inside routines and then invokes event lists. One wait begins when its component is
 * enabled; the other is started by TriggerEvent and either sleeps once or, given a label, resumes
 * every frame to show the time left.
 */
#include "game/interaction/event_triggers.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/math/math.h"
#include "platform/ui/text.h"

#include <fmt/format.h>

namespace hl {

Routine EventTriggersDelay::OnEnableDelayNumerator() {
  co_await WaitForSeconds{EnableDelay};
  OnEnableEvent.Invoke();
}

Routine DelayTriggerEvent::TriggerEventIEnumerator(float time) {
  if (!TimerText) {
    co_await WaitForSeconds{time};
    Events.Invoke();
    co_return;
  }
  float timer = time;
  // Moving towards 0 never overshoots, so this ends exactly at 0.
  while (!Approximately(timer, 0.0f)) {
    // Fetched again on each pass, because the label can be destroyed while the routine is
    // suspended.
    Text* label = TimerText.get();
    if (!label) co_return;  // the label went with its object: the countdown goes with it
    label->gameObject().SetActive(true);
    timer = MoveTowards(timer, 0.0f, Time().deltaTime);
    // Rounds to the nearest whole number, so 2.4 shows 2, and 0 is already shown during the last
    // half second.
    label->setText(fmt::format("{:.0f}", timer));
    co_await NextFrame{};
  }
  // Hidden before Events fires, so a listener that shows the label again is not undone.
  if (Text* label = TimerText.get()) label->gameObject().SetActive(false);
  Events.Invoke();
}

HL_REGISTER(EventTriggers, Behaviour) {
  t.field("OnAwakeEvent", &EventTriggers::OnAwakeEvent);
  t.field("OnEnableEvent", &EventTriggers::OnEnableEvent);
  t.field("OnStartEvent", &EventTriggers::OnStartEvent);
  t.field("OnDisableEvents", &EventTriggers::OnDisableEvents);
}

HL_REGISTER(EventTriggersDelay, Behaviour) {
  t.field("EnableDelay", &EventTriggersDelay::EnableDelay);
  t.field("OnEnableEvent", &EventTriggersDelay::OnEnableEvent);
}

HL_REGISTER(DelayTriggerEvent, Behaviour) {
  t.field("Events", &DelayTriggerEvent::Events);
  t.field("TimerText", &DelayTriggerEvent::TimerText);
  t.op("TriggerEvent", &DelayTriggerEvent::TriggerEvent);
}

}  // namespace hl
