#pragma once
// The scene's camera hub: the brain on the real camera, the orbit camera around the player,
// the first-person camera, the shake controllers and the per-layer draw distances. Each
// frame it hands drag input to the orbit camera.
#include "game/core/callback_list.h"
#include "game/core/hub_manager.h"
#include "platform/anim/animation_controller.h"
#include "platform/camera/blend.h"
#include "platform/camera/camera.h"
#include "platform/camera/camera_brain.h"
#include "platform/camera/orbit_camera.h"
#include "platform/core/component.h"

#include <vector>

namespace hl {

class GameManager;
class ControllerInputManager;

class CameraManager final : public HubManager<CameraManager>, public IUpdateOptimizer {
 public:
  Ref<Transform> Target;
  Ref<hl::CameraBrain> CameraBrain;
  Ref<OrbitCamera> MainCamera;
  Ref<SceneObject> FirstPersonCam;
  Ref<Camera> camera;
  Ref<GameManager> gameManager;
  std::vector<Ref<AnimationController>> CameraAnimators;
  float Senstivity = 0.5f;
  Ref<ControllerInputManager> Controller;
  BlendDefinition BlendMode{BlendStyle::Cut, 1.0f};

  void InitOnStart() { Init(); }
  void OnEnable() override { AddUpdate(); }
  void OnDisable() override { RemoveUpdate(); }

  void AddUpdate() override;
  void RemoveUpdate() override;
  void TickUpdate() override { CameraInputCheck(); }

  void Init();
  void CameraInputCheck();
  void Shake();
  void AddCameraAnimator(AnimationController* a);
  void CameraRotateTo(float X);
  void SetTarget(Transform* t);
  void BlendModeChange(const BlendDefinition& Blend);
};

}  // namespace hl
