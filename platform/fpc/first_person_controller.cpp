#include "platform/fpc/first_person_controller.h"

#include "platform/core/registry.h"

namespace hl {

HL_REGISTER(FirstPersonController, Behaviour) {
  t.field("CanControl", &FirstPersonController::CanControl);
}

}  // namespace hl
