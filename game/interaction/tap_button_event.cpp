/*
 * Turns a shared button and slider into a tap-to-fill action. AssignEvents must run first: it
 * clears the button's listeners and routes clicks to Events, which fires OnButtonClick and the
 * optional conditional list. Events does not move the slider; that takes a separate call to OnTap.
 * Once the slider is full, OnTap calls OnEvent, which fires the trigger list and releases the
 * button, then empties and hides the slider.
 */
#include "game/interaction/tap_button_event.h"

#include "game/core/missing_reference.h"
#include "game/interaction/button_events_assign.h"
#include "game/interaction/conditional_trigger_events.h"
#include "game/interaction/ui_presser.h"
#include "platform/core/registry.h"
#include "platform/math/math.h"
#include "platform/math/random.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"

namespace hl {

void TapButtonEvent::AssignEvents() {
  // A missing slider is reported but the button is still bound, whereas a missing button ends the
  // method.
  if (hl::Slider* slider = Slider.get()) {
    if (!slider->gameObject().activeInHierarchy()) slider->gameObject().SetActive(true);
  } else {
    ReportMissing(*this, "AssignEvents", "the Slider");
  }
  hl::Button* button = Button.get();
  if (!button) return ReportMissing(*this, "AssignEvents", "the Button");
  // Taps are plain clicks while this binding lasts.
  if (_UIPresser* presser = button->GetComponent<_UIPresser>()) {
    // A hold routine already under way tests isFiller before it completes, so clearing the flag
    // keeps it from firing OnCompleteEvent during the taps.
    presser->isFiller = false;
    presser->SetEnabled(false);
  } else {
    ReportMissing(*this, "AssignEvents", "the _UIPresser on the Button");
  }
  SetButtonAndParentActive(*button, true);
  // The presser uses the fill amount as hold progress, so a part-filled image is set back to full
  // for plain clicks.
  if (Image* image = button->GetComponent<Image>())
    image->setFillAmount(1.0f);
  else
    ReportMissing(*this, "AssignEvents", "the Image on the Button");
  // Clearing first keeps repeated AssignEvents calls from stacking up, which would run Events
  // several times per click. It also drops listeners that others added.
  button->onClick.RemoveAllListeners();
  // The listener holds a Ref and not a bare `this`, so a click that arrives after this component
  // is gone does nothing.
  Ref<TapButtonEvent> self(this);
  button->onClick.AddListener([self] {
    if (TapButtonEvent* t = self.get()) t->Events();
  });
  // Fading out starts opaque and fading in starts transparent.
  alpha = Remove ? 1.0f : 0.0f;
}

void TapButtonEvent::Events() {
  OnButtonClick.Invoke();
  if (ConditionalTriggerEvents* extra = ConditionalEvents.get()) extra->OnEvent();
}

void TapButtonEvent::OnTap(float MaxInput) {
  hl::Slider* slider = Slider.get();
  if (!slider) return ReportMissing(*this, "OnTap", "the Slider");
  // With MaxInput 0.2 a tap adds between 0 and 0.2. With MaxInput 3, a draw above 1 is cut to 1,
  // enough to fill the slider in one tap.
  const float step = Clamp01(RandomRange(0.0f, MaxInput));
  slider->setValue(slider->value() + step);
  if (ShowSprite && (Add || Remove)) {
    // Add wins when both flags are set.
    alpha += Add ? step : -step;  // not clamped: fading out past 0 keeps going down
    if (SpriteRenderer* sprite = Sprite.get())
      sprite->color = Color(1.0f, 1.0f, 1.0f, alpha);
    else
      ReportMissing(*this, "OnTap", "the Sprite");
  }
  // OnEvent runs before the reset, so its callbacks still see the full slider.
  if (slider->value() >= 1.0f) {
    OnEvent();
    slider->setValue(0.0f);
    slider->gameObject().SetActive(false);
  }
}

void TapButtonEvent::OnEvent() {
  // Without a trigger list the button stays bound and visible, although OnTap still empties and
  // hides the slider.
  if (!OnTriggerEvent.present()) return;
  OnTriggerEvent.Invoke();
  hl::Button* button = Button.get();
  if (!button) return ReportMissing(*this, "OnEvent", "the Button");
  button->onClick.RemoveAllListeners();
  if (_UIPresser* presser = button->GetComponent<_UIPresser>()) presser->SetEnabled(true);
  SetButtonAndParentActive(*button, false);
}

HL_REGISTER(TapButtonEvent, Behaviour) {
  t.field("Button", &TapButtonEvent::Button);
  t.field("OnButtonClick", &TapButtonEvent::OnButtonClick);
  t.field("OnTriggerEvent", &TapButtonEvent::OnTriggerEvent);
  t.field("Slider", &TapButtonEvent::Slider);
  t.field("ShowSprite", &TapButtonEvent::ShowSprite);
  t.field("Remove", &TapButtonEvent::Remove);
  t.field("Add", &TapButtonEvent::Add);
  t.field("Sprite", &TapButtonEvent::Sprite);
  t.field("alpha", &TapButtonEvent::alpha);
  t.field("ConditionalEvents", &TapButtonEvent::ConditionalEvents);
  t.op("AssignEvents", &TapButtonEvent::AssignEvents);
  t.op("OnTap", &TapButtonEvent::OnTap);
  t.op("OnEvent", &TapButtonEvent::OnEvent);
  t.op("AddConditionalEvent", &TapButtonEvent::AddConditionalEvent);
  t.op("RemoveConditionalEvent", &TapButtonEvent::RemoveConditionalEvent);
}

}  // namespace hl
