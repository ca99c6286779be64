#pragma once
// Trigger volumes that fire event lists when a collider with one of `TriggerTags` (by default
// "Player") enters, stays in or leaves them. Every handler walks the tag list in order and
// works once per matching entry, so a tag listed twice works twice and an empty list never.
#include "platform/core/component.h"
#include "platform/core/event_list.h"

#include <string>
#include <vector>

namespace hl {

class ConditionalTriggerEvents;

// True when the collider's scene object has that tag.
bool CheckTags(const Collider& other, const std::string& tag);

class TriggerEvents : public Behaviour {
 public:
  std::vector<std::string> TriggerTags{"Player"};
  EventList OnTriggerEnterEvent;
  EventList OnTriggerStayEvent;
  EventList OnTriggerExitEvent;
  Ref<ConditionalTriggerEvents> OnEnterConditionalEvents;
  Ref<ConditionalTriggerEvents> OnExitConditionalEvents;

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void AddOnEnterConditionalEvent(ConditionalTriggerEvents* events) { OnEnterConditionalEvents = events; }
  void AddOnExitConditionalEvent(ConditionalTriggerEvents* events) { OnExitConditionalEvents = events; }
  void RemoveOnEnterConditionalEvent() { OnEnterConditionalEvents.reset(); }
  void RemoveOnExitConditionalEvent() { OnExitConditionalEvents.reset(); }
};

// Turns its lookers upright towards whoever enters.
class LookAtTrigger : public Behaviour {
 public:
  std::vector<std::string> TriggerTags{"Player"};
  std::vector<Ref<Transform>> Looker;
  EventList OnTriggerEnterEvent;
  EventList OnTriggerExitEvent;

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  // Faces `looker` from this trigger's own pose towards `t`, turning about the vertical only.
  void LookAt(Transform* t, Transform* looker);
};

// Carries whoever enters along as a child until they leave.
class MakeChildEvent : public Behaviour {
 public:
  std::vector<std::string> TriggerTags{"Player"};
  EventList OnTriggerEnterEvent;
  EventList OnTriggerExitEvent;

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace hl
