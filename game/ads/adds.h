#pragma once
// The advertising start-up component of the first scene: writes the routing flags from its
// scene fields, starts the networks and survives scene loads.
#include "platform/core/component.h"

namespace hl {

class Adds : public Behaviour {
 public:
  bool SmartBanner = false;
  bool TopBanner = false;
  bool IronSourceBanner = false;
  bool AppLovinBanner = false;
  bool IsAmazon = false;

  void Awake() override;
  void Start() override;
};

}  // namespace hl
