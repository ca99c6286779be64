#pragma once
// The fallback network's interstitial and rewarded-video adapter; when nothing of its own is
// loaded and "POP" is 1 it passes the request on to the mediation network or the video service.
#include "platform/core/component.h"
#include "platform/core/object.h"

#include <string>

namespace hl {

class InterstitialAdTest : public Behaviour {
 public:
  static inline Ref<InterstitialAdTest> instance;
  // The SDK objects: their placements on the fallback network.
  std::string interstitialAd = "interstitial";
  std::string RewardedAd = "rewarded";
  bool isLoaded = false;
  bool isRewardLoaded = false;

  void Start() override;
  void OnDestroy() override;

  void LoadInterstitial();
  void LoadRewarded();
  void ShowInterstitial();
  void ShowRewarded();
};

}  // namespace hl
