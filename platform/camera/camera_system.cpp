/*
 * Real cameras are kept in a vector in order of arrival, virtual ones in a doubly linked list
 * threaded through the cameras themselves. Both hold raw pointers, so a camera must be removed
 * before it dies. HighestPriority walks the list afresh on each call and settles ties with the
 * numbers AddVirtualCamera hands out.
 */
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
  if (!v->listed_) {
    v->listed_ = true;
    v->previousEnabled_ = nullptr;
    v->nextEnabled_ = firstVirtualCamera_;
    if (firstVirtualCamera_) firstVirtualCamera_->previousEnabled_ = v;
    firstVirtualCamera_ = v;
  }
  // A camera that is already listed is not linked twice, but it still gets a new, higher number
  // and so wins later ties.
  return ++activations_;
}

void CameraSystem::RemoveVirtualCamera(VirtualCamera* v) {
  // Without this check, removing an unlisted camera, whose links are null, would set the list head
  // to null and drop the others.
  if (!v->listed_) return;
  v->listed_ = false;
  (v->previousEnabled_ ? v->previousEnabled_->nextEnabled_ : firstVirtualCamera_) = v->nextEnabled_;
  if (v->nextEnabled_) v->nextEnabled_->previousEnabled_ = v->previousEnabled_;
  v->previousEnabled_ = v->nextEnabled_ = nullptr;
}

// The list's order does not matter: a tie goes to the camera activated last.
VirtualCamera* CameraSystem::HighestPriority() const {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v = firstVirtualCamera_; v; v = v->nextEnabled_) {
    if (!v->isActiveAndEnabled()) continue;
    if (!best || v->priority > best->priority ||
        (v->priority == best->priority && v->activationOrder() > best->activationOrder()))
      best = v;
  }
  return best;
}

Vec2 ScreenSize() { return Input::screenSize(); }

}  // namespace hl
