#pragma once
// Reads the on-screen stick and buttons each frame and moves the character relative to the
// camera through GroundMechanics.Move.
#include "game/core/callback_list.h"
#include "platform/core/component.h"

#include <glm/glm.hpp>

namespace hl {

class GroundMechanics;

class ControllerInputManager final : public Behaviour, public IUpdateOptimizer {
 public:
  bool CanControl = true;
  Ref<GroundMechanics> m_Character;
  Ref<Transform> m_Cam;
  glm::vec3 m_CamForward{0.0f};
  glm::vec3 m_Move{0.0f};
  bool m_Jump = false;
  bool m_Run = false;

  void Start() override { Init(); }
  void OnEnable() override { AddUpdate(); }
  void OnDisable() override { RemoveUpdate(); }

  void AddUpdate() override;
  void RemoveUpdate() override;
  void TickUpdate() override { InputHandler(); }

  void Init();
  void InputHandler();
};

}  // namespace hl
