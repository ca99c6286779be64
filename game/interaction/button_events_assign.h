#pragma once
// Shows an on-screen action button on demand and binds it: a plain tap, or (with `isFiller`)
// a hold that must fill the button's _UIPresser. The press fires OnButtonClick and the
// optional conditional list; a tap binding then hides the button and its parent itself.
// ButtonInvoker presses a button from code.
#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace hl {

class Button;
class ConditionalTriggerEvents;

class ButtonEventsAssign : public Behaviour {
 public:
  Ref<hl::Button> Button;
  EventList OnButtonClick;
  bool isFiller = false;
  Ref<ConditionalTriggerEvents> ConditionalEvents;

  void AssignEvents();
  void AddConditionalEvent(ConditionalTriggerEvents* events) { ConditionalEvents = events; }
  void RemoveConditionalEvent() { ConditionalEvents.reset(); }

 private:
  void Events();
};

class ButtonInvoker : public Behaviour {
 public:
  Ref<hl::Button> Button;

  // Fires the button's click list as a press would: scene-wired calls and listeners alike.
  void OnClickInvokeButtton();
};

// The button's object and its parent's, shown or hidden together.
void SetButtonAndParentActive(hl::Button& button, bool active);

}  // namespace hl
