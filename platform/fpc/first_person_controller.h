#pragma once
// The first-person character controller. CanControl gates everything it does in a physics
// step (movement, gravity, jump, footsteps, head bob); looking around is not gated.
#include "platform/core/component.h"

namespace hl {

class FirstPersonController : public Behaviour {
 public:
  bool CanControl = true;
};

}  // namespace hl
