#pragma once
// The component reference for level designers, generated from the component registry: per
// type its base, the hooks it has, its scene fields (kind, default, range) and the operations
// event lists may call (with their argument kinds). Never edited by hand:
// content/schema/components.md is written by `homelife-check --write-reference` and a test
// keeps it current.
#include "platform/core/registry.h"

#include <functional>
#include <string>

namespace hl {

// Markdown, types by name; `include` filters them when given. Defaults come from a fresh
// instance of each creatable type, as in the schema.
std::string ComponentReferenceText(const std::function<bool(const TypeInfo&)>& include = {});

// "bool", "int in 0..10", "list of reference", "one of Walk, Run", ... from a field's schema.
std::string FieldKindText(const Json& schema);

}  // namespace hl
