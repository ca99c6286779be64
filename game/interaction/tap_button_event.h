#pragma once
// A tap-to-fill action button: bound by AssignEvents, every press fires OnButtonClick (and the
// optional conditional list); each OnTap raises the slider by a random step (and may fade a
// picture in the world); a full slider fires OnTriggerEvent and hides the button.
#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace hl {

class Button;
class ConditionalTriggerEvents;
class Slider;
class SpriteRenderer;

class TapButtonEvent : public Behaviour {
 public:
  Ref<hl::Button> Button;
  EventList OnButtonClick;
  EventList OnTriggerEvent;
  Ref<hl::Slider> Slider;
  bool ShowSprite = false;
  bool Remove = false;
  bool Add = false;
  Ref<SpriteRenderer> Sprite;
  float alpha = 0.0f;
  Ref<ConditionalTriggerEvents> ConditionalEvents;

  void AssignEvents();
  void OnTap(float MaxInput);
  void OnEvent();
  void AddConditionalEvent(ConditionalTriggerEvents* events) { ConditionalEvents = events; }
  void RemoveConditionalEvent() { ConditionalEvents.reset(); }

 private:
  void Events();
};

}  // namespace hl
