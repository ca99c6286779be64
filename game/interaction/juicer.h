#pragma once
// Kitchen props that play named states of their animation controllers: the juicer, the orange
// juicer (whose pours also start a delayed event) and the caps.
#include "platform/core/component.h"

#include <string_view>

namespace hl {

class AnimationController;
class DelayTriggerEvent;

// Plays a state on a prop's controller; without one, an error line for `operation` (by default
// named like the state).
void PlayPropState(const Component& prop, const Ref<AnimationController>& anim, std::string_view state,
                   std::string_view operation = {});

class JuicerHandler : public Behaviour {
 public:
  Ref<AnimationController> anim;

  void IceCubesAdd() { PlayPropState(*this, anim, "IceCubesAdd"); }
  void StrawBerryAdd() { PlayPropState(*this, anim, "StrawBerryAdd"); }
  void AddMilk() { PlayPropState(*this, anim, "AddMilk"); }
  void BlendJuice() { PlayPropState(*this, anim, "BlendJuice"); }
};

class OrangeJuice : public Behaviour {
 public:
  float time = 2.0f;
  Ref<AnimationController> orangeAnim;
  Ref<DelayTriggerEvent> delayObject;

  void PlayJuice1() { PlayJuice("Juice1"); }
  void PlayJuice2() { PlayJuice("Juice2"); }
  void PlayJuice3() { PlayJuice("Juice3"); }
  void PlayJuice4() { PlayJuice("Juice4"); }

 private:
  void PlayJuice(std::string_view state);
};

class CapHandler : public Behaviour {
 public:
  Ref<AnimationController> anim;

  void CapOpen() { PlayPropState(*this, anim, "CapOpen"); }
  void CapClose() { PlayPropState(*this, anim, "CapClose"); }
};

}  // namespace hl
