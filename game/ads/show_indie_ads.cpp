/*
 * Draws the test buttons in immediate mode and runs a pressed button's request within the same GUI
 * pass. The index ties the parts together: entry i of the labels must describe case i of Press.
 * Some buttons still depend on stored flags, because the code they call reads "POP", "PAK" or the
 * banner flags.
 */
#include "game/ads/show_indie_ads.h"

#include "game/ads/ad_view_test.h"
#include "game/ads/adds_calling.h"
#include "game/ads/admob_script.h"
#include "game/ads/interstitial_ad_test.h"
#include "game/ads/video_ads_helper.h"
#include "platform/ads/ad_service.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/ui/immediate_gui.h"

namespace hl {
namespace {

// Extra entries would not compile, but missing ones would leave null labels.
const char* const kLabels[ShowIndieAds::kButtons] = {
    "Panel banner + interstitial",
    "Video ad",
    "Fallback interstitial",
    "Fallback rewarded video",
    "Store interstitial",
    "Mediation rewarded video",
    "Mediation interstitial",
    "Top and bottom banners",
    "Top banner",
};

template <class T>
T& Need(const Ref<T>& adapter, const char* name) {
  if (!adapter) throw AdsFailure(std::string("no ") + name + " is loaded");
  return *adapter;
}

}  // namespace

void ShowIndieAds::OnGUI() {
  for (int i = 0; i < kButtons; ++i) {
    // Button i starts at y 300 + 150 × i, so the last, i = 8, covers 1500 to 1570.
    if (!GUI::Button({kX, kTop + kStep * static_cast<float>(i), kWidth, kHeight}, kLabels[i])) continue;
    // Caught per button, so the remaining buttons are still drawn in this pass.
    try {
      Press(i);
    } catch (const AdsFailure& e) {
      LogErrorf("ShowIndieAds on '{}': \"{}\": {}", gameObject().path(), kLabels[i], e.what());
    }
  }
}

void ShowIndieAds::Press(int index) {
  AdNetwork& mediation = AdService::Get().mediation();
  switch (index) {
    case 0:
      AddsCalling::Pannels_Banner();
      Need(AdmobScript::instance, "AdmobScript").showInterstitial();
      break;
    case 1:
      // ShowAd turns the empty zone into the "video" placement.
      VideoAdsHelper::ShowAd("");
      break;
    case 2:
      Need(InterstitialAdTest::instance, "InterstitialAdTest").ShowInterstitial();
      break;
    case 3:
      Need(InterstitialAdTest::instance, "InterstitialAdTest").ShowRewarded();
      break;
    case 4:
      // The result is dropped: with nothing ready no house ad follows, unlike in Amazon_Show_Ads.
      AddsCalling::ShowAlternateStoreInterstitial();
      break;
    case 5:
      if (mediation.IsReady("rewarded")) AddsCalling::ShowMediationRewarded();
      break;
    case 6:
      if (mediation.IsReady("interstitial")) {
        mediation.Show("interstitial");
        mediation.Load("interstitial");
      }
      break;
    case 7:
      // BannerTR does the same as BannerTC, so this banner appears at the top.
      Need(AdmobScript::instance, "AdmobScript").BannerTR();
      Need(AdViewTest::instance, "AdViewTest").ShowBannerBottom();
      break;
    case 8:
      AddsCalling::ShowIronLovinBanner();
      break;
    default:
      break;
  }
}

HL_REGISTER(ShowIndieAds, Behaviour) {}

}  // namespace hl
