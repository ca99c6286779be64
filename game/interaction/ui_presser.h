#pragma once
// A press-and-hold button: while a pointer rests on it the fill image grows by 0.02 every
// 0.07 s; released, it drains; full with `isFiller` set, the hold completes: OnCompleteEvent
// fires and the button and its parent are hidden with the fill emptied. Every pointer down
// and up starts another run of `Presser`; the runs share the fill and interleave.
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/routine.h"
#include "platform/ui/pointer.h"

namespace hl {

class Image;

class _UIPresser : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
 public:
  static constexpr float kFillStep = 0.02f;
  static constexpr float kTick = 0.07f;

  Ref<Image> filler;
  bool pressed = false;
  bool isFiller = false;
  EventList OnCompleteEvent;

  void Awake() override;
  void OnPointerDown(const PointerEvent& eventData) override;
  void OnPointerUp(const PointerEvent& eventData) override;
  Routine Presser();

 private:
  void AddFill(float amount);
};

}  // namespace hl
