#pragma once
// The one error line for a reference, child or component that the scene left out where a
// component needs it: "<Type>.<operation> on '<object path>': <what> is missing". The caller
// then skips the work; the game goes on.
#include <string_view>

namespace hl {

class Component;

void ReportMissing(const Component& component, std::string_view operation, std::string_view what);

}  // namespace hl
