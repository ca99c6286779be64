#include "platform/scene/component_reference.h"

#include "platform/scene/scene_schema.h"

#include <fmt/format.h>

#include <regex>

namespace hl {
namespace {

constexpr size_t kMaxDefaultChars = 60;

const std::pair<uint32_t, const char*> kHooks[] = {
    {kHookAwake, "Awake"},
    {kHookOnEnable, "OnEnable"},
    {kHookStart, "Start"},
    {kHookUpdate, "Update"},
    {kHookFixedUpdate, "FixedUpdate"},
    {kHookLateUpdate, "LateUpdate"},
    {kHookOnGUI, "OnGUI"},
    {kHookOnDisable, "OnDisable"},
    {kHookOnDestroy, "OnDestroy"},
    {kHookOnTriggerEnter, "OnTriggerEnter"},
    {kHookOnTriggerStay, "OnTriggerStay"},
    {kHookOnTriggerExit, "OnTriggerExit"},
    {kHookOnAnimatorMove, "OnAnimatorMove"},
    {kHookOnApplicationPause, "OnApplicationPause"},
};

// A table cell: pipes would end the cell.
std::string Cell(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '|')
      out += "\\|";
    else if (c == '\n')
      out += ' ';
    else
      out += c;
  }
  return out;
}

std::string Code(const std::string& s) { return s.empty() ? "" : fmt::format("`{}`", Cell(s)); }

std::string DefaultText(Json def) {
  if (def.is_null()) return "";
  TidyFloats(def);
  std::string s = def.dump();
  if (s.size() > kMaxDefaultChars) s = s.substr(0, kMaxDefaultChars - 3) + "...";
  return Code(s);
}

std::string RangeText(const FieldInfo& f) {
  if (!f.min && !f.max) return "";
  auto num = [](std::optional<double> v) { return v ? fmt::format("{}", *v) : std::string(); };
  return num(f.min) + ".." + num(f.max);
}

std::string ArgText(const OperationInfo& op) {
  if (op.arg == ArgKind::Component && op.argType)
    if (const TypeInfo* t = Registry::Get().Find(*op.argType)) return "component " + t->name;
  return ArgKindName(op.arg);
}

void Type(std::string& out, const TypeInfo& type) {
  out += fmt::format("\n## {}\n\n", type.name);
  std::vector<std::string> facts;
  if (type.isSceneObject) facts.push_back("the scene object itself, for event-list calls");
  if (type.base) facts.push_back("base " + type.base->name);
  if (!type.isSceneObject && !type.factory) facts.push_back("not created from scene files");
  std::string hooks;
  for (auto& [bit, name] : kHooks)
    if (type.hookMask & bit) hooks += (hooks.empty() ? "" : ", ") + std::string(name);
  if (!type.isSceneObject) facts.push_back("hooks: " + (hooks.empty() ? std::string("none") : hooks));
  for (size_t i = 0; i < facts.size(); ++i) out += (i ? "; " : "") + facts[i];
  out += ".\n";

  std::unique_ptr<Component> fresh;
  if (type.factory) {
    try {
      fresh = type.factory();
    } catch (const std::exception&) {
    }
  }
  if (!type.fields.empty()) {
    out += "\n| field | kind | default | range |\n|---|---|---|---|\n";
    for (const FieldInfo& f : type.fields) {
      const Json def = fresh ? f.write(*fresh) : Json();
      const std::string kind = Cell(FieldKindText(f.schema())) + (f.numbers ? ", animated by clips" : "");
      out += fmt::format("| `{}` | {} | {} | {} |\n", f.name, kind, DefaultText(def), RangeText(f));
    }
  }
  if (!type.ops.empty()) {
    out += "\n| operation | argument |\n|---|---|\n";
    for (const OperationInfo& op : type.ops) out += fmt::format("| `{}` | {} |\n", op.name, ArgText(op));
  }
}

}  // namespace

std::string FieldKindText(const Json& s) {
  if (!s.is_object()) return "value";
  if (s == RefSchema()) return "reference";
  if (s == FieldCodec<EventList>::Schema()) return "event list";
  if (s.contains("enum")) {
    std::string names;
    for (const Json& v : s["enum"]) names += (names.empty() ? "" : ", ") + v.get<std::string>();
    return "one of " + names;
  }
  if (s.contains("oneOf")) {
    std::string kinds;
    for (const Json& b : s["oneOf"]) kinds += (kinds.empty() ? "" : " or ") + FieldKindText(b);
    return kinds;
  }
  if (s.contains("description") && s["description"].is_string()) {
    static const std::regex asset(R"(^name of an asset \((\w+)\))");
    std::smatch m;
    const std::string d = s["description"].get<std::string>();
    if (std::regex_search(d, m, asset)) return "asset " + m[1].str();
  }
  const Json type = s.value("type", Json());
  if (type == "boolean") return "bool";
  if (type == "integer") return "int";
  if (type == "number") return "float";
  if (type == "string") return "text";
  if (type == "array" && s.contains("items")) {
    const std::string item = FieldKindText(s["items"]);
    if (s.contains("minItems") && s.value("minItems", 0) == s.value("maxItems", -1) && item == "float")
      return fmt::format("vec{}", s["minItems"].get<int>());
    return "list of " + item;
  }
  if (type == "object" && s.contains("properties")) {
    std::string keys;
    for (auto& [k, v] : s["properties"].items()) keys += (keys.empty() ? "" : ", ") + k;
    return "record (" + keys + ")";
  }
  return "value";
}

std::string ComponentReferenceText(const std::function<bool(const TypeInfo&)>& include) {
  std::string out =
      "# Components\n\n"
      "Generated from the component registry by `homelife-check --write-reference`; do not edit.\n"
      "Every type a scene can name: its fields (set in scene files), the operations an event list\n"
      "may call (`\"call\"`, with an `\"arg\"` of the given kind) and the hooks the engine calls on\n"
      "it. A type also has the fields and operations of its bases. Scene files are described in\n"
      "`platform/scene/README.md`.\n";
  for (const TypeInfo* t : Registry::Get().Types())
    if (!include || include(*t)) Type(out, *t);
  return out;
}

}  // namespace hl
