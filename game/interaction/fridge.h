#pragma once
// The fridge: its door animation, and the objects its opening shows unless the system holds
// control (`systemControl`, set by ControlOff and cleared by ControlOn).
#include "platform/core/component.h"

#include <vector>

namespace hl {

class AnimationController;
class SceneObject;

class FridgeAnim : public Behaviour {
 public:
  Ref<AnimationController> anim;
  void PlayAnim();
};

class OpenFridgeAction : public Behaviour {
 public:
  std::vector<Ref<SceneObject>> activeObj;
  bool systemControl = false;

  void Activate();
  void Deactivate();  // regardless of systemControl
  void ControlOn() { systemControl = false; }
  void ControlOff() { systemControl = true; }

 private:
  void SetAll(bool active, const char* operation);
};

}  // namespace hl
