/*
 * Turns the object's change in x and z between updates into a damped speed for the controller
 * found in Start, which also hashes the parameter name once, so changing parameter later has no
 * effect.
 */
#include "platform/anim/locomotion_feed.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/math/math.h"

#include <cmath>

namespace hl {

void LocomotionFeed::Start() {
  animator_ = GetComponent<AnimationController>();
  if (!animator_)
    LogErrorf("LocomotionFeed on '{}' has no AnimationController on its object", gameObject().path());
  hash_ = AnimationController::StringToHash(parameter);
  last_ = transform().position();
}

void LocomotionFeed::Update() {
  AnimationController* a = animator_.get();
  const glm::vec3 now = transform().position();
  const float dt = Time().deltaTime;
  const glm::vec2 moved(now.x - last_.x, now.z - last_.z);
  // Stored before the early return, so movement during a frame with no time step is dropped rather
  // than counted as a burst of speed in the next one.
  last_ = now;
  if (!a || !(dt > 0.0f)) return;
  const float measured = glm::length(moved) / dt;
  speed_ = DampTowards(speed_, std::isfinite(measured) ? measured : 0.0f, velocity_, dampTime, dt);
  a->SetFloat(hash_, speed_);
}

HL_REGISTER(LocomotionFeed, Behaviour) {
  t.field("parameter", &LocomotionFeed::parameter);
  t.field("dampTime", &LocomotionFeed::dampTime).range(0, 10);
}

}  // namespace hl
