#pragma once
// Scripts placed on states of a controller asset. Each controller gets its own instances,
// made from the asset's spec with the fields it gives. A type registers beside its definition:
//
//   HL_STATE_SCRIPT(SetBoolOnState) {
//     t.field("BoolString", &SetBoolOnState::BoolString);
//   }
#include "platform/core/field_codec.h"
#include "platform/core/macros.h"
#include "platform/core/type_registry.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

class AnimationController;
struct AnimatorStateInfo;

class StateScript {
 public:
  virtual ~StateScript() = default;
  // When the state starts (the first frame of a transition into it, or a Play).
  virtual void OnStateEnter(AnimationController& /*animator*/, const AnimatorStateInfo& /*stateInfo*/,
                            int /*layerIndex*/) {}
  // Each animation update while the state plays, its transitions in and out included.
  virtual void OnStateUpdate(AnimationController& /*animator*/, const AnimatorStateInfo& /*stateInfo*/,
                             int /*layerIndex*/) {}
  // When the state is left (the end of the transition out of it, or a Play elsewhere).
  virtual void OnStateExit(AnimationController& /*animator*/, const AnimatorStateInfo& /*stateInfo*/,
                           int /*layerIndex*/) {}
};

using StateScriptField = FieldSpec<StateScript>;

struct StateScriptType {
  std::string name;
  std::function<std::unique_ptr<StateScript>()> factory;
  std::vector<StateScriptField> fields;
  const StateScriptField* FindField(std::string_view field) const { return FindFieldSpec(fields, field); }
};

class StateScriptRegistry : public NamedRegistry<StateScriptType> {
 public:
  static StateScriptRegistry& Get();
};

template <class T>
class StateScriptBuilder : public FieldsBuilder<StateScriptBuilder<T>, T, StateScript> {
 public:
  explicit StateScriptBuilder(StateScriptType& type)
      : FieldsBuilder<StateScriptBuilder<T>, T, StateScript>(type.fields) {}
};

namespace detail {
template <class T>
bool RegisterStateScript(const char* name, void (*body)(StateScriptBuilder<T>&)) {
  static_assert(std::is_base_of_v<StateScript, T> && std::is_default_constructible_v<T>);
  StateScriptType& type = StateScriptRegistry::Get().Add(name);
  type.factory = [] { return std::unique_ptr<StateScript>(new T()); };
  StateScriptBuilder<T> b(type);
  body(b);
  return true;
}
}  // namespace detail

#define HL_STATE_SCRIPT(Type)                                                                  \
  static void HL_CONCAT(hl_state_script_body_, Type)(::hl::StateScriptBuilder<Type> & t);      \
  [[maybe_unused]] static const bool HL_CONCAT(hl_state_script_registered_, Type) =            \
      ::hl::detail::RegisterStateScript<Type>(#Type, &HL_CONCAT(hl_state_script_body_, Type)); \
  static void HL_CONCAT(hl_state_script_body_, Type)([[maybe_unused]] ::hl::StateScriptBuilder<Type> & t)

}  // namespace hl
