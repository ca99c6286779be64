#pragma once
// A hands rig for development: digit, back-quote and I keys choose the hand state sent to the
// hands' controller (integer "State"), each state shows its own objects, and the two mouse
// buttons hold the "Action" and "Hold" poses.
#include "platform/anim/animation_controller.h"
#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/core/object.h"

#include <vector>

namespace hl {

struct StateModel {
  int stateNumber = 0;
  Ref<SceneObject> go;  // shown while its state is current
};
template <>
struct FieldCodec<StateModel> {
  static Json Schema();
  static void Read(const Json& j, StateModel& out, FieldContext& ctx);
  static Json Write(const StateModel& m);
};

class HandAnimatorManager : public Behaviour {
 public:
  std::vector<StateModel> stateModels;
  Ref<AnimationController> handAnimator;
  int currentState = 100;
  int lastState = -1;

  void Start() override;
  void Update() override;

  void TurnOnState(int stateNumber);
};

}  // namespace hl
