/*
 * Turns the registered component types into a JSON Schema for scene files. GenerateSceneSchema
 * selects the types, writes the fixed definitions for ids, transforms and objects, then has
 * ComponentSchema describe each type. That takes each field's own schema, narrows it with AddRange
 * and adds the default read from a fresh instance, cleaned by TidyFloats. Hoist finally swaps
 * repeated reference and call schemas for links, so those two definitions must exist before the
 * component ones are made.
 */
#include "platform/scene/scene_schema.h"

#include "platform/scene/json_format.h"
#include "platform/scene/scene_loader.h"

#include <fmt/format.h>

#include <string>

namespace hl {
namespace {

const char* kDraft = "https://json-schema.org/draft/2020-12/schema";

// Replaces every copy of a shared subschema with a reference to its one definition.
void Hoist(Json& j, const Json& shared, const std::string& ref) {
  // Equality covers the whole subtree and is tested before descending, so a copy that gained a
  // default or a range differs from the shared one and stays inline. A replaced node is not
  // searched again.
  if (j == shared) {
    j = {{"$ref", ref}};
  } else if (j.is_structured()) {
    for (auto& v : j) Hoist(v, shared, ref);
  }
}

bool IsNumberSchema(const Json& s) {
  // The key is tested first because reading a missing key of a const Json is not allowed.
  if (!s.is_object() || !s.contains("type")) return false;
  const Json& t = s["type"];
  return t == "number" || t == "integer";
}

void AddRange(Json& s, const FieldInfo& f) {
  Json* target = &s;
  // For an array of numbers the limits belong to each element: a three-number field with min 0
  // gets "minimum": 0 inside "items". A schema of any other shape is left without limits.
  if (!IsNumberSchema(s) && s.contains("type") && s["type"] == "array" && s.contains("items") &&
      IsNumberSchema(s["items"]))
    target = &s["items"];
  if (!IsNumberSchema(*target)) return;
  if (f.min) (*target)["minimum"] = *f.min;
  if (f.max) (*target)["maximum"] = *f.max;
}

Json Vec3(int x, int y, int z, const char* description) {
  return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3},
          {"maxItems", 3},   {"default", {x, y, z}},          {"description", description}};
}

Json ComponentSchema(const TypeInfo& type) {
  // Defaults come from a fresh instance; a constructor that throws only costs the defaults.
  std::unique_ptr<Component> fresh;
  try {
    fresh = type.factory();
  } catch (const std::exception&) {
  }
  const TypeInfo* behaviour = Registry::Get().Find(typeid(Behaviour));
  Json props = Json::object();
  props["type"] = {{"const", type.name}};
  props["id"] = {{"$ref", "#/$defs/id"}};
  // Other types do not list "enabled", and with additional properties refused below, an editor
  // flags it on them.
  if (type.IsA(behaviour))
    props["enabled"] = {{"type", "boolean"}, {"default", true}, {"description", "behaviours only"}};
  for (const FieldInfo* f : type.AllFields()) {
    // A field under a reserved key cannot be set from a scene; the checker reports it.
    if (IsReservedComponentKey(f->name)) continue;
    Json s = f->schema();
    AddRange(s, *f);
    // Null stands both for a type that could not be made and for a field whose value is written as
    // null; neither gets a default.
    Json def = fresh ? f->write(*fresh) : Json();
    if (!def.is_null()) {
      TidyFloats(def);
      s["default"] = def;
    }
    props[f->name] = s;
  }
  return {{"type", "object"}, {"properties", props}, {"required", {"type"}}, {"additionalProperties", false}};
}

}  // namespace

// Builds everything anew on each call. An empty include admits each type that has a factory and is
// not the scene object itself.
Json GenerateSceneSchema(const std::function<bool(const TypeInfo&)>& include) {
  std::vector<const TypeInfo*> types;
  for (const TypeInfo* t : Registry::Get().Types())
    if (t->factory && !t->isSceneObject && (!include || include(*t))) types.push_back(t);

  Json defs = Json::object();
  defs["id"] = {{"type", "string"},
                {"pattern", "^[A-Za-z0-9_.:-]+$"},
                {"description", "unique in the file, among objects and components"}};
  defs["transform"] = {{"type", "object"},
                       {"properties",
                        {{"position", Vec3(0, 0, 0, "local position")},
                         {"rotation", Vec3(0, 0, 0, "local rotation, Euler angles in degrees")},
                         {"scale", Vec3(1, 1, 1, "local scale")}}},
                       {"additionalProperties", false}};
  defs["object"] = {
      {"type", "object"},
      {"properties",
       {{"id", {{"$ref", "#/$defs/id"}}},
        {"name", {{"type", "string"}}},
        {"tag", {{"type", "string"}, {"minLength", 1}, {"default", SceneObject::kUntagged}}},
        {"layer", {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}, {"default", 0}}},
        {"active", {{"type", "boolean"}, {"default", true}}},
        {"persistent",
         {{"type", "boolean"}, {"default", false}, {"description", "survives scene loads (top level only)"}}},
        {"transform", {{"$ref", "#/$defs/transform"}}},
        {"components",
         {{"type", "array"},
          {"items", {{"$ref", "#/$defs/component"}}},
          {"maxItems", kSceneMaxComponentsPerObject}}},
        {"children", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}},
        {"prefab",
         {{"type", "string"},
          {"description",
           "name of a prefab under prefabs/, built here; the other keys override its object"}}},
        {"overrides",
         {{"type", "object"},
          {"additionalProperties", {{"type", "object"}}},
          {"description",
           "ids inside the prefab, each with the object keys or component fields it overrides"}}}}},
      {"required", {"id"}},
      {"anyOf", {{{"required", {"name"}}}, {{"required", {"prefab"}}}}},
      {"additionalProperties", false}};

  // The type name picks the definition, so an editor completes that type's fields.
  Json names = Json::array();
  Json branches = Json::array();
  for (const TypeInfo* t : types) {
    names.push_back(t->name);
    // The "if" must also require "type": "properties" alone passes when the key is absent, so a
    // component without a type would match each branch and collect errors from all of them.
    branches.push_back({{"if", {{"properties", {{"type", {{"const", t->name}}}}}, {"required", {"type"}}}},
                        {"then", {{"$ref", "#/$defs/component." + t->name}}}});
  }
  defs["component"] = {{"type", "object"},
                       {"properties", {{"type", {{"enum", names}}}}},
                       {"required", {"type"}},
                       {"allOf", branches}};
  defs["ref"] = RefSchema();
  defs["calls"] = FieldCodec<EventList>::Schema();
  // Types link to each other's definitions by name only, so their order here does not matter to
  // the schema's meaning.
  for (const TypeInfo* t : types) {
    Json c = ComponentSchema(*t);
    Hoist(c, defs["ref"], "#/$defs/ref");
    Hoist(c, defs["calls"], "#/$defs/calls");
    defs["component." + t->name] = std::move(c);
  }

  // "$schema" is listed because additional properties are refused: a scene may name its schema for
  // an editor and still pass.
  return {{"$schema", kDraft},
          {"title", "homelife scene"},
          {"type", "object"},
          {"properties",
           {{"$schema", {{"type", "string"}}},
            {"format", {{"const", kSceneFormat}}},
            {"objects", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}}}},
          {"required", {"format", "objects"}},
          {"additionalProperties", false},
          {"$defs", defs}};
}

// Only a double that equals some float exactly is rewritten: 0.10000000149011612 becomes the float
// 0.1f, prints as "0.1" and is parsed back as the double 0.1. That result is no longer a float's
// exact value, so a second pass leaves it alone.
void TidyFloats(Json& j) {
  if (j.is_number_float()) {
    double d = j.get<double>();
    float f = static_cast<float>(d);
    if (static_cast<double>(f) == d) j = std::stod(fmt::format("{}", f));
  } else if (j.is_structured()) {
    for (auto& v : j) TidyFloats(v);
  }
}

std::string SceneSchemaText(const Json& schema) { return CanonicalJsonText(schema); }

bool IsReservedComponentKey(std::string_view key) { return key == "type" || key == "id" || key == "enabled"; }

}  // namespace hl
