#pragma once
// Per-engine bookkeeping of the cameras: the enabled real cameras (for Camera::main()) and
// the live virtual cameras with the order they were activated in (for the brain's pick).
// The virtual cameras are linked through themselves, so enabling one never allocates.
#include "platform/core/engine.h"
#include "platform/math/math.h"

#include <cstdint>
#include <vector>

namespace hl {

class Camera;
class VirtualCamera;

class CameraSystem final : public EngineSystem {
 public:
  explicit CameraSystem(Engine&) {}

  // The running engine's camera system. Throws when no engine exists.
  static CameraSystem& Get();

  // Enabled real cameras, in the order they were enabled.
  const std::vector<Camera*>& cameras() const { return cameras_; }
  // The enabled, active virtual camera of highest priority; on a tie the one activated most
  // recently. Null when there is none.
  VirtualCamera* HighestPriority() const;

  // Called by the components from OnEnable / OnDisable. Returns the activation number.
  void AddCamera(Camera* c);
  void RemoveCamera(Camera* c);
  uint64_t AddVirtualCamera(VirtualCamera* v);
  void RemoveVirtualCamera(VirtualCamera* v);

 private:
  std::vector<Camera*> cameras_;
  VirtualCamera* firstVirtualCamera_ = nullptr;
  uint64_t activations_ = 0;
};

// Size of the screen in pixels, as the input system has it (never below 1×1).
Vec2 ScreenSize();

}  // namespace hl
