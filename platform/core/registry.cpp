/*
 * Keeps the table of types that scene data can name, and runs the events wired through it.
 * Registrars add types at static initialisation; the first lookup links them to their bases, and
 * walks along those links gather inherited fields and operations. The event codec checks each JSON
 * call, picks an operation by name and argument kind, and leaves the target and an object argument
 * to deferred references. Invoke later runs the calls, then the listeners, with a depth count that
 * holds back changes to the listener list.
 */
#include "platform/core/registry.h"

#include "platform/core/data_messages.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/math/math.h"

#include <fmt/format.h>

#include <algorithm>

namespace hl {

const char* ArgKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None:
      return "none";
    case ArgKind::Int:
      return "int";
    case ArgKind::Float:
      return "float";
    case ArgKind::Bool:
      return "bool";
    case ArgKind::Text:
      return "text";
    case ArgKind::Object:
      return "object";
    case ArgKind::Component:
      return "component";
  }
  return "?";
}

// ---- registry -------------------------------------------------------------------------

Registry& Registry::Get() {
  static Registry r;
  return r;
}

// byType_ and each operation's owner keep this entry's address, so it must not move once added.
// Clearing resolved_ makes the next lookup link again, so a type may be added before its base.
TypeInfo& Registry::Add(std::string name, const std::type_info& type, const std::type_info* base) {
  TypeInfo& info = NamedRegistry::Add(std::move(name));
  info.cppType = &type;
  info.baseType = base;
  byType_[std::type_index(type)] = &info;
  resolved_ = false;
  return info;
}

// Each link is cleared before it is set, so this can run again after a late Add. An unregistered
// base leaves the link null, and walks stop there.
void Registry::Resolve() const {
  if (resolved_) return;
  for (auto& [name, info] : byName_) {
    info->base = nullptr;
    if (info->baseType) {
      auto it = byType_.find(std::type_index(*info->baseType));
      if (it != byType_.end()) info->base = it->second;
    }
  }
  resolved_ = true;
}

const TypeInfo* Registry::Find(std::string_view name) const {
  Resolve();
  return NamedRegistry::Find(name);
}

const TypeInfo* Registry::Find(const std::type_info& type) const {
  Resolve();
  auto it = byType_.find(std::type_index(type));
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::Types() const {
  Resolve();
  return NamedRegistry::Types();
}

const TypeInfo* TypeInfoFor(const std::type_info& type) { return Registry::Get().Find(type); }

bool TypeInfo::IsA(const TypeInfo* other) const {
  Registry::Get().ResolveBases();
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == other) return true;
  return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  Registry::Get().ResolveBases();
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == field) return &f;
  return nullptr;
}

// Several results are normal, since overloads share a name. Their most-derived-first order
// matters: the event codec takes the first one whose argument kind fits.
std::vector<const OperationInfo*> TypeInfo::FindOperations(std::string_view op) const {
  std::vector<const OperationInfo*> out;
  for (const OperationInfo* o : AllOperations())
    if (o->name == op) out.push_back(o);
  return out;
}

// Climbs to the root, then reads the chain backwards: for Behaviour, Component's fields come
// before its own. A name declared at two levels appears twice.
std::vector<const FieldInfo*> TypeInfo::AllFields() const {
  Registry::Get().ResolveBases();
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
  std::vector<const FieldInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (auto& f : (*it)->fields) out.push_back(&f);
  return out;
}

std::vector<const OperationInfo*> TypeInfo::AllOperations() const {
  Registry::Get().ResolveBases();
  std::vector<const OperationInfo*> out;
  // Most derived first, so an override of a base operation is found first.
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->ops) out.push_back(&o);
  return out;
}

std::string TypeInfo::UnknownOperationMessage(std::string_view op) const {
  std::vector<std::string_view> names;
  for (const OperationInfo* o : AllOperations()) names.push_back(o->name);
  return fmt::format("unknown operation \"{}\" of {}{}", op, name, DidYouMean(op, names));
}

// ---- event lists ------------------------------------------------------------------------

void EventList::AddCall(Call call) {
  present_ = true;
  calls_.push_back(std::move(call));
}

EventList::ListenerId EventList::AddListener(std::function<void()> f) {
  present_ = true;
  // Not into the list a run is walking: growing it would move the callable that is running.
  (run_.depth > 0 ? added_ : listeners_).emplace_back(++nextId_, std::move(f));
  return nextId_;
}

void EventList::RemoveListener(ListenerId id) {
  auto same = [&](const Listener& l) { return l.first == id; };
  if (auto it = std::find_if(added_.begin(), added_.end(), same); it != added_.end()) {
    added_.erase(it);
    return;
  }
  auto it = std::find_if(listeners_.begin(), listeners_.end(), same);
  if (it == listeners_.end()) return;
  if (run_.depth > 0) {  // the running callable may be this one: cleared now, gone after the run
    it->first = 0;
    run_.removed = true;
  } else {
    listeners_.erase(it);
  }
}

// During a run entries only get id 0, so the rest of that run skips them while the callable now
// running stays alive.
void EventList::RemoveAllListeners() {
  added_.clear();
  if (run_.depth == 0) return listeners_.clear();
  for (Listener& l : listeners_) l.first = 0;
  run_.removed = true;
}

size_t EventList::listenerCount() const {
  return added_.size() + static_cast<size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                                           [](auto& l) { return l.first; }));
}

// Only the outermost run edits the list: a nested one takes depth from 2 to 1 and returns. Marked
// entries are erased first, then pending ones are appended in the order they were added.
void EventList::EndRun() const {
  if (--run_.depth > 0) return;
  if (run_.removed) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](auto& l) { return !l.first; }),
                     listeners_.end());
    run_.removed = false;
  }
  if (!added_.empty()) {
    for (Listener& l : added_) listeners_.push_back(std::move(l));
    added_.clear();
  }
}

// Depth is still unraised while the calls run, so when no outer run is active, a listener added by
// a call goes straight into listeners_ and runs in this same pass.
void EventList::Invoke() const {
  if (!present_) return;
  for (size_t i = 0; i < calls_.size(); ++i) {
    const Call& c = calls_[i];
    if (Object* target = c.target.get()) c.op->invoke(*target, c.arg);
  }
  if (listeners_.empty()) return;
  ++run_.depth;
  // A destructor ends the run so that depth drops even if a listener throws; otherwise later
  // additions would stay in added_.
  struct End {
    const EventList& list;
    ~End() { list.EndRun(); }
  } end{*this};
  // The list only grows or shrinks when the outermost run ends.
  for (size_t i = 0, n = listeners_.size(); i < n; ++i)
    if (listeners_[i].first) listeners_[i].second();
}

// ---- codecs -------------------------------------------------------------------------------

void FieldCodec<glm::quat>::Read(const Json& j, glm::quat& out, FieldContext& ctx) {
  // The angles go through a temporary and a watch, so a faulty value leaves the rotation as it
  // was.
  glm::vec3 e(0.0f);
  ErrorWatch watch(ctx);
  VecCodec<3>::Read(j, e, watch);
  if (!watch.reported()) out = Euler(e);
}

Json FieldCodec<glm::quat>::Write(const glm::quat& q) { return VecCodec<3>::Write(EulerAngles(q)); }

Json RefSchema() {
  return {{"oneOf",
           {{{"type", "null"}},
            {{"type", "object"},
             {"properties",
              {{"ref", {{"type", "string"}, {"description", "id of a scene object or component"}}}}},
             {"required", {"ref"}},
             {"additionalProperties", false}}}}};
}

// The lookup is deferred, so whatever assign captures must live until then. Null never calls
// assign, and the field keeps its value. The contains test comes first because indexing a const
// Json by an absent key is undefined.
void ReadRef(const Json& j, const std::type_info* expected, std::function<void(Object*)> assign,
             FieldContext& ctx) {
  if (j.is_null()) return;
  if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string() || j.size() != 1)
    return ctx.Error(ExpectedMessage("a reference {\"ref\": \"<id>\"} or null", j));
  ctx.DeferReference(j, expected, std::move(assign));
}

namespace {
Json ArgSchema() {
  Json props = {{"int", {{"type", "integer"}}},
                {"float", {{"type", "number"}}},
                {"bool", {{"type", "boolean"}}},
                {"text", {{"type", "string"}}},
                {"object", {{"type", "string"}}}};
  return {{"type", "object"},
          {"properties", props},
          {"minProperties", 1},
          {"maxProperties", 1},
          {"additionalProperties", false}};
}

// Expects null or an object with one key, which the caller checks first. None means no argument
// for null but an unknown kind otherwise, with key holding its name for the message. Component
// arguments are written under object, so component is no key.
ArgKind KindOfArg(const Json& arg, std::string& key) {
  if (arg.is_null()) return ArgKind::None;
  key = arg.begin().key();
  if (key == "int") return ArgKind::Int;
  if (key == "float") return ArgKind::Float;
  if (key == "bool") return ArgKind::Bool;
  if (key == "text") return ArgKind::Text;
  if (key == "object") return ArgKind::Object;
  return ArgKind::None;
}
}  // namespace

Json FieldCodec<EventList>::Schema() {
  Json call = {{"type", "object"},
               {"properties",
                {{"target", {{"type", "string"}, {"description", "id of the scene object"}}},
                 {"component", {{"type", "string"}, {"description", "component type, or SceneObject"}}},
                 {"call", {{"type", "string"}, {"description", "operation name"}}},
                 {"arg", ArgSchema()}}},
               {"required", {"target", "component", "call"}},
               {"additionalProperties", false}};
  return {{"type", "array"}, {"items", call}};
}

// A value that is not an array leaves out untouched. A faulty entry is reported and the loop goes
// on, so calls() can end up shorter than the array.
void FieldCodec<EventList>::Read(const Json& j, EventList& out, FieldContext& ctx) {
  if (!j.is_array()) return ctx.Error(ExpectedMessage("an array of calls", j));
  out = EventList();
  out.setPresent(true);
  for (size_t i = 0; i < j.size(); ++i) {
    FieldScope scope(ctx, std::to_string(i));
    const Json& c = j[i];
    if (!c.is_object()) {
      ctx.Error(ExpectedMessage("a call (an object)", c));
      continue;
    }
    bool shapeOk = true;
    static const std::vector<std::string_view> kCallKeys = {"target", "component", "call", "arg"};
    for (auto& [k, v] : c.items()) {
      if (std::find(kCallKeys.begin(), kCallKeys.end(), k) == kCallKeys.end()) {
        FieldScope key(ctx, k);
        ctx.Error(UnknownKeyMessage(k, "a call", kCallKeys));
        shapeOk = false;
      }
    }
    for (const char* k : {"target", "component", "call"}) {
      if (!c.contains(k)) {
        ctx.Error(MissingKeyMessage(k));
        shapeOk = false;
      } else if (!c[k].is_string()) {
        FieldScope key(ctx, k);
        ctx.Error(ExpectedMessage("a text", c[k]));
        shapeOk = false;
      }
    }
    // Both loops above run to their end, so one entry reports all its shape errors together. The
    // conversions below need these keys to be texts.
    if (!shapeOk) continue;
    const std::string typeName = c["component"].get<std::string>();
    const std::string opName = c["call"].get<std::string>();
    const TypeInfo* type = Registry::Get().Find(typeName);
    if (!type) {
      ctx.Error(fmt::format("unknown component type \"{}\" in a call{}", typeName,
                            DidYouMean(typeName, Registry::Get().Names())));
      continue;
    }
    Json arg = c.contains("arg") ? c["arg"] : Json(nullptr);
    std::string argKey;
    if (!arg.is_null() && (!arg.is_object() || arg.size() != 1)) {
      ctx.Error("\"arg\" must be one of {\"int\"|\"float\"|\"bool\"|\"text\"|\"object\": value}");
      continue;
    }
    ArgKind given = KindOfArg(arg, argKey);
    if (!arg.is_null() && given == ArgKind::None) {
      ctx.Error("unknown argument kind \"" + argKey + "\" (expected int, float, bool, text or object)");
      continue;
    }
    auto ops = type->FindOperations(opName);
    if (ops.empty()) {
      ctx.Error(type->UnknownOperationMessage(opName));
      continue;
    }
    const OperationInfo* op = nullptr;
    for (auto* o : ops) {
      // Kinds must match exactly, so {"int": 2} does not fit an operation taking a float. The one
      // exception is object, which also fits a component parameter.
      bool match = o->arg == given || (given == ArgKind::Object && o->arg == ArgKind::Component);
      if (match) {
        op = o;
        break;
      }
    }
    if (!op) {
      std::string kinds;
      for (auto* o : ops) kinds += (kinds.empty() ? "" : ", ") + std::string(ArgKindName(o->arg));
      ctx.Error("operation \"" + opName + "\" of " + typeName + " takes " + kinds + ", not " +
                ArgKindName(given));
      continue;
    }
    EventList::Call call;
    call.op = op;
    bool argOk = true;
    {
      FieldScope argScope(ctx, "arg");
      const Json& v = arg.is_null() ? arg : arg.begin().value();
      // Each case must store the alternative its kind names, because the operation fetches it with
      // std::get, which throws on a mismatch.
      switch (given) {
        case ArgKind::Int: {
          int x = 0;
          FieldCodec<int>::Read(v, x, ctx);
          argOk = v.is_number();
          call.arg = x;
          break;
        }
        case ArgKind::Float: {
          float x = 0;
          FieldCodec<float>::Read(v, x, ctx);
          argOk = v.is_number();
          call.arg = x;
          break;
        }
        case ArgKind::Bool:
          if (!v.is_boolean()) {
            ctx.Error(ExpectedMessage("a boolean", v));
            argOk = false;
          } else {
            call.arg = v.get<bool>();
          }
          break;
        case ArgKind::Text:
          if (!v.is_string()) {
            ctx.Error(ExpectedMessage("a text", v));
            argOk = false;
          } else {
            call.arg = v.get<std::string>();
          }
          break;
        default:
          call.arg = std::monostate{};
          break;
      }
    }
    if (!argOk) continue;
    // This is the position in calls(), not in the array: if only entry 2 was skipped, entry 3 gets
    // index 2.
    size_t index = out.calls().size();
    // An object argument starts as an empty reference, so one never resolved reaches the operation
    // as null; a monostate would make std::get throw.
    call.arg = given == ArgKind::Object ? ArgValue(Ref<Object>()) : call.arg;
    out.AddCall(std::move(call));
    // The list's storage is stable once reading ends; assign through the index.
    EventList* list = &out;
    // The expected class matters because invoke casts the target with an unchecked static_cast.
    // The SceneObject pseudo-type passes null instead of a class.
    const std::type_info* targetType = type->isSceneObject ? nullptr : type->cppType;
    {
      FieldScope t(ctx, "target");
      // The callback keeps the address of out, so the EventList must not move or be destroyed
      // before deferred references are settled. It keeps an index because adding further entries
      // can move the calls in memory.
      ctx.DeferReference(Json{{"ref", c["target"]}}, targetType, [list, index](Object* o) {
        const_cast<EventList::Call&>(list->calls()[index]).target = Ref<Object>(o);
      });
    }
    if (given == ArgKind::Object) {
      FieldScope a(ctx, "arg");
      const Json& v = arg.begin().value();
      if (!v.is_string()) {
        ctx.Error("\"object\" must be the id of a scene object");
        continue;
      }
      const std::type_info* argType = op->arg == ArgKind::Component ? op->argType : nullptr;
      ctx.DeferReference(Json{{"ref", v}}, argType, [list, index](Object* o) {
        const_cast<EventList::Call&>(list->calls()[index]).arg = Ref<Object>(o);
      });
    }
  }
}

// ---- the platform's own types ---------------------------------------------------------------

HL_REGISTER(Component, void) {
  t.opFn("Destroy", [](Component& c) { hl::Destroy(&c); });
}

HL_REGISTER(Behaviour, Component) {
  // The bool is spelled out because opFn does not deduce it from the lambda; its default means no
  // argument.
  t.opFn<bool>("SetEnabled", [](Behaviour& b, bool on) { b.SetEnabled(on); });
}

HL_REGISTER(Transform, Component) {}

// With no base given, nothing is inherited, so Destroy is registered here again. RegisterType sets
// isSceneObject for a type outside Component and gives it no factory.
HL_REGISTER(SceneObject, void) {
  t.op("SetActive", &SceneObject::SetActive);
  t.opFn("Destroy", [](SceneObject& o) { hl::Destroy(&o); });
}

}  // namespace hl
