/*
 * UpdateCameraState is the way in: once per frame it calls the virtual ComputeBasePose, lays the
 * noise transform's local pose on top and caches the result in state_. Derived cameras replace
 * only the base pose and share FollowFrame and LookAtRotation. Enabling and disabling enters the
 * camera in CameraSystem's list and takes it out.
 */
#include "platform/camera/virtual_camera.h"

#include "platform/camera/camera_system.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {

void VirtualCamera::OnEnable() { activation_ = CameraSystem::Get().AddVirtualCamera(this); }
void VirtualCamera::OnDisable() { CameraSystem::Get().RemoveVirtualCamera(this); }

Quat VirtualCamera::FollowFrame(const Transform& target) const {
  switch (followSpace) {
    case FollowSpace::World:
      return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    case FollowSpace::FollowLocal:
      return target.rotation();
    case FollowSpace::FollowHeading: {
      Vec3 f = ProjectOnPlane(target.forward(), kUp);
      // A target facing straight up or down leaves almost nothing on the ground plane, so it has
      // no heading and the offset falls back to world axes.
      return glm::dot(f, f) > 1e-10f ? LookRotation(f, kUp) : Quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
  }
  return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

Quat VirtualCamera::LookAtRotation(Vec3 from, const Transform& target, Quat fallback) const {
  Vec3 dir = target.position() + lookAtOffset - from;
  if (glm::dot(dir, dir) < 1e-10f) return fallback;
  return LookRotation(dir, kUp);
}

CameraPose VirtualCamera::ComputeBasePose(float /*deltaTime*/) {
  Transform& self = transform();
  CameraPose p;
  p.position = self.position();
  p.rotation = self.rotation();
  p.fieldOfView = fieldOfView;
  if (Transform* f = follow.get()) p.position = f->position() + FollowFrame(*f) * followOffset;
  if (Transform* l = lookAt.get()) p.rotation = LookAtRotation(p.position, *l, p.rotation);
  // The pose is stored before noise is added, so a shake does not build up from frame to frame.
  if (follow || lookAt) self.SetPositionAndRotation(p.position, p.rotation);
  return p;
}

const CameraPose& VirtualCamera::UpdateCameraState(float deltaTime) {
  uint64_t frame = Engine::current().time().frameCount;
  // The updatedOnce_ flag is needed because updatedFrame_ starts at 0 and would otherwise match a
  // frame count of 0. A second call in the same frame ignores its deltaTime.
  if (updatedOnce_ && updatedFrame_ == frame) return state_;
  updatedOnce_ = true;
  updatedFrame_ = frame;
  CameraPose p = ComputeBasePose(deltaTime);
  Transform* n = noise.get();
  // Using the camera's own transform as noise would add its local pose to itself.
  if (n && n != &transform()) {
    // The offset is turned by the base rotation, so this must come before the next line changes
    // it.
    p.position += p.rotation * n->localPosition();
    p.rotation = glm::normalize(p.rotation * n->localRotation());
  }
  state_ = p;
  return state_;
}

HL_REGISTER(VirtualCamera, Behaviour) {
  t.field("priority", &VirtualCamera::priority);
  t.field("fieldOfView", &VirtualCamera::fieldOfView).range(0.01, 179.0);
  t.field("follow", &VirtualCamera::follow);
  t.field("lookAt", &VirtualCamera::lookAt);
  t.field("followOffset", &VirtualCamera::followOffset);
  t.field("followSpace", &VirtualCamera::followSpace);
  t.field("lookAtOffset", &VirtualCamera::lookAtOffset);
  t.field("noise", &VirtualCamera::noise);
  t.op("SetPriority", &VirtualCamera::SetPriority);
  t.op("SetFieldOfView", &VirtualCamera::SetFieldOfView);
}

}  // namespace hl
