/*
 * Flies a camera by keeping two poses: input moves the target pose, and the interpolating pose
 * chases it and is written to the transform. OnEnable loads both from the transform, so that must
 * happen before the first Update. Within a frame the look is applied first, then the movement,
 * then the smoothing. Since Update writes the whole pose, a move made to the transform from
 * outside is overwritten until the component is enabled again.
 */
#include "game/player/m_simple_camera_controller.h"

#include "platform/core/curve_codec.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/math/math.h"

#include <cmath>

namespace hl {
namespace {
constexpr int kRightMouse = 1;
// 1 - e^(ln 0.01 / lerpTime × dt): 99 % of the way in lerpTime, whatever the frame rate.
float LerpPct(float lerpTime, float dt) { return 1.0f - std::exp(std::log(1.0f - 0.99f) / lerpTime * dt); }
}  // namespace

void MSimpleCameraController::CameraState::SetFromTransform(const Transform& t) {
  const glm::vec3 e = t.eulerAngles();
  pitch = e.x;
  yaw = e.y;
  roll = e.z;
  const glm::vec3 p = t.position();
  x = p.x;
  y = p.y;
  z = p.z;
}

// The offset is turned by this pose's own rotation, so forward means where the pose looks, pitch
// included, and not a world axis.
void MSimpleCameraController::CameraState::Translate(glm::vec3 translation) {
  const glm::vec3 rotated = Euler(pitch, yaw, roll) * translation;
  x += rotated.x;
  y += rotated.y;
  z += rotated.z;
}

// Angles are blended as plain numbers, with no search for the shorter way round. That works
// because the target's yaw is accumulated without wrapping: going from 350 to 370 turns 20 degrees
// onward, while a wrapped 10 would swing back through 340.
void MSimpleCameraController::CameraState::LerpTowards(const CameraState& target, float positionLerpPct,
                                                       float rotationLerpPct) {
  yaw = Lerp(yaw, target.yaw, rotationLerpPct);
  pitch = Lerp(pitch, target.pitch, rotationLerpPct);
  roll = Lerp(roll, target.roll, rotationLerpPct);
  x = Lerp(x, target.x, positionLerpPct);
  y = Lerp(y, target.y, positionLerpPct);
  z = Lerp(z, target.z, positionLerpPct);
}

void MSimpleCameraController::CameraState::UpdateTransform(Transform& t) const {
  t.setEulerAngles({pitch, yaw, roll});
  t.setPosition({x, y, z});
}

// Giving both poses the same start keeps the camera still on enabling; otherwise it would glide in
// from a stale pose.
void MSimpleCameraController::OnEnable() {
  m_TargetCameraState.SetFromTransform(transform());
  m_InterpolatingCameraState.SetFromTransform(transform());
}

// Opposite keys cancel out. The sum is not normalised, so a diagonal moves faster than a single
// direction.
glm::vec3 MSimpleCameraController::GetInputTranslationDirection() const {
  glm::vec3 d(0.0f);
  if (Input::GetKey(Key::W)) d += kForward;
  if (Input::GetKey(Key::S)) d += kBack;
  if (Input::GetKey(Key::A)) d += kLeft;
  if (Input::GetKey(Key::D)) d += kRight;
  if (Input::GetKey(Key::Q)) d += kDown;
  if (Input::GetKey(Key::E)) d += kUp;
  return d;
}

void MSimpleCameraController::Update() {
  if (Input::GetMouseButtonDown(kRightMouse)) Input::SetCursorLockState(CursorLockMode::Locked);
  if (Input::GetMouseButtonUp(kRightMouse)) {
    Input::SetCursorVisible(true);
    Input::SetCursorLockState(CursorLockMode::None);
  }
  if (Input::GetMouseButton(kRightMouse)) {
    const glm::vec2 m(Input::GetAxis("Mouse X"), Input::GetAxis("Mouse Y") * (invertY ? 1.0f : -1.0f));
    // The gain depends on the length of the whole mouse movement and is shared by both axes, so it
    // changes the speed of the turn but not its direction.
    const float gain = mouseSensitivityCurve.Evaluate(glm::length(m));
    m_TargetCameraState.yaw += m.x * gain;
    m_TargetCameraState.pitch += m.y * gain;
  }
  const float dt = Time().deltaTime;
  glm::vec3 translation = GetInputTranslationDirection() * dt;
  if (Input::GetKey(Key::LeftShift)) translation *= 10.0f;
  // boost is an exponent: a scroll of 1 adds 0.2, so five of them double the speed. The default
  // 3.5 gives a factor of about 11.3, or 113 with shift held.
  boost += Input::mouseScrollDelta().y * 0.2f;
  translation *= std::pow(2.0f, boost);
  m_TargetCameraState.Translate(translation);
  // The share covered depends on the frame time: with a lerp time of 0.2, a frame of 0.02 s covers
  // about 37 % of the remaining distance and one of 0.2 s covers 99 %.
  m_InterpolatingCameraState.LerpTowards(m_TargetCameraState, LerpPct(positionLerpTime, dt),
                                         LerpPct(rotationLerpTime, dt));
  m_InterpolatingCameraState.UpdateTransform(transform());
}

HL_REGISTER(MSimpleCameraController, Behaviour) {
  t.field("boost", &MSimpleCameraController::boost);
  // LerpPct divides by this time, so it must stay above zero; the same holds for rotationLerpTime.
  t.field("positionLerpTime", &MSimpleCameraController::positionLerpTime).range(0.001, 100);
  t.field("mouseSensitivityCurve", &MSimpleCameraController::mouseSensitivityCurve);
  t.field("rotationLerpTime", &MSimpleCameraController::rotationLerpTime).range(0.001, 100);
  t.field("invertY", &MSimpleCameraController::invertY);
}

}  // namespace hl
