/*
 * Each late frame the brain asks CameraSystem for its pick, gets that virtual camera's pose, mixes
 * it with a source pose while a blend runs, and writes the result to its own transform and to the
 * Camera beside it, if there is one. CurrentPose reads that same transform, so it has to run
 * before Write for a blend to start from the pose still in place.
 */
#include "platform/camera/camera_brain.h"

#include "platform/camera/camera.h"
#include "platform/camera/camera_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {

namespace {
// Frame times summed in float land a hair short of the blend time.
constexpr float kTimeSlack = 1e-4f;
}  // namespace

float CameraBrain::BlendProgress() const {
  if (!blending_ || !(blend_.time > 0.0f)) return 1.0f;
  return Clamp01(elapsed_ / blend_.time);
}

CameraPose CameraBrain::CurrentPose(Camera* cam) const {
  CameraPose p;
  p.position = transform().position();
  p.rotation = transform().rotation();
  p.fieldOfView = cam ? cam->fieldOfView : output_.fieldOfView;
  return p;
}

void CameraBrain::Write(const CameraPose& pose, Camera* cam) {
  output_ = pose;
  transform().SetPositionAndRotation(pose.position, pose.rotation);
  if (cam) cam->fieldOfView = pose.fieldOfView;
}

void CameraBrain::LateUpdate() {
  Camera* cam = GetComponent<Camera>();
  if (!cam && !reportedNoCamera_) {
    LogErrorf("CameraBrain on '{}' needs a Camera on the same scene object; only the transform is moved",
              gameObject().path());
    reportedNoCamera_ = true;
  }
  const TimeState& time = Engine::current().time();
  float dt = ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime;

  VirtualCamera* best = CameraSystem::Get().HighestPriority();
  if (best != live_.get()) {
    // After a spell with no virtual camera live_ is null but started_ still holds, so the next
    // camera blends in from wherever the transform rests.
    if (best && started_ && !defaultBlend.IsCut()) {
      // A change in the middle of a blend freezes the blended pose as the new source.
      from_ = blending_ ? Ref<VirtualCamera>() : live_;
      fromPose_ = CurrentPose(cam);
      blend_ = defaultBlend;
      elapsed_ = 0.0f;
      blending_ = true;
    } else {
      blending_ = false;
    }
    live_ = best;
  }

  VirtualCamera* shown = live_.get();
  if (!shown) {
    blending_ = false;
    return;
  }
  CameraPose out = shown->UpdateCameraState(dt);
  if (blending_) {
    VirtualCamera* source = from_.get();
    // An active source keeps moving during the blend; while it is disabled or gone, fromPose_
    // holds its last value.
    if (source && source->isActiveAndEnabled()) fromPose_ = source->UpdateCameraState(dt);
    elapsed_ += dt;
    // For a 2 s blend, an elapsed_ of 1.99995 already counts as done, and out stays the unmixed
    // target pose.
    if (elapsed_ >= blend_.time - kTimeSlack)
      blending_ = false;
    else
      out = BlendPoses(fromPose_, out, blend_.Weight(elapsed_ / blend_.time));
  }
  Write(out, cam);
  started_ = true;
}

HL_REGISTER(CameraBrain, Behaviour) {
  t.field("defaultBlend", &CameraBrain::defaultBlend);
  t.field("ignoreTimeScale", &CameraBrain::ignoreTimeScale);
}

}  // namespace hl
