/*
 * Polls a fixed key table every frame and turns the chosen number into a hand state. Update stores
 * the pick in currentState and compares it with lastState, so the controller's integer and the
 * objects in stateModels change only when the number does. The two mouse buttons are copied to the
 * controller on every frame that has one. Start has to find the controller first; without it the
 * objects still switch.
 */
#include "game/player/hand_animator_manager.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/struct_codec.h"
#include "platform/input/input.h"

#include <array>
#include <utility>

namespace hl {
namespace {

const int kState = AnimationController::StringToHash("State");
const int kAction = AnimationController::StringToHash("Action");
const int kHold = AnimationController::StringToHash("Hold");
constexpr int kPrimaryButton = 0;
constexpr int kSecondaryButton = 1;

// Tested in this order; the first key down this frame wins.
const std::array<std::pair<Key, int>, 12> kStateKeys{{
    {Key::BackQuote, 0},
    {Key::Alpha1, 1},
    {Key::Alpha2, 2},
    {Key::Alpha3, 3},
    {Key::Alpha4, 4},
    {Key::Alpha5, 5},
    {Key::Alpha6, 6},
    {Key::Alpha7, 7},
    {Key::Alpha8, 8},
    {Key::Alpha9, 9},
    {Key::Alpha0, 10},
    {Key::I, 100},
}};

// One member table serves Schema, Read and Write, so a field added here reaches all three. It is
// built on the first call and kept for the rest of the run.
const std::vector<detail::StructMember<StateModel>>& StateModelMembers() {
  static const std::vector<detail::StructMember<StateModel>> m = {
      detail::Member("stateNumber", &StateModel::stateNumber),
      detail::Member("go", &StateModel::go),
  };
  return m;
}

}  // namespace

Json FieldCodec<StateModel>::Schema() { return detail::StructSchema(StateModelMembers()); }
void FieldCodec<StateModel>::Read(const Json& j, StateModel& out, FieldContext& ctx) {
  detail::ReadStruct(j, out, ctx, StateModelMembers());
}
Json FieldCodec<StateModel>::Write(const StateModel& m) {
  return detail::WriteStruct(m, StateModelMembers());
}

void HandAnimatorManager::Start() {
  handAnimator = GetComponent<AnimationController>();
  if (!handAnimator)
    LogErrorf("HandAnimatorManager on '{}' has no AnimationController on its object", gameObject().path());
}

void HandAnimatorManager::Update() {
  for (const auto& [key, state] : kStateKeys) {
    if (Input::GetKeyDown(key)) {
      currentState = state;
      break;
    }
  }
  AnimationController* anim = handAnimator.get();
  // With the defaults, 100 against -1, the first Update counts as a change and applies state 100
  // with no key pressed.
  if (currentState != lastState) {
    lastState = currentState;
    if (anim) anim->SetInteger(kState, currentState);
    TurnOnState(currentState);
  }
  if (!anim) return;
  anim->SetBool(kAction, Input::GetMouseButton(kPrimaryButton));
  anim->SetBool(kHold, Input::GetMouseButton(kSecondaryButton));
}

// Shows every object listed under the number and hides the others; a number with no entry hides
// them all. Entries are applied in list order, so an object should be listed under one state only,
// since a later entry overrides an earlier one. A direct call leaves currentState and lastState
// alone, so Update does not undo it until the state next changes.
void HandAnimatorManager::TurnOnState(int stateNumber) {
  for (const StateModel& m : stateModels) {
    SceneObject* go = m.go.get();
    if (!go) continue;
    // An object already showing for the new state stays as it is.
    if (m.stateNumber == stateNumber) {
      if (!go->activeSelf()) go->SetActive(true);
    } else if (go->activeSelf()) {
      go->SetActive(false);
    }
  }
}

HL_REGISTER(HandAnimatorManager, Behaviour) {
  t.field("stateModels", &HandAnimatorManager::stateModels);
  t.field("currentState", &HandAnimatorManager::currentState);
  t.field("lastState", &HandAnimatorManager::lastState);
  t.op("TurnOnState", &HandAnimatorManager::TurnOnState);
}

}  // namespace hl
