#include "game/ads/interstitial_ad_test.h"

#include "game/ads/add_ids.h"
#include "game/ads/adds_calling.h"
#include "game/ads/video_ads_helper.h"
#include "platform/ads/ad_service.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace hl {

void InterstitialAdTest::Start() {
  instance = this;
  AddIds::Load();
  LoadInterstitial();
}

void InterstitialAdTest::OnDestroy() {
  if (Engine::exists())
    if (auto* ads = Engine::current().system<AdService>()) ads->fallback().Destroy(interstitialAd);
  Log("InterstitialAdTest was destroyed!");
}

void InterstitialAdTest::LoadInterstitial() {
  AdNetwork& fallback = AdService::Get().fallback();
  AddsCalling::Create(fallback, AddIds::FBInit);
  fallback.Destroy(interstitialAd);
  Ref<InterstitialAdTest> self(this);
  AdNetwork::Callbacks c;
  c.loaded = [self](const std::string&) {
    Log("Interstitial ad loaded.");
    if (self) self->isLoaded = true;
  };
  c.failedToLoad = [](const std::string&, const std::string& error) {
    Log("Interstitial ad failed to load with error: " + error);
  };
  c.shown = [](const std::string&) { Log("Interstitial ad logged impression."); };
  c.clicked = [](const std::string&) { Log("Interstitial ad clicked."); };
  fallback.Register(interstitialAd, std::move(c));
  fallback.Load(interstitialAd);
}

void InterstitialAdTest::LoadRewarded() {
  AdNetwork& fallback = AdService::Get().fallback();
  AddsCalling::Create(fallback, AddIds::FBRewarded);
  fallback.Destroy(RewardedAd);
  Ref<InterstitialAdTest> self(this);
  AdNetwork::Callbacks c;
  c.loaded = [self](const std::string&) {
    Log("Rewarded Ad loaded.");
    if (self) self->isRewardLoaded = true;
  };
  c.failedToLoad = [](const std::string&, const std::string& error) {
    Log("Rewarded ad failed to load with error: " + error);
  };
  c.shown = [](const std::string&) { Log("Rewarded ad logged impression."); };
  c.clicked = [](const std::string&) { Log("Rewarded ad clicked."); };
  fallback.Register(RewardedAd, std::move(c));
  fallback.Load(RewardedAd);
}

void InterstitialAdTest::ShowInterstitial() {
  AdService& ads = AdService::Get();
  if (isLoaded) {
    ads.fallback().Show(interstitialAd);
    isLoaded = false;
    ads.mediation().Load("interstitial");
    LoadInterstitial();
  } else if (AdFlag("POP") != 1) {
    LoadInterstitial();
  } else {
    if (ads.mediation().IsReady("interstitial")) {
      ads.mediation().Show("interstitial");
    } else {
      VideoAdsHelper::ShowAd("video");
    }
    ads.mediation().Load("interstitial");
    LoadInterstitial();
  }
}

void InterstitialAdTest::ShowRewarded() {
  AdService& ads = AdService::Get();
  if (isRewardLoaded) {
    ads.fallback().Show(RewardedAd);
    isRewardLoaded = false;
    LoadRewarded();
  } else if (AdFlag("POP") != 1) {
    return;
  } else {
    if (ads.mediation().IsReady("rewarded")) {
      AddsCalling::ShowMediationRewarded();
    } else {
      VideoAdsHelper::ShowAd("video");
    }
    LoadRewarded();
  }
}

HL_REGISTER(InterstitialAdTest, Behaviour) {
  t.op("LoadInterstitial", &InterstitialAdTest::LoadInterstitial);
  t.op("LoadRewarded", &InterstitialAdTest::LoadRewarded);
  t.op("ShowInterstitial", &InterstitialAdTest::ShowInterstitial);
  t.op("ShowRewarded", &InterstitialAdTest::ShowRewarded);
}

}  // namespace hl
