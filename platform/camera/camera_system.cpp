#include "platform/camera/camera_system.h"

#include "platform/camera/camera.h"
#include "platform/camera/virtual_camera.h"
#include "platform/input/input.h"

#include <algorithm>
#include <stdexcept>

namespace hl {

HL_ENGINE_SYSTEM(CameraSystem, 60);

CameraSystem& CameraSystem::Get() {
  auto* s = Engine::current().system<CameraSystem>();
  if (!s) throw std::logic_error("the engine has no camera system");
  return *s;
}

void CameraSystem::AddCamera(Camera* c) {
  if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}

void CameraSystem::RemoveCamera(Camera* c) {
  cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), c), cameras_.end());
}

uint64_t CameraSystem::AddVirtualCamera(VirtualCamera* v) {
  if (std::find(virtualCameras_.begin(), virtualCameras_.end(), v) == virtualCameras_.end())
    virtualCameras_.push_back(v);
  return ++activations_;
}

void CameraSystem::RemoveVirtualCamera(VirtualCamera* v) {
  virtualCameras_.erase(std::remove(virtualCameras_.begin(), virtualCameras_.end(), v),
                        virtualCameras_.end());
}

VirtualCamera* CameraSystem::HighestPriority() const {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : virtualCameras_) {
    if (!v->isActiveAndEnabled()) continue;
    if (!best || v->priority > best->priority ||
        (v->priority == best->priority && v->activationOrder() > best->activationOrder()))
      best = v;
  }
  return best;
}

Vec2 ScreenSize() { return Input::screenSize(); }

}  // namespace hl
