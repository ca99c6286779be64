#pragma once
// A controller asset: parameters, layers of states, and the transitions between them. Read
// from anim/controllers/<name>.json; the format:
//   {"parameters": [{"name": "Forward", "type": "float", "default": 0},
//                   {"name": "OnGround", "type": "bool", "default": true},
//                   {"name": "State", "type": "int"}, {"name": "Hit", "type": "trigger"}],
//    "layers": [{"name": "Base", "weight": 1, "defaultState": "Grounded",
//      "states": [{"name": "Grounded", "clip": "PlayerGrounded", "speed": 1,
//                  "speedParam": "WalkSpeed", "loop": true,
//                  "scripts": [{"type": "SomeStateScript", "fields": {"Key": "Value"}}]},
//                 {"name": "Airborne", "clip": {"length": 1, "loop": true}}],
//      "transitions": [{"from": "Grounded", "to": "Airborne", "duration": 0.1,
//                       "conditions": [{"param": "OnGround", "mode": "False"}]},
//                      {"from": "any", "to": "Hurt", "conditions": [{"param": "Hit"}]},
//                      {"from": "Hurt", "to": "Grounded", "exitTime": 0.9, "duration": 0.2}]}]}
// Condition modes: float Greater/Less, int Equals/NotEqual/Greater/Less (with "value"), bool
// True/False, trigger Trigger (the default for a trigger).
#include "platform/anim/animation_clip.h"
#include "platform/core/registry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hl {

struct StateScriptType;

// Stable id of a parameter or state name, for per-frame callers that want no string lookup.
constexpr int AnimatorHash(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : name) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
const char* AnimatorParameterTypeName(AnimatorParameterType t);

struct AnimatorParameter {
  std::string name;
  int hash = 0;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class AnimatorConditionMode { Greater, Less, Equals, NotEqual, True, False, Trigger };

struct AnimatorCondition {
  int param = -1;  // index into the parameters
  AnimatorConditionMode mode = AnimatorConditionMode::True;
  float threshold = 0.0f;  // float modes
  int intThreshold = 0;    // int modes
};

struct AnimatorTransition {
  int from = -1;  // state index, or -1 for any state
  int to = -1;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 0.0f;             // normalized time of the source state
  float duration = 0.0f;             // seconds
  bool canTransitionToSelf = false;  // any-state transitions only
};

// A state script named in the asset with the fields it gives; instances are made per
// controller from this.
struct StateScriptSpec {
  const StateScriptType* type = nullptr;
  Json fields = Json::object();
};

struct AnimatorState {
  std::string name;
  int hash = 0;
  std::shared_ptr<const AnimationClip> clip;  // null: an empty state of one second
  float speed = 1.0f;
  int speedParam = -1;  // a float parameter multiplying the speed
  bool loop = false;
  // Parameters driving the clip's root velocity x, y, z and turn rate (-1: none).
  int motionParam[4] = {-1, -1, -1, -1};
  std::vector<StateScriptSpec> scripts;
  std::vector<int> transitions;  // indices of the layer's transitions leaving this state

  float length() const { return clip ? clip->length : 1.0f; }
};

struct AnimatorLayer {
  std::string name;
  float weight = 1.0f;
  std::vector<std::string> mask;  // bones the layer may pose; empty: every bone
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::vector<int> anyStateTransitions;
  std::unordered_map<int, int> stateByHash;  // filled by the reader; searched when out of step

  int FindState(std::string_view name) const;
  int FindState(int hash) const;
};

struct AnimatorControllerAsset {
  static constexpr const char* kAssetKind = "AnimatorController";
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;
  std::unordered_map<int, int> parameterByHash;

  // Index of a parameter, or -1.
  int FindParameter(int hash) const;
  int FindParameter(std::string_view name) const;
};

// Loads anim/controllers/<name>.json; null with the problems found. Clips named by a state
// load through the asset database.
std::shared_ptr<const AnimatorControllerAsset> LoadAnimatorController(const std::filesystem::path& file,
                                                                      Problems& problems);
// The same from text; `name` becomes the controller's name and labels the problems.
std::shared_ptr<const AnimatorControllerAsset> ParseAnimatorController(std::string_view text,
                                                                       std::string name, Problems& problems);

}  // namespace hl
