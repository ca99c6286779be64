/*
 * Turns one held pointer into two axis values and moves an optional handle along with it. A press
 * claims the stick by storing its pointer id; drags and releases with another id are ignored until
 * Release lets go. Follow and Release both finish in Write, which hands the value to TouchInput.
 * The handle's rest position has to be captured before the first move, because each move is
 * computed from it and not from the current position.
 */
#include "platform/ui/joystick.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/input/touch_input.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace hl {

// The resting place belongs to the handle it was taken from; a handle set later is measured
// before it is first moved.
void Joystick::CaptureRest(bool always) {
  // Measuring the same handle again while it is displaced would take the displaced spot for its
  // rest.
  if (!always && handle.get() == restOf_.get()) return;
  restOf_ = handle;
  handleRest_ = handle ? handle->anchoredPosition : glm::vec2(0.0f);
}

void Joystick::OnEnable() {
  // Forced even for the same handle, so a position changed while the stick was disabled becomes
  // the new rest.
  CaptureRest(true);
  value_ = glm::vec2(0.0f);
  held_ = false;
  if (axesToUse != JoystickAxes::OnlyVertical) TouchInput::RegisterAxis(horizontalAxisName);
  if (axesToUse != JoystickAxes::OnlyHorizontal) TouchInput::RegisterAxis(verticalAxisName);
}

void Joystick::OnDisable() { Release(); }

void Joystick::OnPointerDown(const PointerEvent& e) {
  if (held_) return;  // one finger steers; others on the stick are ignored
  held_ = true;
  pointerId_ = e.pointerId;
  Follow(e.position);
}

void Joystick::OnDrag(const PointerEvent& e) {
  if (held_ && e.pointerId == pointerId_) Follow(e.position);
}

void Joystick::OnPointerUp(const PointerEvent& e) {
  if (held_ && e.pointerId == pointerId_) Release();
}

void Joystick::Follow(glm::vec2 position) {
  // The negated test also catches NaN. A range of 0 would end in 0/0 below and put NaN on the
  // axes.
  if (!(movementRange > 0.0f) || !std::isfinite(movementRange)) {
    if (!rangeReported_)
      LogErrorf("Joystick on '{}': movementRange {} must be above 0; the stick gives 0", gameObject().path(),
                movementRange);
    rangeReported_ = true;
    value_ = glm::vec2(0.0f);
    Write();
    return;
  }
  CaptureRest(false);
  const float scale = CanvasScaleOf(gameObject());
  glm::vec2 centre = ScreenRectOf(gameObject()).center();
  RectTransform* h = handle.get();
  // A stick that is its own handle has moved with the finger: measure from where it rests.
  if (h && h == GetComponent<RectTransform>()) centre -= (h->anchoredPosition - handleRest_) * scale;
  // With scale 2 and range 100, a pointer 50 pixels right of the centre gives delta 25 and value
  // 0.25; at 300 pixels delta is 150, cut to 100, and the value is 1.
  glm::vec2 delta = (position - centre) / scale;
  delta.x = std::clamp(delta.x, -movementRange, movementRange);
  delta.y = std::clamp(delta.y, -movementRange, movementRange);
  if (axesToUse == JoystickAxes::OnlyVertical) delta.x = 0.0f;
  if (axesToUse == JoystickAxes::OnlyHorizontal) delta.y = 0.0f;
  value_ = delta / movementRange;
  if (h) h->anchoredPosition = handleRest_ + delta;
  Write();
}

void Joystick::Release() {
  // A handle swapped in during the hold is measured first; otherwise it would jump to the old
  // handle's rest position.
  CaptureRest(false);
  held_ = false;
  value_ = glm::vec2(0.0f);
  if (RectTransform* h = handle.get()) h->anchoredPosition = handleRest_;
  Write();
}

void Joystick::Write() {
  if (!Engine::exists()) return;
  // An axis this stick does not steer is left untouched, so another control can drive it.
  if (axesToUse != JoystickAxes::OnlyVertical) TouchInput::SetAxis(horizontalAxisName, value_.x);
  if (axesToUse != JoystickAxes::OnlyHorizontal) TouchInput::SetAxis(verticalAxisName, value_.y);
}

void Joystick::Register(TypeBuilder<Joystick>& t) {
  t.field("movementRange", &Joystick::movementRange).range(0.001, 100000.0);
  t.field("axesToUse", &Joystick::axesToUse);
  t.field("horizontalAxisName", &Joystick::horizontalAxisName);
  t.field("verticalAxisName", &Joystick::verticalAxisName);
  t.field("handle", &Joystick::handle);
}

HL_REGISTER(Joystick, Behaviour) { Joystick::Register(t); }

}  // namespace hl
