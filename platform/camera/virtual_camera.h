#pragma once
// A virtual camera: a pose the camera brain can show. The brain shows the enabled virtual
// camera of highest priority and blends when that changes.
//
// Pose each frame: with a follow target, position = target + offset (in world space, in the
// target's space, or turned with the target's heading only); with a look-at target, the
// rotation looks at it; otherwise the camera's own transform gives what is missing. A
// computed pose is written back to the camera's own transform, so children ride along.
// `noise`, when set, is a transform whose local pose is layered on top of the computed pose:
// a shake animation moves a child "noise" object, and the shown pose carries the shake.
#include "platform/camera/blend.h"
#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/core/transform.h"
#include "platform/math/math.h"

#include <array>
#include <cstdint>

namespace hl {

enum class FollowSpace {
  World,          // offset in world axes
  FollowLocal,    // offset turned with the follow target's full rotation
  FollowHeading,  // offset turned with the target's heading only (it does not tilt or roll)
};

template <>
struct EnumNames<FollowSpace> {
  static constexpr std::array names{"World", "FollowLocal", "FollowHeading"};
};

class VirtualCamera : public Behaviour {
 public:
  int priority = 10;
  float fieldOfView = 60.0f;  // lens, vertical degrees
  Ref<Transform> follow;
  Ref<Transform> lookAt;
  Vec3 followOffset{0.0f};
  FollowSpace followSpace = FollowSpace::World;
  Vec3 lookAtOffset{0.0f};  // in world axes, added to the look-at target's position
  Ref<Transform> noise;

  void OnEnable() override;
  void OnDisable() override;

  // Works this frame's pose out (once per frame; later calls in the same frame return the
  // same pose) and returns it. The brain calls it for the cameras it shows.
  const CameraPose& UpdateCameraState(float deltaTime);
  // The pose last worked out.
  const CameraPose& state() const { return state_; }
  // Increases each time a virtual camera is activated; the larger wins a priority tie.
  uint64_t activationOrder() const { return activation_; }

  void SetPriority(int p) { priority = p; }
  void SetFieldOfView(float degrees) { fieldOfView = degrees; }

 protected:
  // The pose before the noise layer. The default follows / looks at as described above.
  virtual CameraPose ComputeBasePose(float deltaTime);
  // The frame in which offsets given in follow space are expressed.
  Quat FollowFrame(const Transform& target) const;
  // Rotation looking from `from` at the look-at target (plus offset); `fallback` when there is
  // none or it sits on `from`.
  Quat LookAtRotation(Vec3 from, const Transform& target, Quat fallback) const;

 private:
  friend class CameraSystem;
  CameraPose state_;
  uint64_t activation_ = 0;
  // Its links in the camera system's list of enabled virtual cameras.
  VirtualCamera* previousEnabled_ = nullptr;
  VirtualCamera* nextEnabled_ = nullptr;
  bool listed_ = false;
  uint64_t updatedFrame_ = 0;
  bool updatedOnce_ = false;
};

}  // namespace hl
