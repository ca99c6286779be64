/*
 * Reacts to colliders entering, staying in or leaving a volume, provided their tag is listed. The
 * three components share the CheckTags filter but keep their own tag and event lists.
 * TriggerEvents only forwards to lists and hides an offered button on exit; LookAtTrigger turns
 * its lookers before firing its enter list; MakeChildEvent changes the visitor's parent before
 * firing either list.
 */
#include "game/interaction/trigger_events.h"

#include "game/core/missing_reference.h"
#include "game/interaction/button_events_assign.h"
#include "game/interaction/conditional_trigger_events.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/math/math.h"
#include "platform/physics/collider.h"
#include "platform/ui/button.h"

#include <cmath>

namespace hl {

bool CheckTags(const Collider& other, const std::string& tag) { return other.gameObject().CompareTag(tag); }

void TriggerEvents::OnTriggerEnter(Collider& other) {
  for (const std::string& tag : TriggerTags) {
    if (!CheckTags(other, tag)) continue;
    OnTriggerEnterEvent.Invoke();
    // The conditional reference is optional, so an empty one is not reported. It is read after the
    // list has fired, so a callback that adds or removes it takes effect for this same entry.
    if (ConditionalTriggerEvents* extra = OnEnterConditionalEvents.get()) extra->OnEvent();
  }
}

// The list fires again on every stay callback, so its actions must tolerate repetition.
void TriggerEvents::OnTriggerStay(Collider& other) {
  for (const std::string& tag : TriggerTags)
    if (CheckTags(other, tag)) OnTriggerStayEvent.Invoke();
}

void TriggerEvents::OnTriggerExit(Collider& other) {
  for (const std::string& tag : TriggerTags) {
    if (!CheckTags(other, tag)) continue;
    OnTriggerExitEvent.Invoke();
    if (ConditionalTriggerEvents* extra = OnExitConditionalEvents.get()) extra->OnEvent();
    // Leaving hides the action button this volume offered; its parent stays.
    if (ButtonEventsAssign* offer = GetComponent<ButtonEventsAssign>()) {
      if (Button* button = offer->Button.get())
        button->gameObject().SetActive(false);
      else
        ReportMissing(*this, "OnTriggerExit", "the Button of the ButtonEventsAssign beside it");
    }
  }
}

void LookAtTrigger::OnTriggerEnter(Collider& other) {
  for (const std::string& tag : TriggerTags) {
    if (!CheckTags(other, tag)) continue;
    // Without an enter list the lookers are not turned either.
    if (!OnTriggerEnterEvent.present()) continue;
    // An empty entry is reported and the remaining lookers still turn.
    for (const Ref<Transform>& looker : Looker) {
      if (Transform* l = looker.get())
        LookAt(&other.transform(), l);
      else
        ReportMissing(*this, "OnTriggerEnter", "an entry of Looker");
    }
    OnTriggerEnterEvent.Invoke();
  }
}

void LookAtTrigger::OnTriggerExit(Collider& other) {
  for (const std::string& tag : TriggerTags)
    if (CheckTags(other, tag)) OnTriggerExitEvent.Invoke();
}

// The direction and the starting rotation both come from this trigger, not from the looker, so
// every looker gets the same rotation for a given visitor. Nulls are ignored here because
// OnTriggerEnter has already reported empty entries.
void LookAtTrigger::LookAt(Transform* t, Transform* looker) {
  if (!t || !looker) return;
  // The height difference is left out of the angle: a visitor straight along +z gives a yaw of 0,
  // and one along +x gives 90 degrees.
  const Vec3 direction = t->position() - transform().position();
  // Only the turn about the vertical: the looker stays upright.
  const float yaw = std::atan2(direction.x, direction.z);
  const Quat upright = glm::angleAxis(yaw, kUp);
  // Frames of 0.01 s or longer give a factor of 1 and the full turn at once: at 60 frames per
  // second, 0.0167 × 100 is clamped from 1.67. A 0.005 s frame gives 0.5, halfway from the
  // trigger's rotation to the upright one.
  looker->setRotation(Slerp(transform().rotation(), upright, Clamp01(Time().deltaTime * 100.0f)));
}

void MakeChildEvent::OnTriggerEnter(Collider& other) {
  for (const std::string& tag : TriggerTags) {
    if (!CheckTags(other, tag)) continue;
    // The visitor is attached before the list fires, so callbacks already see it as a child.
    other.transform().SetParent(&transform(), true);
    OnTriggerEnterEvent.Invoke();
  }
}

void MakeChildEvent::OnTriggerExit(Collider& other) {
  for (const std::string& tag : TriggerTags) {
    if (!CheckTags(other, tag)) continue;
    // The parent held before entry is not remembered; leaving ends with no parent, and callbacks
    // see that state.
    other.transform().DetachFromParent();
    OnTriggerExitEvent.Invoke();
  }
}

HL_REGISTER(TriggerEvents, Behaviour) {
  t.field("TriggerTags", &TriggerEvents::TriggerTags);
  t.field("OnTriggerEnterEvent", &TriggerEvents::OnTriggerEnterEvent);
  t.field("OnTriggerStayEvent", &TriggerEvents::OnTriggerStayEvent);
  t.field("OnTriggerExitEvent", &TriggerEvents::OnTriggerExitEvent);
  t.field("OnEnterConditionalEvents", &TriggerEvents::OnEnterConditionalEvents);
  t.field("OnExitConditionalEvents", &TriggerEvents::OnExitConditionalEvents);
  t.op("AddOnEnterConditionalEvent", &TriggerEvents::AddOnEnterConditionalEvent);
  t.op("AddOnExitConditionalEvent", &TriggerEvents::AddOnExitConditionalEvent);
  t.op("RemoveOnEnterConditionalEvent", &TriggerEvents::RemoveOnEnterConditionalEvent);
  t.op("RemoveOnExitConditionalEvent", &TriggerEvents::RemoveOnExitConditionalEvent);
}

HL_REGISTER(LookAtTrigger, Behaviour) {
  t.field("TriggerTags", &LookAtTrigger::TriggerTags);
  t.field("Looker", &LookAtTrigger::Looker);
  t.field("OnTriggerEnterEvent", &LookAtTrigger::OnTriggerEnterEvent);
  t.field("OnTriggerExitEvent", &LookAtTrigger::OnTriggerExitEvent);
}

HL_REGISTER(MakeChildEvent, Behaviour) {
  t.field("TriggerTags", &MakeChildEvent::TriggerTags);
  t.field("OnTriggerEnterEvent", &MakeChildEvent::OnTriggerEnterEvent);
  t.field("OnTriggerExitEvent", &MakeChildEvent::OnTriggerExitEvent);
}

}  // namespace hl
