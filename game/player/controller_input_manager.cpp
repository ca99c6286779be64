/*
 * Turns stick axes and buttons into a direction and passes it to GroundMechanics each tick. Start
 * runs Init, which finds the camera transform and the character on the same object. Without a
 * character the tick does nothing; without a camera the stick maps to the world axes.
 */
#include "game/player/controller_input_manager.h"

#include "game/core/hub.h"
#include "game/player/camera_manager.h"
#include "game/player/ground_mechanics.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/touch_input.h"
#include "platform/math/math.h"

namespace hl {

void ControllerInputManager::AddUpdate() { AddToTickList(this); }
void ControllerInputManager::RemoveUpdate() { RemoveFromTickList(this); }

void ControllerInputManager::Init() {
  // A camera assigned in the scene wins; the hub's brain is only the fallback.
  if (!m_Cam) {
    CameraManager* cameras = CameraManager::Instance();
    if (cameras && cameras->CameraBrain) m_Cam = &cameras->CameraBrain->transform();
  }
  if (!m_Cam)
    LogWarning(
        "Warning: no main camera found. Third person character needs a Camera tagged \"MainCamera\", for "
        "camera-relative controls.");
  m_Character = GetComponent<GroundMechanics>();
  if (!m_Character)
    LogErrorf("ControllerInputManager on '{}' has no GroundMechanics beside it", gameObject().path());
}

void ControllerInputManager::InputHandler() {
  GroundMechanics* character = m_Character.get();
  if (!character) return;
  if (!CanControl) {
    // A zero move still goes through Move, so ground probing and animation continue while control
    // is off.
    character->Move(kZero, false);
    return;
  }
  const float h = TouchInput::GetAxis("Horizontal");
  const float v = TouchInput::GetAxis("Vertical");
  // A press is held until it has been handed to Move, then cleared below so that it counts once.
  if (!m_Jump) m_Jump = TouchInput::GetButtonDown("Jump");
  if (Transform* cam = m_Cam.get()) {
    // Dropping the height and normalising keeps forward at full length when the camera looks down:
    // (0, -0.6, 0.8) becomes (0, 0, 1).
    m_CamForward = Normalized(glm::vec3(cam->forward().x, 0.0f, cam->forward().z));
    m_Move = v * m_CamForward + h * cam->right();
  } else {
    m_Move = v * kForward + h * kRight;
  }
  m_Run = TouchInput::GetButton("Run");
  // Move cuts lengths above 1, so running speeds up a half-pushed stick from 0.5 to 0.75, while a
  // full push goes to 1.5 and back to 1.
  if (m_Run) m_Move *= 1.5f;
  character->sprintActive = m_Run;
  character->Move(m_Move, m_Jump);
  m_Jump = false;
}

HL_REGISTER(ControllerInputManager, Behaviour) {
  t.field("CanControl", &ControllerInputManager::CanControl);
  t.field("m_Cam", &ControllerInputManager::m_Cam);
  t.opFn<bool>("SetCanControl", [](ControllerInputManager& c, bool on) { c.CanControl = on; });
}

}  // namespace hl
