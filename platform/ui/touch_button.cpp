/*
 * Counts the pointers on the widget and turns the count's moves between 0 and 1 into one down and
 * one up of the named virtual button.
 */
#include "platform/ui/touch_button.h"

#include "platform/core/registry.h"
#include "platform/input/touch_input.h"

namespace hl {

void TouchButton::OnEnable() {
  pressCount_ = 0;
  TouchInput::RegisterButton(buttonName);
}

void TouchButton::OnDisable() {
  if (pressCount_ > 0 && Engine::exists()) TouchInput::SetButtonUp(pressedName_);
  pressCount_ = 0;
}

void TouchButton::OnPointerDown(const PointerEvent&) {
  if (pressCount_++ > 0) return;
  pressedName_ = buttonName;
  TouchInput::SetButtonDown(pressedName_);
}

void TouchButton::OnPointerUp(const PointerEvent&) {
  // The zero test drops a release whose press OnDisable has already ended, so the count never
  // falls below 0.
  if (pressCount_ == 0 || --pressCount_ > 0) return;
  TouchInput::SetButtonUp(pressedName_);
}

void TouchButton::Register(TypeBuilder<TouchButton>& t) { t.field("buttonName", &TouchButton::buttonName); }

HL_REGISTER(TouchButton, Behaviour) { TouchButton::Register(t); }

}  // namespace hl
