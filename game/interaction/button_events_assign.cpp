/*
 * Binds an on-screen button to this component's events whenever AssignEvents is called. It sets
 * the presser's mode, shows the button with its parent, and replaces the listeners on one event:
 * the presser's complete event for a hold, the button's click for a tap. Both routes end in
 * Events, which fires OnButtonClick and then the conditional list.
 */
#include "game/interaction/button_events_assign.h"

#include "game/core/missing_reference.h"
#include "game/interaction/conditional_trigger_events.h"
#include "game/interaction/ui_presser.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace hl {

void SetButtonAndParentActive(hl::Button& button, bool active) {
  button.gameObject().SetActive(active);
  if (Transform* parent = button.transform().parent()) parent->gameObject().SetActive(active);
}

void ButtonEventsAssign::AssignEvents() {
  hl::Button* button = Button.get();
  if (!button) return ReportMissing(*this, "AssignEvents", "the Button");
  _UIPresser* presser = button->GetComponent<_UIPresser>();
  if (!presser) return ReportMissing(*this, "AssignEvents", "the _UIPresser on the Button");
  presser->isFiller = isFiller;
  SetButtonAndParentActive(*button, true);
  Image* image = button->GetComponent<Image>();
  // Reported without returning: the image only shows the fill, so the button can be bound without
  // it.
  if (!image) ReportMissing(*this, "AssignEvents", "the Image on the Button");
  // The listener can outlive this component, so it holds a Ref and looks it up at press time
  // instead of keeping a raw this.
  Ref<ButtonEventsAssign> self(this);
  auto events = [self] {
    if (ButtonEventsAssign* b = self.get()) b->Events();
  };
  if (isFiller) {
    if (image) image->setFillAmount(0.0f);
    // Clearing first means that calling AssignEvents twice still runs Events once per completed
    // hold.
    presser->OnCompleteEvent.RemoveAllListeners();
    presser->OnCompleteEvent.AddListener(events);
  } else {
    // A tap button is drawn full, which also undoes the 0 that an earlier hold binding may have
    // left on the same image.
    if (image) image->setFillAmount(1.0f);
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(events);
  }
}

void ButtonEventsAssign::Events() {
  OnButtonClick.Invoke();
  // ConditionalEvents is read after OnButtonClick has fired, so a listener that swaps or removes
  // it there decides what this same press fires.
  if (ConditionalTriggerEvents* extra = ConditionalEvents.get()) extra->OnTriggerEvent.Invoke();
  // A hold binding is hidden by the _UIPresser right after its complete event.
  if (isFiller) return;
  if (hl::Button* button = Button.get()) {
    button->onClick.RemoveAllListeners();
    SetButtonAndParentActive(*button, false);
  }
}

void ButtonInvoker::OnClickInvokeButtton() {
  if (hl::Button* button = Button.get())
    button->onClick.Invoke();
  else
    ReportMissing(*this, "OnClickInvokeButtton", "the Button");
}

HL_REGISTER(ButtonEventsAssign, Behaviour) {
  t.field("Button", &ButtonEventsAssign::Button);
  t.field("OnButtonClick", &ButtonEventsAssign::OnButtonClick);
  t.field("isFiller", &ButtonEventsAssign::isFiller);
  t.field("ConditionalEvents", &ButtonEventsAssign::ConditionalEvents);
  t.op("AssignEvents", &ButtonEventsAssign::AssignEvents);
  t.op("AddConditionalEvent", &ButtonEventsAssign::AddConditionalEvent);
  t.op("RemoveConditionalEvent", &ButtonEventsAssign::RemoveConditionalEvent);
}

HL_REGISTER(ButtonInvoker, Behaviour) {
  t.field("Button", &ButtonInvoker::Button);
  t.op("OnClickInvokeButtton", &ButtonInvoker::OnClickInvokeButtton);
}

}  // namespace hl
