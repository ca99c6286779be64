#pragma once
// While allowed, switches off the outline of the cross-promotion page's first item icon
// (first child of the first child of "GP AppItem(Clone)"); when any of those is missing,
// nothing happens.
#include "platform/core/component.h"

namespace hl {

class IconBackGroundStopper : public Behaviour {
 public:
  static constexpr const char* kItemName = "GP AppItem(Clone)";
  bool isAllowedToStop = false;

  void Update() override;
};

}  // namespace hl
