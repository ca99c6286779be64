#pragma once
// The camera brain sits on the real camera's object. Each late frame it shows the enabled
// virtual camera of highest priority (ties: the one activated last) by writing the real
// camera's position, rotation and field of view. When that camera changes it blends from
// the pose the real camera has at that moment to the new one over the default blend, which
// is read at the change; a change during a blend starts from the blended pose, so the view
// never jumps. With no virtual camera left the real camera stays where it is.
#include "platform/camera/blend.h"
#include "platform/camera/virtual_camera.h"
#include "platform/core/component.h"

namespace hl {

class Camera;

class CameraBrain : public Behaviour {
 public:
  BlendDefinition defaultBlend;  // ease-in-out, 2 s
  // Blend with unscaled frame time (views keep moving while the game is paused).
  bool ignoreTimeScale = false;

  void LateUpdate() override;

  bool IsBlending() const { return blending_; }
  // The virtual camera shown (or blended to); null when there is none.
  VirtualCamera* ActiveVirtualCamera() const { return live_.get(); }
  // Progress of the current blend, 0..1 (1 when not blending).
  float BlendProgress() const;
  // The pose written last.
  const CameraPose& outputPose() const { return output_; }

 private:
  CameraPose CurrentPose(Camera* cam) const;
  void Write(const CameraPose& pose, Camera* cam);

  Ref<VirtualCamera> live_;
  bool started_ = false;  // has shown a virtual camera since it was enabled
  bool blending_ = false;
  // Blend source: the camera that was shown, while it stays active; otherwise the pose the
  // real camera had when the change came (a frozen copy).
  Ref<VirtualCamera> from_;
  CameraPose fromPose_;
  BlendDefinition blend_;
  float elapsed_ = 0.0f;
  CameraPose output_;
  bool reportedNoCamera_ = false;
};

}  // namespace hl
