// Reading clips and controller assets. Every problem is reported with the line and JSON
// location it was found at; a file with any problem gives no asset.
#include "platform/anim/animation_clip.h"
#include "platform/anim/animator_controller_asset.h"
#include "platform/anim/bone_curve_reader.h"
#include "platform/anim/state_script.h"
#include "platform/scene/asset.h"
#include "platform/scene/asset_reader.h"
#include "platform/scene/assets.h"
#include "platform/scene/json_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace hl {

HL_ASSET_KIND(AnimationClip, "AnimationClip", "anim/clips", {".json"}, LoadAnimationClip);
HL_ASSET_KIND(AnimatorControllerAsset, "AnimatorController", "anim/controllers", {".json"},
              LoadAnimatorController);

namespace {

constexpr const char* kNoSceneReferences = "an animation asset cannot refer to scene objects";

// Joins the keys for an error message: {"x", "y"} gives "x, y".
std::string KeyList(std::initializer_list<const char*> keys) {
  std::string out;
  for (const char* k : keys) out += (out.empty() ? "" : ", ") + std::string(k);
  return out;
}

// Reports keys outside `allowed`; a misspelt key must not be silently ignored.
bool CheckObject(AssetReader& r, const Json& j, const char* what,
                 std::initializer_list<const char*> allowed) {
  if (!j.is_object()) {
    r.Error(fmt::format("{} must be an object, got {}", what, JsonTypeName(j)));
    return false;
  }
  // The loop goes on after a bad key, so one pass reports each misspelt key of the object.
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    // it.key() is a std::string, so this compares the text and not the pointers.
    if (std::find_if(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }) !=
        allowed.end())
      continue;
    FieldScope s(r, it.key());
    r.Error(fmt::format("unknown key \"{}\" in {}; expected one of {}", it.key(), what, KeyList(allowed)));
    ok = false;
  }
  return ok;
}

// An absent key is a success and leaves `out` as the caller set it, which is how defaults survive.
// `out` is written only after the checks, and both limits are inclusive. A caller that needs the
// key must test for it first.
bool ReadFloat(AssetReader& r, const Json& obj, const char* key, float& out, float min, float max) {
  if (!obj.contains(key)) return true;
  FieldScope s(r, key);
  const Json& v = obj[key];
  if (!v.is_number()) {
    r.Error(fmt::format("\"{}\" must be a number, got {}", key, JsonTypeName(v)));
    return false;
  }
  // The range is tested as a double, because converting a number such as 1e39 to float first would
  // be out of range and undefined.
  double d = v.get<double>();
  if (!std::isfinite(d) || d < min || d > max) {
    if (max == std::numeric_limits<float>::max())
      r.Error(fmt::format("\"{}\" is {}; it must be at least {}", key, v.dump(), min));
    else
      r.Error(fmt::format("\"{}\" is {}; it must lie in {} .. {}", key, v.dump(), min, max));
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

// As the `max` of ReadFloat this stands for no upper limit, and the error then names the minimum
// alone.
constexpr float kFloatMax = std::numeric_limits<float>::max();

// Same contract as ReadFloat: an absent key succeeds and keeps the caller's value. Numbers such as
// 0 and 1 are refused.
bool ReadBool(AssetReader& r, const Json& obj, const char* key, bool& out) {
  if (!obj.contains(key)) return true;
  FieldScope s(r, key);
  if (!obj[key].is_boolean()) {
    r.Error(fmt::format("\"{}\" must be true or false, got {}", key, JsonTypeName(obj[key])));
    return false;
  }
  out = obj[key].get<bool>();
  return true;
}

// A required (or optional) non-empty text.
bool ReadText(AssetReader& r, const Json& obj, const char* key, std::string& out, bool required) {
  // An absent optional key returns true with `out` untouched, so the caller tells "not given" by
  // the text still being empty. A key that is present but empty is an error even when optional.
  if (!obj.contains(key)) {
    if (required) r.Error(fmt::format("\"{}\" is missing", key));
    return !required;
  }
  FieldScope s(r, key);
  const Json& v = obj[key];
  if (!v.is_string() || v.get<std::string>().empty()) {
    r.Error(fmt::format("\"{}\" must be a non-empty text, got {}", key,
                        v.is_string() ? "\"\"" : JsonTypeName(v)));
    return false;
  }
  out = v.get<std::string>();
  return true;
}

// ---- clips ----------------------------------------------------------------------------------

void ReadDriven(AssetReader& r, const Json& j, ParamDrivenValue& out) {
  // A value has three forms. A bare number fills only `constant`; an object names a parameter and
  // maps it either by scale and offset or through a list of points. Evaluate applies them.
  if (j.is_number()) {
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kFloatMax)
      return r.Error("the number " + j.dump() + " is out of range");
    out.constant = static_cast<float>(d);
    return;
  }
  if (!j.is_object())
    return r.Error(
        "expected a number or {\"param\": name, \"scale\": s, \"offset\": o} or {\"param\": name, "
        "\"points\": [[p, v], ...]}, got " +
        JsonTypeName(j));
  if (!CheckObject(r, j, "a parameter-driven value", {"param", "scale", "offset", "points"})) return;
  if (!ReadText(r, j, "param", out.param, true)) return;
  ReadFloat(r, j, "scale", out.scale, -kFloatMax, kFloatMax);
  ReadFloat(r, j, "offset", out.offset, -kFloatMax, kFloatMax);
  if (!j.contains("points")) return;
  FieldScope s(r, "points");
  // Evaluate ignores scale and offset once there are points, so giving both is refused rather than
  // dropping one unnoticed.
  if (j.contains("scale") || j.contains("offset"))
    return r.Error("give either \"points\" or \"scale\"/\"offset\", not both");
  const Json& pts = j["points"];
  if (!pts.is_array() || pts.empty())
    return r.Error("\"points\" must be a non-empty array of [parameter, value] pairs");
  // The first bad point ends the read, since the order check of the next point needs a good one
  // before it.
  for (size_t i = 0; i < pts.size(); ++i) {
    FieldScope e(r, std::to_string(i));
    const Json& p = pts[i];
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
        !std::isfinite(p[0].get<double>()) || !std::isfinite(p[1].get<double>()))
      return r.Error("a point must be [parameter value, amount], two finite numbers; got " + p.dump());
    glm::vec2 v(p[0].get<float>(), p[1].get<float>());
    // The parameter must strictly increase, because Evaluate divides by the gap between
    // neighbours: [[0, 1], [0, 2]] would divide by zero. The test runs on the floats, so two
    // numbers that differ only as doubles are refused as well.
    if (!out.points.empty() && !(v.x > out.points.back().x))
      return r.Error(fmt::format("points must be in increasing order of the parameter; {} does not follow {}",
                                 v.x, out.points.back().x));
    out.points.push_back(v);
  }
}

// The argument is an object with exactly one key, and that key names the kind: {"int": 3} sets
// argKind to Int and arg to 3. Returns false after reporting a problem.
bool ReadEventArg(AssetReader& r, const Json& j, AnimationEvent& ev) {
  FieldScope s(r, "arg");
  if (!j.is_object() || j.size() != 1) {
    r.Error("\"arg\" must be one of {\"int\"|\"float\"|\"bool\"|\"text\": value}");
    return false;
  }
  const std::string key = j.begin().key();
  const Json& v = j.begin().value();
  FieldScope k(r, key);
  if (key == "int") {
    // The comma operator reports the error and then yields false as the result.
    if (!v.is_number_integer()) return r.Error("expected an integer, got " + JsonTypeName(v)), false;
    ev.argKind = ArgKind::Int;
    ev.arg = v.get<int>();
  } else if (key == "float") {
    if (!v.is_number()) return r.Error("expected a number, got " + JsonTypeName(v)), false;
    ev.argKind = ArgKind::Float;
    ev.arg = v.get<float>();
  } else if (key == "bool") {
    if (!v.is_boolean()) return r.Error("expected true or false, got " + JsonTypeName(v)), false;
    ev.argKind = ArgKind::Bool;
    ev.arg = v.get<bool>();
  } else if (key == "text") {
    if (!v.is_string()) return r.Error("expected a text, got " + JsonTypeName(v)), false;
    ev.argKind = ArgKind::Text;
    ev.arg = v.get<std::string>();
  } else if (key == "object") {
    // "object" gets its own branch so that the message gives the reason instead of calling the
    // kind unknown.
    r.Error("an animation event cannot pass a scene object");
    return false;
  } else {
    r.Error("unknown argument kind \"" + key + "\" (expected int, float, bool or text)");
    return false;
  }
  return true;
}

// The operation must exist on some registered component type with a matching argument, so a
// misspelt event name fails when the clip loads rather than silently at run time.
void ResolveEventOperation(AssetReader& r, AnimationEvent& ev, const std::string& componentName) {
  // Collects the candidate operations first, then looks for one whose argument kind fits. With a
  // component name only that type is searched; without one, the registered types that are not
  // scene objects are.
  std::vector<const OperationInfo*> ops;
  if (!componentName.empty()) {
    FieldScope s(r, "component");
    const TypeInfo* type = Registry::Get().Find(componentName);
    if (!type || type->isSceneObject) return r.Error("unknown component type \"" + componentName + "\"");
    // Set only when the event names a component; otherwise ev.component keeps its default.
    ev.component = type;
    ops = type->FindOperations(ev.call);
    if (ops.empty()) return r.Error(fmt::format("{} has no operation \"{}\"", componentName, ev.call));
  } else {
    for (const TypeInfo* t : Registry::Get().Types()) {
      if (t->isSceneObject) continue;
      for (auto& o : t->ops)
        if (o.name == ev.call) ops.push_back(&o);
    }
    if (ops.empty()) {
      FieldScope s(r, "call");
      return r.Error("no component type has an operation \"" + ev.call + "\"");
    }
  }
  // One fitting candidate is enough. If two component types share the operation name, one taking
  // an int and the other a text, an event with a text argument passes.
  for (const OperationInfo* o : ops)
    if (o->arg == ev.argKind) return;
  std::string kinds;
  for (const OperationInfo* o : ops) {
    std::string k = ArgKindName(o->arg);
    if (kinds.find(k) == std::string::npos) kinds += (kinds.empty() ? "" : ", ") + k;
  }
  FieldScope s(r, "call");
  r.Error(fmt::format("operation \"{}\" takes {}, not {}", ev.call, kinds, ArgKindName(ev.argKind)));
}

// Reads a clip from the root of its own file or from inside a controller state. It carries on past
// most problems to report several at once, and returns null if it added an error.
std::shared_ptr<AnimationClip> ReadClip(AssetReader& r, const Json& j, std::string name) {
  // The reader may already hold errors from the enclosing controller, so success is judged by the
  // count not growing rather than by its being zero.
  const size_t before = r.count();
  auto clip = std::make_shared<AnimationClip>();
  clip->name = std::move(name);
  if (!CheckObject(r, j, "a clip", {"length", "loop", "rootVelocity", "turnRate", "events", "bones"}))
    return nullptr;
  // ReadFloat accepts an absent key and a value equal to its minimum, so both a missing length and
  // a length of 0 need their own test here.
  if (!j.contains("length")) {
    r.Error("\"length\" is missing (seconds, more than 0)");
  } else if (ReadFloat(r, j, "length", clip->length, 0.0f, kFloatMax) && clip->length <= 0.0f) {
    FieldScope s(r, "length");
    r.Error("\"length\" must be more than 0 seconds");
  }
  ReadBool(r, j, "loop", clip->loop);
  if (j.contains("rootVelocity")) {
    FieldScope s(r, "rootVelocity");
    const Json& v = j["rootVelocity"];
    if (CheckObject(r, v, "\"rootVelocity\"", {"x", "y", "z"})) {
      const char* axes[] = {"x", "y", "z"};
      for (int i = 0; i < 3; ++i) {
        // An axis that is left out keeps its default value.
        if (!v.contains(axes[i])) continue;
        FieldScope a(r, axes[i]);
        ReadDriven(r, v[axes[i]], clip->rootVelocity[i]);
      }
    }
  }
  if (j.contains("turnRate")) {
    FieldScope s(r, "turnRate");
    ReadDriven(r, j["turnRate"], clip->turnRate);
  }
  if (j.contains("events")) {
    FieldScope s(r, "events");
    const Json& evs = j["events"];
    if (!evs.is_array()) {
      r.Error("\"events\" must be an array, got " + JsonTypeName(evs));
    } else {
      for (size_t i = 0; i < evs.size(); ++i) {
        FieldScope e(r, std::to_string(i));
        const Json& ej = evs[i];
        // A bad event is skipped and the loop goes on, so the problems of later events are
        // reported in the same pass.
        if (!CheckObject(r, ej, "an event", {"time", "call", "component", "arg"})) continue;
        AnimationEvent ev;
        std::string component;
        bool ok = ReadText(r, ej, "call", ev.call, true);
        // The read stands left of && here and below so that it runs, and reports, even when an
        // earlier field failed.
        ok = ReadText(r, ej, "component", component, false) && ok;
        if (!ej.contains("time")) {
          r.Error("\"time\" is missing (seconds into the clip)");
          ok = false;
        } else if (ReadFloat(r, ej, "time", ev.time, 0.0f, kFloatMax)) {
          // Relies on the length having been read above. The end itself is allowed: in a clip of 2
          // seconds an event at 2 passes and one at 2.5 does not.
          if (ev.time > clip->length) {
            FieldScope t(r, "time");
            r.Error(fmt::format("the event time {} is past the end of the clip ({} seconds)", ev.time,
                                clip->length));
            ok = false;
          }
        } else {
          ok = false;
        }
        // A null argument counts as none, and argKind then keeps its default.
        if (ej.contains("arg") && !ej["arg"].is_null()) ok = ReadEventArg(r, ej["arg"], ev) && ok;
        // Resolving needs a valid call name and argument kind; after a failed read it would only
        // add a follow-on error.
        if (ok) ResolveEventOperation(r, ev, component);
        // A failed event is pushed as well. That does no harm, because its error makes the
        // function return null.
        clip->events.push_back(std::move(ev));
      }
      // The file may list events in any order. The stable sort keeps file order for equal times:
      // 0.5, 0.2, 0.5 becomes 0.2, then the first 0.5, then the second.
      std::stable_sort(clip->events.begin(), clip->events.end(),
                       [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
  }
  // Bone curves are read only when the rest of the clip gave no error. Their own errors raise the
  // count too, so the last line still catches them.
  if (j.contains("bones") && r.count() == before) ReadBoneCurves(r, j["bones"], *clip);
  return r.count() == before ? clip : nullptr;
}

// ---- controllers ------------------------------------------------------------------------------

const char* kParameterTypes[] = {"float", "int", "bool", "trigger"};

// Fills the parameter list and the map from hash to index. Conditions, speedParam and driven clip
// values refer to parameters by this index, so the order must not change once layers are being
// read.
void ReadParameters(AssetReader& r, const Json& j, AnimatorControllerAsset& out) {
  FieldScope s(r, "parameters");
  if (!j.is_array()) return r.Error("\"parameters\" must be an array, got " + JsonTypeName(j));
  for (size_t i = 0; i < j.size(); ++i) {
    FieldScope e(r, std::to_string(i));
    const Json& pj = j[i];
    if (!CheckObject(r, pj, "a parameter", {"name", "type", "default"})) continue;
    AnimatorParameter p;
    if (!ReadText(r, pj, "name", p.name, true)) continue;
    std::string type;
    if (!ReadText(r, pj, "type", type, true)) continue;
    // The position in kParameterTypes is cast to AnimatorParameterType below, so the table and the
    // enum must keep the same order: "bool" is entry 2 and has to be enum value 2.
    int t = -1;
    for (int k = 0; k < 4; ++k)
      if (type == kParameterTypes[k]) t = k;
    if (t < 0) {
      FieldScope ts(r, "type");
      r.Error("unknown parameter type \"" + type + "\"; expected float, int, bool or trigger");
      continue;
    }
    p.type = static_cast<AnimatorParameterType>(t);
    // A bad default is reported, but the parameter is still added. Later references to it then
    // resolve instead of producing "no parameter is named" errors.
    if (pj.contains("default")) {
      FieldScope d(r, "default");
      const Json& v = pj["default"];
      switch (p.type) {
        case AnimatorParameterType::Float:
          if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > kFloatMax)
            r.Error("the default of a float parameter must be a number, got " + v.dump());
          else
            p.defaultFloat = v.get<float>();
          break;
        case AnimatorParameterType::Int:
          // The range is compared as doubles before narrowing: 3000000000 is an integer in JSON
          // but exceeds the int maximum of 2147483647. A number written as 5.0 is not an integer
          // here.
          if (!v.is_number_integer() || v.get<double>() < std::numeric_limits<int>::min() ||
              v.get<double>() > std::numeric_limits<int>::max())
            r.Error("the default of an int parameter must be an integer, got " + v.dump());
          else
            p.defaultInt = v.get<int>();
          break;
        case AnimatorParameterType::Bool:
          if (!v.is_boolean())
            r.Error("the default of a bool parameter must be true or false, got " + v.dump());
          else
            p.defaultBool = v.get<bool>();
          break;
        case AnimatorParameterType::Trigger:
          // Giving the key at all is the error, whatever its value.
          r.Error("a trigger has no default (it starts unset)");
          break;
      }
    }
    p.hash = AnimatorHash(p.name);
    // Parameters are looked up by hash, so two that share one could not be told apart. That covers
    // a repeated name and also two different names that happen to collide; the comparison below
    // only picks the message.
    if (int other = out.FindParameter(p.hash); other >= 0) {
      FieldScope n(r, "name");
      if (out.parameters[static_cast<size_t>(other)].name == p.name)
        r.Error("a second parameter is named \"" + p.name + "\"");
      else
        r.Error(fmt::format("the parameter names \"{}\" and \"{}\" have the same id; rename one",
                            out.parameters[static_cast<size_t>(other)].name, p.name));
      continue;
    }
    // The size before the push is the index the new entry will get, so the first parameter maps to
    // 0. This line must come before the push, which moves `p` away.
    out.parameterByHash[p.hash] = static_cast<int>(out.parameters.size());
    out.parameters.push_back(std::move(p));
  }
}

// A parameter that drives a number: float or int.
int NumericParameter(AssetReader& r, const AnimatorControllerAsset& c, const std::string& name,
                     const char* what) {
  // Returns the index into c.parameters, or -1 after reporting. An int parameter is fine here
  // because its value can be converted to feed a driven number.
  int i = c.FindParameter(name);
  if (i < 0) {
    r.Error(fmt::format("{} names the parameter \"{}\", which this controller does not have", what, name));
    return -1;
  }
  auto t = c.parameters[static_cast<size_t>(i)].type;
  if (t != AnimatorParameterType::Float && t != AnimatorParameterType::Int) {
    r.Error(fmt::format("{} names the {} parameter \"{}\"; it must be a float or int", what,
                        AnimatorParameterTypeName(t), name));
    return -1;
  }
  return i;
}

// Checks each script entry against the registered script types and appends it to the state. An
// entry with an unknown type or a malformed shape is left out, while a bad single field is
// reported and the rest still read.
void ReadScripts(AssetReader& r, const Json& j, AnimatorState& state) {
  FieldScope s(r, "scripts");
  if (!j.is_array()) return r.Error("\"scripts\" must be an array, got " + JsonTypeName(j));
  for (size_t i = 0; i < j.size(); ++i) {
    FieldScope e(r, std::to_string(i));
    const Json& sj = j[i];
    if (!CheckObject(r, sj, "a state script", {"type", "fields"})) continue;
    std::string typeName;
    if (!ReadText(r, sj, "type", typeName, true)) continue;
    StateScriptSpec spec;
    spec.type = StateScriptRegistry::Get().Find(typeName);
    if (!spec.type) {
      FieldScope t(r, "type");
      r.Error("unknown state script \"" + typeName + "\"");
      continue;
    }
    if (sj.contains("fields")) {
      FieldScope f(r, "fields");
      const Json& fields = sj["fields"];
      if (!fields.is_object()) {
        r.Error("\"fields\" must be an object, got " + JsonTypeName(fields));
        continue;
      }
      // Read into a throwaway instance: the codecs report bad values here, once.
      std::unique_ptr<StateScript> probe = spec.type->factory();
      for (auto it = fields.begin(); it != fields.end(); ++it) {
        FieldScope k(r, it.key());
        const StateScriptField* field = spec.type->FindField(it.key());
        if (!field) {
          std::string known;
          for (auto& fi : spec.type->fields) known += (known.empty() ? "" : ", ") + fi.name;
          r.Error(fmt::format("{} has no field \"{}\"{}", typeName, it.key(),
                              known.empty() ? std::string(" (it has no fields)") : "; its fields: " + known));
          // Only this field is skipped; the remaining ones are still checked.
          continue;
        }
        field->read(*probe, it.value(), r);
      }
      // The spec keeps the JSON itself, not the values decoded into the probe, which is destroyed
      // at the end of this block. Bad fields may be in it, but their errors already stop the
      // controller from being returned.
      spec.fields = fields;
    }
    state.scripts.push_back(std::move(spec));
  }
}

// Builds one state and appends it to the layer at the very end. A state without a usable, unique
// name is dropped early; later problems are reported but the state is still added, so that
// transitions naming it resolve. It needs the controller's parameters to be complete.
void ReadState(AssetReader& r, const Json& j, AnimatorControllerAsset& c, AnimatorLayer& layer,
               const std::string& assetName) {
  AnimatorState st;
  if (!CheckObject(r, j, "a state", {"name", "clip", "speed", "speedParam", "loop", "scripts"})) return;
  if (!ReadText(r, j, "name", st.name, true)) return;
  st.hash = AnimatorHash(st.name);
  // The name is compared before the hash: an exact duplicate would also match by hash and get the
  // wrong message. The second test then catches two different names with the same hash.
  if (layer.FindState(st.name) >= 0) {
    FieldScope n(r, "name");
    r.Error("a second state is named \"" + st.name + "\" in this layer");
    return;
  }
  if (layer.FindState(st.hash) >= 0) {
    FieldScope n(r, "name");
    r.Error(fmt::format("the state names \"{}\" and \"{}\" have the same id; rename one",
                        layer.states[static_cast<size_t>(layer.FindState(st.hash))].name, st.name));
    return;
  }
  // A missing clip and a null clip mean the same: a state that plays none.
  if (j.contains("clip") && !j["clip"].is_null()) {
    FieldScope cs(r, "clip");
    const Json& cj = j["clip"];
    if (cj.is_string()) {
      // Loading a named clip gathers its errors in a separate list. Passing them on to the reader
      // ties them to this key and makes them count against the controller.
      std::vector<std::string> errors;
      st.clip = AssetDatabase::Get().Load<AnimationClip>(cj.get<std::string>(), errors);
      for (auto& e : errors) r.Error(e);
    } else if (cj.is_object()) {
      // An inline clip is named after its controller and state: state "Open" in controller "door"
      // gives "door/Open".
      st.clip = ReadClip(r, cj, assetName + "/" + st.name);
    } else {
      r.Error("\"clip\" must be the name of a clip, an inline clip object or null, got " + JsonTypeName(cj));
    }
  }
  ReadFloat(r, j, "speed", st.speed, -kFloatMax, kFloatMax);
  // The order matters: the clip's own setting goes in first, and ReadBool replaces it only if the
  // state has a "loop" key. A looping clip with "loop": false in the state therefore plays once.
  st.loop = st.clip ? st.clip->loop : false;
  ReadBool(r, j, "loop", st.loop);
  if (j.contains("speedParam")) {
    std::string name;
    FieldScope sp(r, "speedParam");
    if (!j["speedParam"].is_string()) {
      r.Error("\"speedParam\" must be the name of a float parameter");
    } else {
      name = j["speedParam"].get<std::string>();
      // Stricter than NumericParameter: an int parameter is refused for the speed.
      int i = c.FindParameter(name);
      if (i < 0)
        r.Error("no parameter is named \"" + name + "\"");
      else if (c.parameters[static_cast<size_t>(i)].type != AnimatorParameterType::Float)
        r.Error("the speed parameter \"" + name + "\" must be a float");
      else
        st.speedParam = i;
    }
  }
  if (st.clip) {
    // A clip knows its driving parameters only by name, so the indices for this controller are
    // kept in the state, and two controllers can use one clip. Slots 0 to 2 are the x, y and z of
    // rootVelocity and slot 3 is turnRate; both arrays must keep that order.
    const ParamDrivenValue* values[4] = {&st.clip->rootVelocity[0], &st.clip->rootVelocity[1],
                                         &st.clip->rootVelocity[2], &st.clip->turnRate};
    const char* what[4] = {"the clip's rootVelocity.x", "the clip's rootVelocity.y",
                           "the clip's rootVelocity.z", "the clip's turnRate"};
    FieldScope cs(r, "clip");
    for (int k = 0; k < 4; ++k)
      if (values[k]->driven()) st.motionParam[k] = NumericParameter(r, c, values[k]->param, what[k]);
  }
  if (j.contains("scripts")) ReadScripts(r, j["scripts"], st);
  // From here on the position in layer.states is the state's index, which transitions store.
  layer.states.push_back(std::move(st));
}

// The position here is cast to AnimatorConditionMode in ReadCondition, so both must keep the same
// order. The search loop there has the length 7 written out and must change with the table.
const char* kModeNames[] = {"Greater", "Less", "Equals", "NotEqual", "True", "False", "Trigger"};

// Resolves one condition against the controller's parameters. `ok` is only ever set to false here,
// so the caller can pass one flag through a whole list of conditions.
void ReadCondition(AssetReader& r, const Json& j, const AnimatorControllerAsset& c, AnimatorCondition& out,
                   bool& ok) {
  // void(ok = false) clears the flag and gives a void value to return, all in one statement.
  if (!CheckObject(r, j, "a condition", {"param", "mode", "value"})) return void(ok = false);
  std::string param;
  if (!ReadText(r, j, "param", param, true)) return void(ok = false);
  out.param = c.FindParameter(param);
  if (out.param < 0) {
    FieldScope p(r, "param");
    r.Error("no parameter is named \"" + param + "\"");
    return void(ok = false);
  }
  const AnimatorParameterType type = c.parameters[static_cast<size_t>(out.param)].type;
  std::string mode;
  // Triggers and bools have an obvious default: {"param": "open"} on a bool means that it is true.
  // Float and int comparisons have none, so their mode is required.
  if (j.contains("mode")) {
    if (!ReadText(r, j, "mode", mode, true)) return void(ok = false);
  } else if (type == AnimatorParameterType::Trigger) {
    mode = "Trigger";
  } else if (type == AnimatorParameterType::Bool) {
    mode = "True";
  } else {
    r.Error(fmt::format(
        "\"mode\" is missing; a {} condition needs one of {}", AnimatorParameterTypeName(type),
        type == AnimatorParameterType::Float ? "Greater, Less" : "Equals, NotEqual, Greater, Less"));
    return void(ok = false);
  }
  int m = -1;
  for (int k = 0; k < 7; ++k)
    if (mode == kModeNames[k]) m = k;
  FieldScope ms(r, "mode");
  if (m < 0) {
    r.Error("unknown mode \"" + mode +
            "\"; expected Greater, Less, Equals, NotEqual, True, False or Trigger");
    return void(ok = false);
  }
  out.mode = static_cast<AnimatorConditionMode>(m);
  using M = AnimatorConditionMode;
  bool allowed = false;
  // The parameter's type decides which modes fit. Equals and NotEqual are for ints only; a float
  // takes just Greater and Less.
  switch (type) {
    case AnimatorParameterType::Float:
      allowed = out.mode == M::Greater || out.mode == M::Less;
      break;
    case AnimatorParameterType::Int:
      allowed =
          out.mode == M::Greater || out.mode == M::Less || out.mode == M::Equals || out.mode == M::NotEqual;
      break;
    case AnimatorParameterType::Bool:
      allowed = out.mode == M::True || out.mode == M::False;
      break;
    case AnimatorParameterType::Trigger:
      allowed = out.mode == M::Trigger;
      break;
  }
  if (!allowed) {
    r.Error(fmt::format("mode {} does not apply to the {} parameter \"{}\"", mode,
                        AnimatorParameterTypeName(type), param));
    return void(ok = false);
  }
  const bool numeric = type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
  if (!numeric) {
    // A value that would have no effect is an error rather than being ignored.
    if (j.contains("value")) {
      r.Error(fmt::format("a {} condition takes no \"value\"", AnimatorParameterTypeName(type)));
      ok = false;
    }
    return;
  }
  if (!j.contains("value")) {
    r.Error("\"value\" is missing: the number to compare \"" + param + "\" with");
    return void(ok = false);
  }
  const Json& v = j["value"];
  // Only the threshold that matches the parameter's type is filled: intThreshold for an int,
  // threshold for a float. Code that tests the condition has to choose by that type.
  if (type == AnimatorParameterType::Int) {
    if (!v.is_number_integer()) {
      r.Error("the value of an int condition must be an integer, got " + v.dump());
      return void(ok = false);
    }
    out.intThreshold = v.get<int>();
  } else {
    if (!v.is_number() || !std::isfinite(v.get<double>())) {
      r.Error("the value of a float condition must be a number, got " + v.dump());
      return void(ok = false);
    }
    out.threshold = v.get<float>();
  }
}

// Reads one transition between states of this layer, which must already be complete. Problems are
// gathered in `ok` so that several show up in one pass, and nothing is added to the layer unless
// it is still true at the end.
void ReadTransition(AssetReader& r, const Json& j, const AnimatorControllerAsset& c, AnimatorLayer& layer) {
  if (!CheckObject(r, j, "a transition",
                   {"from", "to", "conditions", "exitTime", "duration", "canTransitionToSelf"}))
    return;
  AnimatorTransition t;
  bool ok = true;
  std::string from, to;
  if (ReadText(r, j, "from", from, true)) {
    // "any" is never looked up, so a state of that name cannot be given as a source. Further down
    // a negative t.from stands for any state, and a failed lookup gives a negative index too;
    // clearing `ok` keeps the two apart.
    if (from != "any") {
      t.from = layer.FindState(from);
      if (t.from < 0) {
        FieldScope f(r, "from");
        r.Error("no state \"" + from + "\" in this layer (or \"any\")");
        ok = false;
      }
    }
  } else {
    ok = false;
  }
  if (ReadText(r, j, "to", to, true)) {
    t.to = layer.FindState(to);
    if (t.to < 0) {
      FieldScope f(r, "to");
      r.Error("no state \"" + to + "\" in this layer");
      ok = false;
    }
  } else {
    ok = false;
  }
  if (j.contains("conditions")) {
    FieldScope cs(r, "conditions");
    const Json& cj = j["conditions"];
    if (!cj.is_array()) {
      r.Error("\"conditions\" must be an array, got " + JsonTypeName(cj));
      ok = false;
    } else {
      for (size_t i = 0; i < cj.size(); ++i) {
        FieldScope e(r, std::to_string(i));
        AnimatorCondition cond;
        ReadCondition(r, cj[i], c, cond, ok);
        // A failed condition is pushed as well; `ok` is false by then, so the whole transition is
        // dropped.
        t.conditions.push_back(cond);
      }
    }
  }
  if (j.contains("exitTime")) {
    // The key's presence is recorded apart from its value, because 0 is a valid exit time and
    // differs from having none.
    t.hasExitTime = true;
    ok = ReadFloat(r, j, "exitTime", t.exitTime, 0.0f, kFloatMax) && ok;
  }
  ok = ReadFloat(r, j, "duration", t.duration, 0.0f, kFloatMax) && ok;
  ok = ReadBool(r, j, "canTransitionToSelf", t.canTransitionToSelf) && ok;
  // Only true is refused for a named source; writing false there is accepted. The contains test
  // avoids a second error when "from" is missing.
  if (t.canTransitionToSelf && j.contains("from") && from != "any") {
    FieldScope f(r, "canTransitionToSelf");
    r.Error("\"canTransitionToSelf\" applies only to transitions from \"any\"");
    ok = false;
  }
  // The checks on the combination of fields run only while `ok` holds, since a field that failed
  // to read would make them misleading.
  if (ok && t.conditions.empty() && !t.hasExitTime) {
    r.Error("a transition with neither conditions nor an exit time would fire on every update");
    ok = false;
  }
  // An exit time is refused here even if there are conditions as well.
  if (ok && t.from < 0 && t.hasExitTime) {
    FieldScope f(r, "exitTime");
    r.Error("a transition from \"any\" has no exit time: there is no one state to time");
    ok = false;
  }
  if (ok && t.from < 0 && t.conditions.empty()) {
    r.Error(
        "a transition from \"any\" needs conditions; an exit time alone would fire from every "
        "state");
    ok = false;
  }
  if (!ok) return;
  // The transition is stored once in layer.transitions, and its source keeps only the index, taken
  // before the push. The third one gets index 2, which goes to anyStateTransitions or to its
  // source state's list. Indices stay valid when the vector grows, and each list keeps file order.
  const int index = static_cast<int>(layer.transitions.size());
  if (t.from < 0)
    layer.anyStateTransitions.push_back(index);
  else
    layer.states[static_cast<size_t>(t.from)].transitions.push_back(index);
  layer.transitions.push_back(std::move(t));
}

// Reads one layer in a fixed order, whatever the order in the file: states first, then the default
// state and the transitions, which look states up by name. The layer joins the controller only at
// the end.
void ReadLayer(AssetReader& r, const Json& j, AnimatorControllerAsset& c, const std::string& assetName) {
  if (!CheckObject(r, j, "a layer", {"name", "weight", "mask", "defaultState", "states", "transitions"}))
    return;
  AnimatorLayer layer;
  if (!ReadText(r, j, "name", layer.name, true)) return;
  for (auto& other : c.layers)
    if (other.name == layer.name) {
      FieldScope n(r, "name");
      r.Error("a second layer is named \"" + layer.name + "\"");
      return;
    }
  // Both ends of 0 .. 1 are allowed, and a missing weight keeps the default.
  ReadFloat(r, j, "weight", layer.weight, 0.0f, 1.0f);
  if (j.contains("mask")) {
    FieldScope m(r, "mask");
    const Json& mj = j["mask"];
    if (!mj.is_array()) r.Error("\"mask\" must be an array of bone names, got " + JsonTypeName(mj));
    // The error above does not return, so the loop condition tests for an array again and a wrong
    // type gives no iterations. The layer's other keys are still read.
    for (size_t i = 0; mj.is_array() && i < mj.size(); ++i) {
      FieldScope e(r, std::to_string(i));
      if (!mj[i].is_string() || mj[i].get<std::string>().empty())
        r.Error("a bone name must be a non-empty text, got " + mj[i].dump());
      else
        layer.mask.push_back(mj[i].get<std::string>());
    }
  }
  if (!j.contains("states") || !j["states"].is_array() || j["states"].empty()) {
    FieldScope s(r, "states");
    r.Error("a layer needs \"states\", a non-empty array");
    return;
  }
  {
    // The enclosing braces end this scope after the loop; without them, errors about the default
    // state and the transitions would be placed under "states".
    FieldScope s(r, "states");
    const Json& sj = j["states"];
    for (size_t i = 0; i < sj.size(); ++i) {
      FieldScope e(r, std::to_string(i));
      ReadState(r, sj[i], c, layer, assetName);
    }
  }
  // Reached with no states only if each one was refused, and each refusal has reported its error.
  // Going on would just add a failed lookup for every name used below.
  if (layer.states.empty()) return;
  std::string def;
  if (j.contains("defaultState") && ReadText(r, j, "defaultState", def, true)) {
    layer.defaultState = layer.FindState(def);
    if (layer.defaultState < 0) {
      FieldScope d(r, "defaultState");
      r.Error("no state \"" + def + "\" in this layer");
      // Puts a valid index back in place of -1; state 0 exists because the list is not empty. The
      // error reported above still voids the asset.
      layer.defaultState = 0;
    }
  }
  if (j.contains("transitions")) {
    FieldScope t(r, "transitions");
    const Json& tj = j["transitions"];
    if (!tj.is_array()) {
      r.Error("\"transitions\" must be an array, got " + JsonTypeName(tj));
    } else {
      for (size_t i = 0; i < tj.size(); ++i) {
        FieldScope e(r, std::to_string(i));
        ReadTransition(r, tj[i], c, layer);
      }
    }
  }
  c.layers.push_back(std::move(layer));
}

std::shared_ptr<const AnimatorControllerAsset> ReadController(AssetReader& r, const Json& j,
                                                              std::string name) {
  auto c = std::make_shared<AnimatorControllerAsset>();
  c->name = std::move(name);
  if (!CheckObject(r, j, "a controller", {"parameters", "layers"})) return nullptr;
  // Parameters are read before the layers, even if the file lists them later, because states and
  // conditions turn parameter names into indices as they are read.
  if (j.contains("parameters")) ReadParameters(r, j["parameters"], *c);
  if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty()) {
    FieldScope l(r, "layers");
    r.Error("a controller needs \"layers\", a non-empty array");
  } else {
    FieldScope l(r, "layers");
    const Json& lj = j["layers"];
    for (size_t i = 0; i < lj.size(); ++i) {
      FieldScope e(r, std::to_string(i));
      ReadLayer(r, lj[i], *c, c->name);
    }
  }
  // Comparing with 0 is enough here, unlike in ReadClip: a controller is read from the root of its
  // document, so the reader's errors are its own, including those of inline clips and loaded ones.
  return r.count() == 0 ? c : nullptr;
}

}  // namespace

// ---- public --------------------------------------------------------------------------------

float ParamDrivenValue::Evaluate(float p) const {
  // A value that is not driven ignores `p` altogether.
  if (!driven()) return constant;
  // The linear form: with offset 1 and scale 0.5, a parameter of 4 gives 3.
  if (points.empty()) return offset + scale * p;
  // Outside the points the value is held at the nearest end and not extrapolated. A list with one
  // point gives that point's value on both sides.
  if (p <= points.front().x) return points.front().y;
  if (p >= points.back().x) return points.back().y;
  for (size_t i = 1; i < points.size(); ++i)
    if (p <= points[i].x) {
      // Interpolates in the first segment that ends at or after p: between (0, 1) and (2, 5), p =
      // 0.5 gives 1 + 4 * 0.5 / 2 = 2. The divisor is above zero because ReadDriven accepts only
      // increasing points.
      const glm::vec2 a = points[i - 1], b = points[i];
      return a.y + (b.y - a.y) * (p - a.x) / (b.x - a.x);
    }
  // The ends are handled above, so only a NaN gets here, since it fails each comparison.
  return points.back().y;
}

const char* AnimatorParameterTypeName(AnimatorParameterType t) {
  // Indexes the table without a range check, so `t` must be one of the four enum values.
  return kParameterTypes[static_cast<int>(t)];
}

// Returns the index of the state with this name, or -1. Names are unique within a layer, as
// ReadState refuses a second one.
int AnimatorLayer::FindState(std::string_view n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

// The int overload searches by hash. It compares no names, so it relies on ReadState having
// refused two states with the same hash.
int AnimatorLayer::FindState(int hash) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].hash == hash) return static_cast<int>(i);
  return -1;
}

// Returns the index into `parameters`, or -1 for an unknown hash.
int AnimatorControllerAsset::FindParameter(int hash) const {
  auto it = parameterByHash.find(hash);
  return it == parameterByHash.end() ? -1 : it->second;
}

// Finds the candidate by hash and then compares the name, so an unknown name whose hash equals
// that of a known parameter gives -1 and not the wrong parameter.
int AnimatorControllerAsset::FindParameter(std::string_view n) const {
  int i = FindParameter(AnimatorHash(n));
  return i >= 0 && parameters[static_cast<size_t>(i)].name == n ? i : -1;
}

// Takes the clip as text, so the caller has to supply the name that LoadAnimationClip derives from
// the file.
std::shared_ptr<const AnimationClip> ParseAnimationClip(std::string_view text, std::string name,
                                                        std::vector<std::string>& errors) {
  return ParseAsset(text, errors, kNoSceneReferences,
                    [&](AssetReader& r, const Json& root) { return ReadClip(r, root, std::move(name)); });
}

std::shared_ptr<const AnimationClip> LoadAnimationClip(const std::filesystem::path& file,
                                                       std::vector<std::string>& errors) {
  // The clip is named after the file without its folder or extension: "walk.json" gives "walk".
  return LoadAsset(file, errors, kNoSceneReferences,
                   [&](AssetReader& r, const Json& root) { return ReadClip(r, root, file.stem().string()); });
}

std::shared_ptr<const AnimatorControllerAsset> ParseAnimatorController(std::string_view text,
                                                                       std::string name,
                                                                       std::vector<std::string>& errors) {
  return ParseAsset(text, errors, kNoSceneReferences, [&](AssetReader& r, const Json& root) {
    return ReadController(r, root, std::move(name));
  });
}

std::shared_ptr<const AnimatorControllerAsset> LoadAnimatorController(const std::filesystem::path& file,
                                                                      std::vector<std::string>& errors) {
  return LoadAsset(file, errors, kNoSceneReferences, [&](AssetReader& r, const Json& root) {
    // The file's stem names the controller, and through ReadState it also becomes the first part
    // of its inline clips' names.
    return ReadController(r, root, file.stem().string());
  });
}

}  // namespace hl
