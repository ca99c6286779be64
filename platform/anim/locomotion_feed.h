#pragma once
// Tells the animation controller on the same object how fast the object moves over the
// ground, for characters moved by something other than root motion (the first-person
// player): each frame the horizontal speed in metres per second, damped, goes into a float
// parameter, so the controller can pick idle, walk or run and play the cycle at the rate
// that keeps the feet from sliding.
#include "platform/anim/animation_controller.h"
#include "platform/core/component.h"

#include <glm/glm.hpp>

#include <string>

namespace hl {

class LocomotionFeed final : public Behaviour {
 public:
  std::string parameter = "Speed";
  float dampTime = 0.1f;  // seconds

  void Start() override;
  void Update() override;

  float speed() const { return speed_; }

 private:
  Ref<AnimationController> animator_;
  int hash_ = 0;
  glm::vec3 last_{0.0f};
  float speed_ = 0.0f;
  float velocity_ = 0.0f;  // of the damping
};

}  // namespace hl
