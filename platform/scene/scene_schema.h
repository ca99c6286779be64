#pragma once
// The JSON Schema (draft 2020-12) of scene files, generated from the component registry so
// that editors complete type and field names. Never edited by hand: content/schema/
// scene.schema.json is written by `homelife-check --write-schema` and a test keeps it current.
#include "platform/core/registry.h"

#include <functional>
#include <string>
#include <string_view>

namespace hl {

// Component types with a factory, filtered by `include` when given. Defaults come from a
// fresh instance of each type, so constructors run (with the engine, if they need one).
Json GenerateSceneSchema(const std::function<bool(const TypeInfo&)>& include = {});

// "type", "id" and "enabled": keys of a component in scene data that no field can use.
bool IsReservedComponentKey(std::string_view key);

// Floats are stored as doubles: gives each float its own shortest form (0.1, not 0.100000001...).
void TidyFloats(Json& j);

// The text as committed, in the layout of every data file (json_format.h).
std::string SceneSchemaText(const Json& schema);

}  // namespace hl
