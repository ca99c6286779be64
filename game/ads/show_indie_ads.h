#pragma once
// A developer's test panel for the ad networks: on each GUI pass a column of buttons, one per
// way an ad can be put up, each asking its network directly (no routing by the stored flags).
#include "platform/core/component.h"

namespace hl {

class ShowIndieAds : public Behaviour {
 public:
  // Buttons are 500 × 70 pixels at x 700, the first at y 300 from the top, then every 150.
  static constexpr float kX = 700.0f, kTop = 300.0f, kStep = 150.0f, kWidth = 500.0f, kHeight = 70.0f;
  static constexpr int kButtons = 9;

  void OnGUI() override;
  // What button `index` (0 at the top) does.
  static void Press(int index);
};

}  // namespace hl
