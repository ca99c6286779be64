/*
 * Keeps a number within a range, shows it through the anchors of the fill and handle rectangles,
 * and sets it from pointer positions. Value setters and pointer events end in Set, which refuses
 * NaN, applies Constrain and stops if the result equals the stored value. On a change it stores,
 * updates the visuals and only then notifies, so listeners see the finished state. Awake
 * constrains what was put straight into the members, without notifying.
 */
#include "platform/ui/slider.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/math/math.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace hl {

float Slider::Constrain(float v) const {
  // A reversed range is reported on waking; it still clamps as the range between the two.
  const float lo = std::min(minValue_, maxValue_);
  const float hi = std::max(minValue_, maxValue_);
  // std::clamp needs its low bound not to exceed the high one, hence the ordering above.
  v = std::clamp(v, lo, hi);
  if (wholeNumbers_) {
    // Rounding may step past an end that is not whole; a range holding no whole number keeps
    // the clamped value.
    const float wlo = std::ceil(lo), whi = std::floor(hi);
    // In 0.5..3.5 the whole numbers are 1..3, so 3.5 rounds to 4 and comes back to 3. In 0.2..0.8
    // the ceiling 1 is above the floor 0 and rounding is skipped.
    if (wlo <= whi) v = std::clamp(RoundHalfToEven(v), wlo, whi);
  }
  return v;
}

void Slider::Set(float v, bool notify) {
  if (std::isnan(v)) {
    LogErrorf("Slider on '{}': value must be a number; keeping {}", gameObject().path(), value_);
    return;
  }
  const float next = Constrain(v);
  // Keeps a drag that stays on one step from notifying again, and ends the recursion when a
  // listener sets the same value.
  if (next == value_) return;
  value_ = next;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke();
}

void Slider::setValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::setMinValue(float v) {
  if (!std::isfinite(v))
    return LogErrorf("Slider on '{}': minValue must be a finite number", gameObject().path());
  minValue_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::setMaxValue(float v) {
  if (!std::isfinite(v))
    return LogErrorf("Slider on '{}': maxValue must be a finite number", gameObject().path());
  maxValue_ = v;
  Set(value_, true);
  // Needed even when Set returned early: a value of 5 in 0..10 sits at 0.5, but at 0.25 once the
  // maximum is 20.
  UpdateVisuals();
}

void Slider::setWholeNumbers(bool on) {
  wholeNumbers_ = on;
  Set(value_, true);
}

void Slider::setDirection(SliderDirection d) {
  direction_ = d;
  UpdateVisuals();
}

bool Slider::IsInteractable() const {
  return interactable_ && EffectiveGroupState(gameObject()).interactable;
}

float Slider::normalizedValue() const {
  // An empty range would divide 0 by 0 below.
  if (maxValue_ == minValue_) return 0.0f;
  // A reversed range works too, as both differences change sign: from 10 to 0, a value of 7.5
  // gives -2.5 / -10 = 0.25.
  return Clamp01((value_ - minValue_) / (maxValue_ - minValue_));
}

void Slider::setNormalizedValue(float t) {
  if (std::isnan(t)) return Set(t, true);  // reported there
  setValue(minValue_ + (maxValue_ - minValue_) * Clamp01(t));
}

Image* Slider::fillImage() const {
  // Found by place in the hierarchy, as the first child of the slider's second child, and not
  // through fillRect. Callers must expect null.
  Transform* area = transform().GetChild(1);
  Transform* fill = area ? area->GetChild(0) : nullptr;
  return fill ? fill->gameObject().GetComponent<Image>() : nullptr;
}

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  const bool vertical =
      direction_ == SliderDirection::BottomToTop || direction_ == SliderDirection::TopToBottom;
  const bool reversed =
      direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom;
  const int axis = vertical ? 1 : 0;
  if (RectTransform* fill = fillRect.get()) {
    // At t 0.25 the fill spans 0..0.25 along the axis, or 0.75..1 when reversed; across it, it
    // keeps the full 0..1.
    glm::vec2 lo(0.0f), hi(1.0f);
    if (reversed)
      lo[axis] = 1.0f - t;
    else
      hi[axis] = t;
    fill->anchorMin = lo;
    fill->anchorMax = hi;
  }
  if (RectTransform* handle = handleRect.get()) {
    glm::vec2 lo(0.0f), hi(1.0f);
    // Equal anchors reduce the handle to a point along the axis, so its length there comes from
    // its own sizeDelta alone.
    lo[axis] = hi[axis] = reversed ? 1.0f - t : t;
    handle->anchorMin = lo;
    handle->anchorMax = hi;
  }
}

void Slider::Awake() {
  // Both bounds are replaced even if just one is bad, and before Constrain relies on them.
  if (!std::isfinite(minValue_) || !std::isfinite(maxValue_)) {
    LogErrorf("Slider on '{}': minValue and maxValue must be finite numbers; using 0..1",
              gameObject().path());
    minValue_ = 0.0f;
    maxValue_ = 1.0f;
  }
  if (minValue_ > maxValue_)
    LogErrorf("Slider on '{}': minValue {} is above maxValue {}; values stay between the two",
              gameObject().path(), minValue_, maxValue_);
  value_ = std::isnan(value_) ? minValue_ : Constrain(value_);
  UpdateVisuals();
}

void Slider::SetFromPointer(glm::vec2 position) {
  // Only pointer input is held back here; code can still call setValue on a slider that is not
  // interactable.
  if (!IsInteractable()) return;
  const ScreenRect r = ScreenRectOf(gameObject());
  const bool vertical =
      direction_ == SliderDirection::BottomToTop || direction_ == SliderDirection::TopToBottom;
  const float length = vertical ? r.height : r.width;
  // A rectangle with no length would mean dividing by 0.
  if (!(length > 0.0f)) return;
  // A rectangle 200 wide at x 100, touched at 150, gives 0.25, or 0.75 from right to left. A drag
  // may leave the rectangle; setNormalizedValue limits t to 0..1.
  float t = vertical ? (position.y - r.y) / length : (position.x - r.x) / length;
  if (direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom) t = 1.0f - t;
  setNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEvent& e) { SetFromPointer(e.position); }
void Slider::OnDrag(const PointerEvent& e) { SetFromPointer(e.position); }

void Slider::Register(TypeBuilder<Slider>& t) {
  t.field("minValue", &Slider::minValue_);
  t.field("maxValue", &Slider::maxValue_);
  t.field("wholeNumbers", &Slider::wholeNumbers_);
  t.field("value", &Slider::value_);
  t.field("direction", &Slider::direction_);
  t.field("interactable", &Slider::interactable_);
  t.field("fillRect", &Slider::fillRect);
  t.field("handleRect", &Slider::handleRect);
  t.field("onValueChanged", &Slider::onValueChanged);
  t.op("SetValue", &Slider::setValue);
  t.op("SetNormalizedValue", &Slider::setNormalizedValue);
  t.op("SetInteractable", &Slider::setInteractable);
}

HL_REGISTER(Slider, Behaviour) { Slider::Register(t); }

}  // namespace hl
