#pragma once
// What a widget draws: a colour and whether pointers can hit it. Text and Image build on it.
// A graphic draws and takes hits only while enabled and active.
#include "platform/core/component.h"

#include <glm/glm.hpp>

namespace hl {

template <class T>
class TypeBuilder;

class Graphic : public Behaviour {
 public:
  const glm::vec4& color() const { return color_; }
  void setColor(const glm::vec4& c) { color_ = c; }
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool on) { raycastTarget_ = on; }

  static void Register(TypeBuilder<Graphic>& t);

 protected:
  Graphic() = default;
  glm::vec4 color_{1.0f, 1.0f, 1.0f, 1.0f};
  bool raycastTarget_ = true;
};

}  // namespace hl
