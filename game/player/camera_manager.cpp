/*
 * Feeds look input to the orbit camera each tick and carries out shake, target and blend requests.
 * Init looks up the camera, game manager and controller and clears the orbit camera's axis names.
 * CameraInputCheck then writes the axis input values, first from the named axes and, on mobile,
 * from raw touches that may replace them. Enabling joins the tick list and disabling leaves it.
 */
#include "game/player/camera_manager.h"

#include "game/core/game_manager.h"
#include "game/core/hub.h"
#include "game/player/controller_input_manager.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/input/touch_input.h"
#include "platform/ui/ui_system.h"

#include <algorithm>

namespace hl {
namespace {
constexpr int kFarLayer = 11;
constexpr float kFarLayerDistance = 35.0f;
// Hashed once at load, so Shake passes a number instead of hashing the name each time.
const int kHitCamera = AnimationController::StringToHash("HitCamera");
}  // namespace

void CameraManager::AddUpdate() { AddToTickList(this); }
void CameraManager::RemoveUpdate() { RemoveFromTickList(this); }

void CameraManager::Init() {
  gameManager = GameManager::Instance();
  if (OrbitCamera* orbit = MainCamera.get()) {
    // If the orbit camera has no animation controller, this leaves a null entry, which Shake
    // skips.
    CameraAnimators.emplace_back(orbit->GetComponent<AnimationController>());
    // With the names emptied, the input values are left to CameraInputCheck, which sets them each
    // tick.
    orbit->xAxis.inputAxisName.clear();
    orbit->yAxis.inputAxisName.clear();
  } else {
    LogErrorf("CameraManager on '{}' has no MainCamera", gameObject().path());
  }
  if (hl::CameraBrain* brain = CameraBrain.get()) {
    camera = brain->GetComponent<Camera>();
  } else {
    LogErrorf("CameraManager on '{}' has no CameraBrain", gameObject().path());
  }
  if (GameManager* gm = GameManager::Instance(); gm && gm->Player)
    Controller = gm->Player->GetComponent<ControllerInputManager>();
  if (Camera* cam = camera.get()) {
    // The empty braces zero every layer's distance, and only the far layer then gets one of its
    // own.
    LayerDistances distances{};
    distances[kFarLayer] = kFarLayerDistance;
    cam->layerCullDistances = distances;
  }
}

void CameraManager::CameraInputCheck() {
  OrbitCamera* orbit = MainCamera.get();
  if (!orbit) return;
  orbit->xAxis.inputValue = TouchInput::GetAxis("Mouse X") * Senstivity;
  orbit->yAxis.inputValue = TouchInput::GetAxis("Mouse Y") * Senstivity;
  GameManager* gm = gameManager.get();
  // Without the Mobile flag or a touch, the axis values just written stand.
  if (!gm || !gm->Mobile || Input::touchCount() == 0) return;
  // Dividing by 2.5 puts the border at 40 percent of the width: on a screen 2000 wide, only drags
  // beyond 800 turn the camera.
  const float rightSide = static_cast<float>(Input::screenWidth()) / 2.5f;
  for (const Touch& touch : Input::touches()) {
    // A finger on a widget belongs to the interface and must not turn the camera as well.
    if (UISystem::IsPointerOverWidget(touch.fingerId)) continue;
    // Touches are taken in list order and the last match wins: a lifted finger zeroes both axes,
    // but a dragging finger later in the list sets them again.
    if (touch.phase == TouchPhase::Ended) {
      orbit->xAxis.inputValue = 0.0f;
      orbit->yAxis.inputValue = 0.0f;
    } else if (touch.phase == TouchPhase::Moved && touch.position.x > rightSide) {
      // Drags use the fixed factor 0.1 in place of Senstivity: a move of 20 gives 2.
      orbit->xAxis.inputValue = touch.deltaPosition.x * 0.1f;
      orbit->yAxis.inputValue = touch.deltaPosition.y * 0.1f;
    }
  }
}

void CameraManager::Shake() {
  for (auto& a : CameraAnimators)
    if (AnimationController* c = a.get()) c->Play(kHitCamera);
}

void CameraManager::AddCameraAnimator(AnimationController* a) {
  // Compares by pointer, so adding a controller twice does not make Shake play it twice.
  if (std::none_of(CameraAnimators.begin(), CameraAnimators.end(), [&](auto& r) { return r.get() == a; }))
    CameraAnimators.emplace_back(a);
}

void CameraManager::CameraRotateTo(float X) {
  if (OrbitCamera* orbit = MainCamera.get()) orbit->xAxis.value = X;
}

void CameraManager::SetTarget(Transform* t) { Target = t; }

void CameraManager::BlendModeChange(const BlendDefinition& Blend) {
  if (hl::CameraBrain* brain = CameraBrain.get()) brain->defaultBlend = Blend;
}

// The camera, gameManager and Controller references are not registered, since Init fills them at
// run time.
HL_REGISTER(CameraManager, Behaviour) {
  t.field("InitFromGameManager", &CameraManager::InitFromGameManager);
  t.field("Target", &CameraManager::Target);
  t.field("CameraBrain", &CameraManager::CameraBrain);
  t.field("MainCamera", &CameraManager::MainCamera);
  t.field("FirstPersonCam", &CameraManager::FirstPersonCam);
  t.field("CameraAnimators", &CameraManager::CameraAnimators);
  t.field("Senstivity", &CameraManager::Senstivity);
  t.field("BlendMode", &CameraManager::BlendMode);
  t.op("Shake", &CameraManager::Shake);
  t.op("AddCameraAnimator", &CameraManager::AddCameraAnimator);
  t.op("CameraRotateTo", &CameraManager::CameraRotateTo);
  t.op("SetTarget", &CameraManager::SetTarget);
  // Scene calls carry one constant: the scene's own BlendMode is what they hand on.
  t.opFn("BlendModeChange", [](CameraManager& c) { c.BlendModeChange(c.BlendMode); });
}

}  // namespace hl
