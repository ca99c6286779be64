#pragma once
// One camera shot of a point of interest: the view blends to the shot's virtual camera, the
// start event fires once it has begun, and after FocusTimer the view blends back (or, with
// EndManually, the shot is held until FocusEnd). Movement control can be taken for the shot.
#include "platform/camera/blend.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/routine.h"

namespace hl {

class CameraFocus : public Behaviour {
 public:
  float FocusTimer = 5.0f;
  int Priority = 11;
  BlendDefinition BlendModeStart;
  BlendDefinition BlendModeEnd;
  bool OffControls = true;
  bool OnControls = true;
  float StartDelay = 0.0f;
  float StartEventDelay = 0.0f;
  float EndEventDelay = 0.0f;
  bool EndManually = false;
  Ref<VirtualCamera> VirtualCameraFocus;
  bool FollowPlayer = false;
  bool LookAtPlayer = false;
  bool DisableAtEnd = true;  // only a FocusEnd deactivates this object
  EventList On_VirtualCameraFocus_Start;
  EventList On_VirtualCameraFocus_End;

  void Start() override;

  // Each call runs a shot of its own.
  void Focus();
  void FocusEnd();
  Routine FocusNumerator();
  // Relies on the shot having set the end blend before it was held.
  Routine EndManulayNumerator();

 private:
  void SetBlend(const BlendDefinition& blend);
  void HandBackControls();
  bool HasCamera();
};

}  // namespace hl
