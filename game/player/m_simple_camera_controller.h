#pragma once
// A development camera that flies its own object with keyboard and mouse: WASD/QE to move,
// right mouse button to look, the wheel for speed, left shift for a tenfold burst. The
// transform follows a target pose with frame-rate-independent smoothing.
#include "platform/core/component.h"
#include "platform/math/curve.h"

#include <glm/glm.hpp>

namespace hl {

class MSimpleCameraController : public Behaviour {
 public:
  struct CameraState {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    void SetFromTransform(const Transform& t);
    void Translate(glm::vec3 translation);
    void LerpTowards(const CameraState& target, float positionLerpPct, float rotationLerpPct);
    void UpdateTransform(Transform& t) const;
  };

  CameraState m_TargetCameraState;
  CameraState m_InterpolatingCameraState;
  float boost = 3.5f;
  float positionLerpTime = 0.2f;
  AnimationCurve mouseSensitivityCurve{{{0.0f, 0.5f, 0.0f, 5.0f}, {1.0f, 2.5f, 0.0f, 0.0f}}};
  float rotationLerpTime = 0.01f;
  bool invertY = false;

  void OnEnable() override;
  void Update() override;
  glm::vec3 GetInputTranslationDirection() const;
};

}  // namespace hl
