/*
 * Keeps a video ready on the video service: Start initialises it, registers the callbacks and
 * loads, and the closed callback loads the next one. ShowAd is static and needs no component of
 * this class. If no video is ready and "POP" is 1, it tries the mediation network, the alternate
 * store and the house ad in that order.
 */
#include "game/ads/video_ads_helper.h"

#include "game/ads/add_ids.h"
#include "game/ads/adds_calling.h"
#include "game/ads/interstitial_ad_test.h"
#include "platform/ads/ad_service.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

#include <memory>

namespace hl {
namespace {

constexpr const char* kPlacement = "video";

void LoadInterstitialFallback() {
  if (InterstitialAdTest* fallback = InterstitialAdTest::instance.get()) {
    fallback->LoadInterstitial();
  } else {
    // Reached after ShowAd has already tried to put up an ad, so a caller that catches this may
    // still have one on screen.
    throw AdsFailure("no InterstitialAdTest is loaded");
  }
}

// The service's result callback, and its cache refilled once the video is over.
void ListenForResult(AdNetwork& video) {
  // Shared by the three callbacks and reused for later videos, so `shown` resets it. Shown,
  // rewarded, closed logs success; shown, closed logs a skip.
  auto finished = std::make_shared<bool>(false);
  AdNetwork::Callbacks c;
  c.shown = [finished](const std::string&) { *finished = false; };
  c.rewarded = [finished](const std::string&) { *finished = true; };
  c.closed = [finished](const std::string& placement) {
    Log(*finished ? "The ad was successfully shown." : "The ad was skipped before reaching the end.");
    AdService::Get().video().Load(placement);
  };
  video.Register(kPlacement, std::move(c));
}

}  // namespace

void VideoAdsHelper::Start() {
  AddIds::Load();
  AdNetwork& video = AdService::Get().video();
  // A component starting once the service is up leaves its callbacks and cached video alone.
  if (video.initialised()) return;
#ifdef HL_DEV_TOOLS
  Log("VideoAdsHelper: starting the video service in test mode");
#endif
  AddsCalling::Create(video, AddIds::VideoAdId);
  ListenForResult(video);
  video.Load(kPlacement);
}

void VideoAdsHelper::ShowAd(const std::string& zone) {
  AdService& ads = AdService::Get();
  AdNetwork& video = ads.video();
  const std::string placement = zone.empty() ? kPlacement : zone;
  if (video.IsReady(placement)) {
    // From here the fallbacks are enabled, and a "Show_Ads" of 0 becomes 1, so the next
    // AddsCalling::Show_Ads asks AdmobScript instead of this service, unless "AmazonAds" is set.
    SetAdFlag("POP", 1);
    SetAdFlag("Show_Ads", 1);
    Log("Showing ad now...");
    if (!video.Show(placement)) {
      LogError("The ad failed to be shown.");
      // A failed show is reloaded here; after a completed one the closed callback does it.
      video.Load(placement);
    }
    LoadInterstitialFallback();
    return;
  }
  LogWarningf("Unable to show ad. The ad placement zone {} is not ready.", zone.empty() ? "default" : zone);
  if (AdFlag("POP") != 1) return;
  if (ads.mediation().IsReady("rewarded")) {
    AddsCalling::ShowMediationRewarded();
  } else if (!AddsCalling::ShowAlternateStoreInterstitial()) {
    AddsCalling::ShowHouseAd();
  }
  LoadInterstitialFallback();
}

HL_REGISTER(VideoAdsHelper, Behaviour) {
  t.opFn<std::string>("ShowAd",
                      [](VideoAdsHelper&, const std::string& zone) { VideoAdsHelper::ShowAd(zone); });
}

}  // namespace hl
