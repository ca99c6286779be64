/*
 * Plays a camera shot as a timed routine: it waits, switches the virtual camera on with a raised
 * priority, takes the controls, fires the start event, holds, then undoes this. The camera brain
 * has a single default blend, so each routine puts the right one in place before the camera
 * changes. FocusNumerator ends the shot itself unless EndManually is set, in which case FocusEnd
 * runs the second half; both endings meet in HandBackControls.
 */
#include "game/story/camera_focus.h"

#include "game/core/game_manager.h"
#include "game/player/camera_manager.h"
#include "game/presentation/ui_manager.h"
#include "platform/anim/animation_controller.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {
namespace {

constexpr float kEndBlendLead = 0.1f;  // the end blend is in place before the camera changes

void SetPlayerControl(bool on) {
  if (GameManager* gm = GameManager::Instance()) gm->SetControlls(on);
}

void HudFocus(bool focus) {
  if (UIManager* ui = UIManager::Instance()) ui->Focus(focus);
}

}  // namespace

// The shot's camera is off until the shot begins, so it cannot compete for the view.
void CameraFocus::Start() {
  if (VirtualCamera* cam = VirtualCameraFocus.get()) cam->gameObject().SetActive(false);
}

// Checked before a routine starts, so a missing camera is logged and neither the events nor the
// controls are touched.
bool CameraFocus::HasCamera() {
  if (VirtualCameraFocus) return true;
  LogErrorf("CameraFocus on '{}' has no VirtualCameraFocus", gameObject().path());
  return false;
}

void CameraFocus::Focus() {
  if (HasCamera()) StartRoutine(FocusNumerator());
}

void CameraFocus::FocusEnd() {
  if (HasCamera()) StartRoutine(EndManulayNumerator());
}

void CameraFocus::SetBlend(const BlendDefinition& blend) {
  if (CameraManager* cameras = CameraManager::Instance())
    if (CameraBrain* brain = cameras->CameraBrain.get()) brain->defaultBlend = blend;
}

// The end event fires first, so the control state set here overrides what its handlers chose.
// UIManager::Focus already passes the opposite of its argument to SetControlls; the direct call
// repeats the same value and covers a scene without a UIManager.
void CameraFocus::HandBackControls() {
  On_VirtualCameraFocus_End.Invoke();
  HudFocus(!OnControls);
  SetPlayerControl(OnControls);
}

Routine CameraFocus::FocusNumerator() {
  if (VirtualCamera* cam = VirtualCameraFocus.get())
    if (auto* anim = cam->GetComponent<AnimationController>())
      if (CameraManager* cameras = CameraManager::Instance()) cameras->AddCameraAnimator(anim);
  co_await WaitForSeconds{StartDelay};

  SetBlend(BlendModeStart);
  if (VirtualCamera* cam = VirtualCameraFocus.get()) {
    cam->gameObject().SetActive(true);
    cam->priority = Priority;
    GameManager* gm = GameManager::Instance();
    // Without a game manager or a player this is null, and the flags below then clear the camera's
    // target.
    Transform* player = gm && gm->Player ? &gm->Player->transform() : nullptr;
    if (FollowPlayer) cam->follow = player;
    if (LookAtPlayer) cam->lookAt = player;
  }
  HudFocus(OffControls);
  SetPlayerControl(!OffControls);
  co_await WaitForSeconds{StartEventDelay};

  On_VirtualCameraFocus_Start.Invoke();
  co_await WaitForSeconds{FocusTimer};

  // Also set for a held shot, because EndManulayNumerator changes no blend. With the default times
  // the camera goes off 5.1 seconds after the start event: 5 for FocusTimer and 0.1 for the lead.
  SetBlend(BlendModeEnd);
  co_await WaitForSeconds{kEndBlendLead};

  // The camera, its priority and the controls stay as they are, and the end event has not fired.
  if (EndManually) co_return;  // held until FocusEnd
  if (VirtualCamera* cam = VirtualCameraFocus.get()) {
    cam->gameObject().SetActive(false);
    cam->priority = 0;
  }
  co_await WaitForSeconds{EndEventDelay};

  HandBackControls();
}

Routine CameraFocus::EndManulayNumerator() {
  if (VirtualCamera* cam = VirtualCameraFocus.get()) {
    cam->gameObject().SetActive(false);
    cam->priority = 0;
  }
  co_await WaitForSeconds{EndEventDelay};

  HandBackControls();
  // Comes last, once the end event has fired and the controls are handed back. With DisableAtEnd
  // off, this switches the object on.
  gameObject().SetActive(!DisableAtEnd);
}

HL_REGISTER(CameraFocus, Behaviour) {
  t.field("FocusTimer", &CameraFocus::FocusTimer);
  t.field("Priority", &CameraFocus::Priority);
  t.field("BlendModeStart", &CameraFocus::BlendModeStart);
  t.field("BlendModeEnd", &CameraFocus::BlendModeEnd);
  t.field("OffControls", &CameraFocus::OffControls);
  t.field("OnControls", &CameraFocus::OnControls);
  t.field("StartDelay", &CameraFocus::StartDelay);
  t.field("StartEventDelay", &CameraFocus::StartEventDelay);
  t.field("EndEventDelay", &CameraFocus::EndEventDelay);
  t.field("EndManually", &CameraFocus::EndManually);
  t.field("VirtualCameraFocus", &CameraFocus::VirtualCameraFocus);
  t.field("FollowPlayer", &CameraFocus::FollowPlayer);
  t.field("LookAtPlayer", &CameraFocus::LookAtPlayer);
  t.field("DisableAtEnd", &CameraFocus::DisableAtEnd);
  t.field("On_VirtualCameraFocus_Start", &CameraFocus::On_VirtualCameraFocus_Start);
  t.field("On_VirtualCameraFocus_End", &CameraFocus::On_VirtualCameraFocus_End);
  t.op("Focus", &CameraFocus::Focus);
  t.op("FocusEnd", &CameraFocus::FocusEnd);
}

}  // namespace hl
