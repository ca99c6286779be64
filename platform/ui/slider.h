#pragma once
// A slider: a value kept inside minValue..maxValue (rounded to whole numbers when asked),
// onValueChanged fired whenever it changes. The usual layout is Background / Fill Area / Fill
// (+ Handle Slide Area / Handle): the fill image is the first child of the second child.
// When fillRect is set its anchors follow the value along the direction; when handleRect is
// set its anchors sit at the value. Dragging a pointer on it sets the value from the
// pointer's place along the slider's rectangle, while it is interactable.
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/field_codec.h"
#include "platform/core/object.h"
#include "platform/ui/pointer.h"

namespace hl {

class Image;
class RectTransform;
template <class T>
class TypeBuilder;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
template <>
struct EnumNames<SliderDirection> {
  static constexpr std::array names{"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};
};

class Slider final : public Behaviour, public IPointerDownHandler, public IDragHandler {
 public:
  EventList onValueChanged;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  float value() const { return value_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  SliderDirection direction() const { return direction_; }
  bool interactable() const { return interactable_; }
  // Each re-clamps the value (firing onValueChanged if that changes it).
  void setMinValue(float v);
  void setMaxValue(float v);
  void setWholeNumbers(bool on);
  // Clamped into the range (and rounded, half to even, with wholeNumbers); fires
  // onValueChanged when the value changes. Not a number: refused with an error line.
  void setValue(float v);
  // The same without firing onValueChanged.
  void SetValueWithoutNotify(float v);
  void setDirection(SliderDirection d);
  void setInteractable(bool on) { interactable_ = on; }
  // Interactable itself and by its canvas groups.
  bool IsInteractable() const;

  // Where the value lies in the range, 0..1 (0 for an empty range).
  float normalizedValue() const;
  void setNormalizedValue(float t);

  // The fill image of the usual layout: the Image of child 0 of child 1, or null.
  Image* fillImage() const;

  void Awake() override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;

  static void Register(TypeBuilder<Slider>& t);

 private:
  float Constrain(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void SetFromPointer(glm::vec2 position);

  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
  bool wholeNumbers_ = false;
  float value_ = 0.0f;
  SliderDirection direction_ = SliderDirection::LeftToRight;
  bool interactable_ = true;
};

}  // namespace hl
