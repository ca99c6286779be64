#pragma once
// The on-screen stick. While a pointer holds it, the pointer's offset from the stick's centre
// (canvas units, each axis limited to movementRange) divided by movementRange sets the named
// axes of the touch-input kit, -1..1; on release, or when the stick is disabled, both go back
// to 0. The optional handle is moved by the same offset from where it rests.
#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/core/object.h"
#include "platform/ui/pointer.h"

#include <glm/glm.hpp>

#include <string>

namespace hl {

class RectTransform;
template <class T>
class TypeBuilder;

enum class JoystickAxes { Both, OnlyHorizontal, OnlyVertical };
template <>
struct EnumNames<JoystickAxes> {
  static constexpr std::array names{"Both", "OnlyHorizontal", "OnlyVertical"};
};

class Joystick final : public Behaviour,
                       public IPointerDownHandler,
                       public IPointerUpHandler,
                       public IDragHandler {
 public:
  float movementRange = 100.0f;
  JoystickAxes axesToUse = JoystickAxes::Both;
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName = "Vertical";
  Ref<RectTransform> handle;

  // The axis values this stick is giving now.
  glm::vec2 value() const { return value_; }
  // The pointer holding it, or none.
  bool held() const { return held_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;

  static void Register(TypeBuilder<Joystick>& t);

 private:
  void Follow(glm::vec2 position);
  void Release();
  void Write();
  void CaptureRest(bool always);

  glm::vec2 value_{0.0f};
  glm::vec2 handleRest_{0.0f};
  Ref<RectTransform> restOf_;
  bool held_ = false;
  int pointerId_ = kMousePointerId;
  bool rangeReported_ = false;
};

}  // namespace hl
