#pragma once
// Fades a character's head look in while the given camera stands outside the cone in front of
// it (behind or well to the side) and out while the camera is in front.
#include "game/core/callback_list.h"
#include "platform/camera/camera.h"
#include "platform/core/component.h"
#include "platform/ik/full_body_ik.h"

namespace hl {

class LookAtIKHandler final : public Behaviour, public IUpdateOptimizer {
 public:
  Ref<Camera> camera;
  float viewAngle = 150.0f;  // full cone, degrees
  Ref<LookAtIK> LIK;
  bool look = false;
  float w = 0.0f;

  void Start() override;
  void OnEnable() override { AddUpdate(); }
  void OnDisable() override { RemoveUpdate(); }

  void AddUpdate() override;
  void RemoveUpdate() override;
  void TickUpdate() override { Handler(); }

  void Handler();
};

}  // namespace hl
