#pragma once
// An on-screen button of the touch-input kit: while one or more pointers are down on it, the
// named virtual button is held (down when the first goes down, up when the last comes up or
// the widget is disabled).
#include "platform/core/component.h"
#include "platform/ui/pointer.h"

#include <string>

namespace hl {

template <class T>
class TypeBuilder;

class TouchButton final : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
 public:
  std::string buttonName = "Jump";

  bool held() const { return pressCount_ > 0; }

  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;

  static void Register(TypeBuilder<TouchButton>& t);

 private:
  int pressCount_ = 0;
  std::string pressedName_;  // the name pressed, should the field change while held
};

}  // namespace hl
