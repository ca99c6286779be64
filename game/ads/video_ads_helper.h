#pragma once
// The video ad service's adapter. The service keeps one video cached: it is loaded when the
// component starts and again after each show.
#include "platform/core/component.h"

#include <string>

namespace hl {

class VideoAdsHelper : public Behaviour {
 public:
  void Start() override;
  // The game always passes "video"; an empty zone is the service's default placement.
  static void ShowAd(const std::string& zone);
};

}  // namespace hl
