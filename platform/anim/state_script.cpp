/*
 * Creates the registry on first use, ready for registrations made during static initialisation.
 */
#include "platform/anim/state_script.h"

namespace hl {

StateScriptRegistry& StateScriptRegistry::Get() {
  static StateScriptRegistry r;
  return r;
}

}  // namespace hl
