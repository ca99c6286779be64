#pragma once
// Pointer notifications sent by the UI system to components of widget objects. A pointer is
// the mouse's primary button (id -1) or a finger (its finger id).
#include <glm/glm.hpp>

namespace hl {

inline constexpr int kMousePointerId = -1;

struct PointerEvent {
  int pointerId = kMousePointerId;
  glm::vec2 position{0.0f};       // screen pixels, origin bottom-left
  glm::vec2 delta{0.0f};          // movement since the last event of this pointer
  glm::vec2 pressPosition{0.0f};  // where it went down
};

// A pointer went down on this widget or on a descendant without a handler of its own.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEvent& event) = 0;
};

// The pointer that went down here went up (wherever it is now).
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEvent& event) = 0;
};

// The pointer that went down here moved while held (once per frame at most).
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const PointerEvent& event) = 0;
};

}  // namespace hl
