/*
 * Writes one error line naming the component's type and its object's path, then returns to the
 * caller.
 */
#include "game/core/missing_reference.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace hl {

void ReportMissing(const Component& component, std::string_view operation, std::string_view what) {
  LogErrorf("{}.{} on '{}': {} is missing", component.typeName(), operation, component.gameObject().path(),
            what);
}

}  // namespace hl
