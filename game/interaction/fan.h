#pragma once
// A fan turning about one of its own axes (the first set of x, y, z) at `speed` degrees per
// second; `c` is the direction, -1 when Clock_Wise, fixed at start and flipped by
// Change_Rotation.
#include "platform/core/component.h"

namespace hl {

class Fan : public Behaviour {
 public:
  float speed = 250.0f;
  bool x = false, y = false, z = false;
  bool Clock_Wise = false;
  int c = 1;

  void Start() override { c = Clock_Wise ? -1 : 1; }
  void Update() override;
  void Change_Rotation();
};

}  // namespace hl
