#pragma once
// Small screen utilities of the menus: internetChecker (the no-network alert), load (a panel
// that hides itself 4 seconds after it starts) and GoAwayAtEscapeKey (a panel that hides when
// the back key is released).
#include "platform/core/component.h"

namespace hl {

class internetChecker : public Behaviour {
 public:
  Ref<SceneObject> AlertCanvas;

  // The alert is up exactly while the network is unreachable.
  void Update() override;
  void Quit();
};

class load : public Behaviour {
 public:
  void Start() override;
  void NOW();
};

class GoAwayAtEscapeKey : public Behaviour {
 public:
  void Update() override;
};

}  // namespace hl
