#pragma once
// A shutter: opening hides its first child and disables its mesh collider (the opened shutter
// no longer blocks rays or movement) and plays "Open"; closing only plays "Close".
#include "platform/core/component.h"

namespace hl {

class AnimationController;

class ShutterAnim : public Behaviour {
 public:
  Ref<AnimationController> anim;

  void OpenAnim();
  void CloseAnim();
};

}  // namespace hl
