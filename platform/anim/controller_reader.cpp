// Controller files: anim/controllers/<name>.json (format in animator_controller_asset.h).
#include "platform/anim/animator_controller_asset.h"
#include "platform/anim/clip_reader.h"
#include "platform/anim/state_script.h"
#include "platform/scene/assets.h"

#include <fmt/format.h>

#include <unordered_set>

namespace hl {

HL_ASSET_KIND(AnimatorControllerAsset, "AnimatorController", "anim/controllers", {".json"},
              LoadAnimatorController);

namespace {

// Must stay in the order of AnimatorParameterType, since ReadParameter casts the position found
// here: "bool" at index 2 becomes Bool.
const std::vector<std::string_view> kParameterTypes = {"float", "int", "bool", "trigger"};
// Tied in the same way to the order of AnimatorConditionMode; ReadCondition casts the position.
const std::vector<std::string_view> kModeNames = {"Greater", "Less",  "Equals", "NotEqual",
                                                  "True",    "False", "Trigger"};

// The candidates for a "did you mean": none past the problem cap, or among too many names.
template <class Range>
std::vector<std::string_view> NamesOf(const DataReader& r, const Range& items) {
  std::vector<std::string_view> out;
  if (r.problemsCapped() || items.size() > kMaxSuggestionCandidates) return out;
  // The views point into the items' own names, so use them before the container changes.
  for (auto& i : items) out.push_back(i.name);
  return out;
}

// A parameter without a usable name or type is left out. One with a bad default is still added, so
// that states and conditions naming it do not also report it as unknown; the problem count rejects
// the controller in the end.
void ReadParameter(DataReader& r, const Json& pj, AnimatorControllerAsset& out) {
  if (!r.Object(pj, "a parameter", {"name", "type", "default"})) return;
  AnimatorParameter p;
  std::string type;
  if (!r.ReadName(pj, "name", p.name, true) || !r.ReadName(pj, "type", type, true)) return;
  auto t = std::find(kParameterTypes.begin(), kParameterTypes.end(), type);
  if (t == kParameterTypes.end())
    return r.ErrorAt("type", UnknownChoiceMessage("parameter type", type, kParameterTypes));
  p.type = static_cast<AnimatorParameterType>(t - kParameterTypes.begin());
  // "default" must match the declared type and lands in the field for that type; the other default
  // fields stay as they were.
  switch (p.type) {
    case AnimatorParameterType::Float:
      r.Read(pj, "default", p.defaultFloat);
      break;
    case AnimatorParameterType::Int:
      r.Read(pj, "default", p.defaultInt);
      break;
    case AnimatorParameterType::Bool:
      r.Read(pj, "default", p.defaultBool);
      break;
    case AnimatorParameterType::Trigger:
      if (pj.contains("default")) r.ErrorAt("default", "a trigger has no default (it starts unset)");
      break;
  }
  p.hash = AnimatorHash(p.name);
  // The lookup goes by hash to catch two cases at once: the same name twice, and two different
  // names whose 32-bit ids collide. A collision is an error because callers that hold only the id
  // could not tell the two apart.
  if (int other = out.FindParameter(p.hash); other >= 0) {
    const std::string& first = out.parameters[static_cast<size_t>(other)].name;
    if (first == p.name)
      r.ErrorAt("name", DuplicateNameMessage("parameter name", p.name));
    else
      r.ErrorAt("name", fmt::format("the parameter names \"{}\" and \"{}\" have the same id; rename one",
                                    first, p.name));
    return;
  }
  // The index is the size before the push, so this line must stay ahead of the push_back.
  out.parameterByHash[p.hash] = static_cast<int>(out.parameters.size());
  out.parameters.push_back(std::move(p));
}

// A parameter by name, or -1 after "unknown parameter".
int FindParameter(DataReader& r, const AnimatorControllerAsset& c, const std::string& name,
                  std::string_view what = {}) {
  // `what` goes in front of the message when the name comes from somewhere other than the key
  // being read, such as the turnRate of a clip.
  int i = c.FindParameter(name);
  if (i < 0)
    r.Error(std::string(what.empty() ? "" : std::string(what) + ": ") +
            UnknownNameMessage("parameter", name, NamesOf(r, c.parameters)));
  return i;
}

// A parameter that drives a number: float or int.
int NumericParameter(DataReader& r, const AnimatorControllerAsset& c, const std::string& name,
                     const char* what) {
  int i = FindParameter(r, c, name, what);
  if (i < 0) return -1;
  auto t = c.parameters[static_cast<size_t>(i)].type;
  // Bool and trigger parameters are turned down with -1, the same result as an unknown name, so
  // callers can store the return value directly as "none".
  if (t != AnimatorParameterType::Float && t != AnimatorParameterType::Int) {
    r.Error(fmt::format("{} names the {} parameter \"{}\"; it must be a float or int", what,
                        AnimatorParameterTypeName(t), name));
    return -1;
  }
  return i;
}

void ReadScript(DataReader& r, const Json& sj, AnimatorState& state) {
  if (!r.Object(sj, "a state script", {"type", "fields"})) return;
  std::string typeName;
  if (!r.ReadName(sj, "type", typeName, true)) return;
  StateScriptSpec spec;
  spec.type = StateScriptRegistry::Get().Find(typeName);
  if (!spec.type)
    return r.ErrorAt("type",
                     UnknownNameMessage("state script", typeName, StateScriptRegistry::Get().Names()));
  if (auto it = sj.find("fields"); it != sj.end()) {
    FieldScope f(r, "fields");
    // Checked before the probe is made, because ReadFieldValues is given this value as the set of
    // fields.
    if (!it->is_object()) return r.Error(ExpectedMessage("an object of script fields", *it));
    // Read into a throwaway instance: the codecs report bad values here, once.
    std::unique_ptr<StateScript> probe = spec.type->factory();
    ReadFieldValues(typeName, spec.type->fields, *probe, *it, r);
    // Keeps the JSON rather than the probe, since each controller makes its own script instance
    // from the spec.
    spec.fields = *it;
  }
  state.scripts.push_back(std::move(spec));
}

// Needs the parameters read first, because speedParam and the clip's driven values are turned into
// parameter indices here. A state with a missing, repeated or colliding name is left out. After
// later problems it is still added, so that transitions naming it do not report an unknown state
// as well.
void ReadState(DataReader& r, const Json& j, AnimatorControllerAsset& c, AnimatorLayer& layer,
               const std::string& assetName) {
  AnimatorState st;
  if (!r.Object(j, "a state", {"name", "clip", "speed", "speedParam", "loop", "scripts"})) return;
  if (!r.ReadName(j, "name", st.name, true)) return;
  st.hash = AnimatorHash(st.name);
  // Tested by name before the test by hash, so a true duplicate gets its own message and the
  // second test is left with different names that share an id.
  if (layer.FindState(st.name) >= 0)
    return r.ErrorAt("name", DuplicateNameMessage("state name", st.name) + " in this layer");
  if (int other = layer.FindState(st.hash); other >= 0)
    return r.ErrorAt("name", fmt::format("the state names \"{}\" and \"{}\" have the same id; rename one",
                                         layer.states[static_cast<size_t>(other)].name, st.name));
  if (auto it = j.find("clip"); it != j.end() && !it->is_null()) {
    FieldScope cs(r, "clip");
    if (it->is_string()) {
      // A clip file collects its problems in a list of its own, which is then reported under this
      // state's "clip" key.
      Problems found;
      st.clip = AssetDatabase::Get().Load<AnimationClip>(it->get<std::string>(), found);
      ReportAssetProblems(r, AnimationClip::kAssetKind, it->get<std::string>(), found);
    } else if (it->is_object()) {
      // For the state Airborne of the controller Player the name is "Player/Airborne".
      // CheckClipBones recognises inline clips by this prefix and looks for their bones in the
      // controller's file, so both must change together.
      st.clip = ReadAnimationClip(r, *it, assetName + "/" + st.name);
    } else {
      r.Error(ExpectedMessage("the name of a clip, an inline clip object or null", *it));
    }
  }
  r.Read(j, "speed", st.speed);
  // The clip's own flag is the default and the state's "loop" overrides it, so a looping clip can
  // be played once by one state without changing the clip.
  st.loop = st.clip ? st.clip->loop : false;
  r.Read(j, "loop", st.loop);
  std::string speedParam;
  if (j.contains("speedParam") && r.ReadName(j, "speedParam", speedParam, true)) {
    FieldScope sp(r, "speedParam");
    int i = FindParameter(r, c, speedParam);
    // Stricter than the motion parameters below, which may also be ints.
    if (i >= 0 && c.parameters[static_cast<size_t>(i)].type != AnimatorParameterType::Float)
      r.Error("the speed parameter \"" + speedParam + "\" must be a float");
    else if (i >= 0)
      st.speedParam = i;
  }
  // A clip can be shared by several controllers, each with its own parameter order, so the
  // resolved indices are kept in the state. The order x, y, z, turn rate has to match motionParam;
  // values that are not driven stay at -1.
  if (st.clip) {
    const ParamDrivenValue* values[4] = {&st.clip->rootVelocity[0], &st.clip->rootVelocity[1],
                                         &st.clip->rootVelocity[2], &st.clip->turnRate};
    const char* what[4] = {"the clip's rootVelocity.x", "the clip's rootVelocity.y",
                           "the clip's rootVelocity.z", "the clip's turnRate"};
    FieldScope cs(r, "clip");
    for (int k = 0; k < 4; ++k)
      if (values[k]->driven()) st.motionParam[k] = NumericParameter(r, c, values[k]->param, what[k]);
  }
  r.ReadArray(j, "scripts", [&](const Json& sj, size_t) { ReadScript(r, sj, st); });
  // Uses the size before the push as the new state's index, as transitions and defaultState do
  // later through FindState.
  layer.stateByHash.emplace(st.hash, static_cast<int>(layer.states.size()));
  layer.states.push_back(std::move(st));
}

// False when the condition had a problem.
bool ReadCondition(DataReader& r, const Json& j, const AnimatorControllerAsset& c, AnimatorCondition& out) {
  // Reads the parameter first, because its type decides the default mode, which modes are allowed
  // and whether a value is needed.
  if (!r.Object(j, "a condition", {"param", "mode", "value"})) return false;
  std::string param;
  if (!r.ReadName(j, "param", param, true)) return false;
  {
    // The scope closes right after the lookup, so only the unknown-parameter error is placed at
    // "param".
    FieldScope p(r, "param");
    out.param = FindParameter(r, c, param);
  }
  if (out.param < 0) return false;
  const AnimatorParameterType type = c.parameters[static_cast<size_t>(out.param)].type;
  std::string mode;
  // Triggers and bools have an obvious test and may leave out the mode; numbers have none, so for
  // them a missing mode is an error.
  if (j.contains("mode")) {
    if (!r.ReadName(j, "mode", mode, true)) return false;
  } else if (type == AnimatorParameterType::Trigger) {
    mode = "Trigger";
  } else if (type == AnimatorParameterType::Bool) {
    mode = "True";
  } else {
    r.Error(fmt::format(
        "{}; a {} condition needs one of {}", MissingKeyMessage("mode"), AnimatorParameterTypeName(type),
        type == AnimatorParameterType::Float ? "Greater, Less" : "Equals, NotEqual, Greater, Less"));
    return false;
  }
  auto m = std::find(kModeNames.begin(), kModeNames.end(), mode);
  FieldScope ms(r, "mode");
  if (m == kModeNames.end()) {
    r.Error(UnknownChoiceMessage("mode", mode, kModeNames));
    return false;
  }
  // Valid because kModeNames follows the enum: "NotEqual" at index 3 becomes NotEqual.
  out.mode = static_cast<AnimatorConditionMode>(m - kModeNames.begin());
  using M = AnimatorConditionMode;
  bool allowed = false;
  // Floats get no Equals or NotEqual, only ints do; a bool takes True or False and a trigger only
  // Trigger.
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
    return false;
  }
  const bool numeric = type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
  if (!numeric) {
    // A value on a bool or trigger condition is refused rather than ignored, since it would have
    // no effect.
    if (!j.contains("value")) return true;
    r.Error(fmt::format("a {} condition takes no \"value\"", AnimatorParameterTypeName(type)));
    return false;
  }
  if (!j.contains("value")) {
    r.Error(MissingKeyMessage("value") + ": the number to compare \"" + param + "\" with");
    return false;
  }
  // The parameter type selects the field: an int condition fills intThreshold and a float one
  // threshold, leaving the other at 0.
  return type == AnimatorParameterType::Int ? r.Read(j, "value", out.intThreshold)
                                            : r.Read(j, "value", out.threshold);
}

// Runs after all states of the layer are read, because "from" and "to" become state indices. The
// transition is stored only if it added no problem of its own; earlier problems in the file do not
// hold it back.
void ReadTransition(DataReader& r, const Json& j, const AnimatorControllerAsset& c, AnimatorLayer& layer) {
  if (!r.Object(j, "a transition",
                {"from", "to", "conditions", "exitTime", "duration", "canTransitionToSelf"}))
    return;
  const size_t before = r.count();
  AnimatorTransition t;
  std::string from, to;
  // "any" skips the lookup and leaves t.from at -1, the mark for any state.
  if (r.ReadName(j, "from", from, true) && from != "any") {
    t.from = layer.FindState(from);
    if (t.from < 0)
      r.ErrorAt("from",
                UnknownNameMessage("state", from, NamesOf(r, layer.states)) + " in this layer (or \"any\")");
  }
  if (r.ReadName(j, "to", to, true)) {
    t.to = layer.FindState(to);
    if (t.to < 0)
      r.ErrorAt("to", UnknownNameMessage("state", to, NamesOf(r, layer.states)) + " in this layer");
  }
  r.ReadArray(j, "conditions", [&](const Json& cj, size_t) {
    AnimatorCondition cond;
    // The result can be ignored: a failed condition raises the problem count, and the check
    // further down then discards the transition.
    ReadCondition(r, cj, c, cond);
    t.conditions.push_back(cond);
  });
  if (j.contains("exitTime")) {
    t.hasExitTime = true;
    r.Read(j, "exitTime", t.exitTime, ValueRange::AtLeast(0.0));
  }
  r.Read(j, "duration", t.duration, ValueRange::AtLeast(0.0));
  r.Read(j, "canTransitionToSelf", t.canTransitionToSelf);
  // Asks for "from" to be present so that a transition without it gets only the missing-key error.
  if (t.canTransitionToSelf && j.contains("from") && from != "any")
    r.ErrorAt("canTransitionToSelf", "\"canTransitionToSelf\" applies only to transitions from \"any\"");
  // A failed lookup also leaves t.from at -1. Returning here is what makes -1 mean "any" in
  // everything below.
  if (r.count() != before) return;
  // An exit time alone is enough for a named source state, and so are conditions alone; with
  // neither, nothing would hold the transition back.
  if (t.conditions.empty() && !t.hasExitTime)
    return r.Error("a transition with neither conditions nor an exit time would fire on every update");
  if (t.from < 0 && t.hasExitTime)
    return r.ErrorAt("exitTime", "a transition from \"any\" has no exit time: there is no one state to time");
  if (t.from < 0 && t.conditions.empty())
    return r.Error(
        "a transition from \"any\" needs conditions; an exit time alone would fire from every state");
  // States and the any-state list refer to transitions by position, so layer.transitions must not
  // be reordered or thinned out afterwards.
  const int index = static_cast<int>(layer.transitions.size());
  if (t.from < 0)
    layer.anyStateTransitions.push_back(index);
  else
    layer.states[static_cast<size_t>(t.from)].transitions.push_back(index);
  layer.transitions.push_back(std::move(t));
}

// The order inside a layer matters: states first, then the default state and the transitions,
// which both look states up by name. The layer is moved into the controller only at the end.
void ReadLayer(DataReader& r, const Json& j, AnimatorControllerAsset& c, const std::string& assetName,
               std::unordered_set<std::string>& layerNames) {
  if (!r.Object(j, "a layer", {"name", "weight", "mask", "defaultState", "states", "transitions"})) return;
  AnimatorLayer layer;
  if (!r.ReadName(j, "name", layer.name, true)) return;
  // The set is shared by all layers of the controller, and a name stays taken even when its layer
  // is dropped by a later error.
  if (!layerNames.insert(layer.name).second)
    return r.ErrorAt("name", DuplicateNameMessage("layer name", layer.name));
  r.Read(j, "weight", layer.weight, ValueRange::Between(0.0, 1.0));
  r.ReadArray(j, "mask", [&](const Json& b, size_t) {
    if (!b.is_string() || b.get_ref<const std::string&>().empty())
      return r.Error(ExpectedMessage("a bone name", b));
    layer.mask.push_back(b.get<std::string>());
  });
  if (j.contains("states") && j["states"].is_array() && j["states"].empty())
    return r.ErrorAt("states", "a layer needs at least one state");
  if (!r.ReadArray(
          j, "states", [&](const Json& sj, size_t) { ReadState(r, sj, c, layer, assetName); }, true))
    return;
  // The states may all have been refused, each with its own report; going on would only add
  // unknown-state errors for the default state and the transitions.
  if (layer.states.empty()) return;
  std::string def;
  // Without this key defaultState stays 0, the first state kept from the file.
  if (j.contains("defaultState") && r.ReadName(j, "defaultState", def, true)) {
    layer.defaultState = layer.FindState(def);
    if (layer.defaultState < 0) {
      r.ErrorAt("defaultState",
                UnknownNameMessage("state", def, NamesOf(r, layer.states)) + " in this layer");
      // Puts the index back in range after the failed lookup, so the layer never carries -1.
      layer.defaultState = 0;
    }
  }
  r.ReadArray(j, "transitions", [&](const Json& tj, size_t) { ReadTransition(r, tj, c, layer); });
  c.layers.push_back(std::move(layer));
}

// Parameters come before layers because states and conditions resolve parameter names to indices
// while they are read; the position of the keys in the file does not matter.
std::shared_ptr<const AnimatorControllerAsset> ReadController(DataReader& r, const Json& j,
                                                              std::string name) {
  auto c = std::make_shared<AnimatorControllerAsset>();
  c->name = std::move(name);
  if (!r.Object(j, "a controller", {"parameters", "layers"})) return nullptr;
  r.ReadArray(j, "parameters", [&](const Json& pj, size_t) { ReadParameter(r, pj, *c); });
  if (j.contains("layers") && j["layers"].is_array() && j["layers"].empty())
    r.ErrorAt("layers", "a controller needs at least one layer");
  else {
    std::unordered_set<std::string> layerNames;
    r.ReadArray(
        j, "layers", [&](const Json& lj, size_t) { ReadLayer(r, lj, *c, c->name, layerNames); }, true);
  }
  // Compares with zero, unlike ReadAnimationClip, because here the reader covers the whole
  // controller file: one problem in any parameter, state, inline clip or transition rejects the
  // controller.
  return r.count() == 0 ? c : nullptr;
}

}  // namespace

std::shared_ptr<const AnimatorControllerAsset> ParseAnimatorController(std::string_view text,
                                                                       std::string name, Problems& problems) {
  // Copied first, since the lambda moves `name` into the controller.
  std::string file = name;
  return ParseData(text, std::move(file), problems, kAnimNoSceneReferences,
                   [&](DataReader& r, const Json& root) { return ReadController(r, root, std::move(name)); });
}

std::shared_ptr<const AnimatorControllerAsset> LoadAnimatorController(const std::filesystem::path& file,
                                                                      Problems& problems) {
  return LoadData(file, problems, kAnimNoSceneReferences, [&](DataReader& r, const Json& root) {
    // The file name without its extension becomes the controller's name and also the prefix of its
    // inline clips' names.
    return ReadController(r, root, file.stem().string());
  });
}

}  // namespace hl
