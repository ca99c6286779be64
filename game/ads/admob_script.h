#pragma once
// The primary interstitial network's adapter, and the banners put up through it ("PAK" is 1
// while one is up). One instance lives for the whole run: a second one destroys its own
// object when it wakes.
#include "platform/core/component.h"
#include "platform/core/object.h"

#include <string>

namespace hl {

class AdmobScript : public Behaviour {
 public:
  static inline Ref<AdmobScript> instance;
  // The current interstitial object: its placement on the primary network.
  static inline std::string interstitial = "interstitial";

  void Awake() override;
  void Start() override;

  void RequestInterstitial();
  void showInterstitial();
  void BannerTC();
  void BannerTR();
  void BannerBL();
  void Hidee();
};

}  // namespace hl
