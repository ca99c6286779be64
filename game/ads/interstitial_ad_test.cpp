/*
 * Runs the fallback network's interstitial and rewarded video through the same cycle: a load
 * registers callbacks, the loaded callback raises a flag, and a show spends the flag and loads
 * again. The show methods decide by these flags, not by asking the network. With the flag down and
 * "POP" at 1 they try the mediation network, then VideoAdsHelper, and start a new load for next
 * time.
 */
#include "game/ads/interstitial_ad_test.h"

#include "game/ads/add_ids.h"
#include "game/ads/adds_calling.h"
#include "game/ads/video_ads_helper.h"
#include "platform/ads/ad_service.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace hl {

void InterstitialAdTest::Start() {
  // The latest component to start becomes the shared instance; unlike in AdmobScript, an earlier
  // one is not destroyed. Until Start has run, callers may find no instance.
  instance = this;
  AddIds::Load();
  LoadInterstitial();
}

void InterstitialAdTest::OnDestroy() {
  // Destruction can come while the engine is shutting down, so the engine and the service are both
  // checked before use.
  if (Engine::exists())
    if (auto* ads = Engine::current().system<AdService>()) ads->fallback().Destroy(interstitialAd);
  Log("InterstitialAdTest was destroyed!");
}

namespace {

// Copied into the callbacks, which outlive the load call, so the pointers must refer to text that
// lasts; the callers pass string literals.
struct AdTexts {
  const char* loaded;
  // A prefix: the network's error text is appended directly, hence the trailing space in the
  // callers' strings.
  const char* failed;
  const char* impression;
  const char* clicked;
};

// A new fallback ad object for `placement`: the old one is dropped, the listeners attached
// and the load started. `loaded` is the adapter's flag, set by the loaded callback.
void CreateAndLoad(InterstitialAdTest& adapter, const std::string& placement, const std::string& id,
                   bool InterstitialAdTest::*loaded, const AdTexts& texts) {
  AdNetwork& fallback = AdService::Get().fallback();
  AddsCalling::Create(fallback, id);
  fallback.Destroy(placement);
  // A load may finish after the component is gone; the callback tests this reference before
  // writing the flag.
  Ref<InterstitialAdTest> self(&adapter);
  AdNetwork::Callbacks c;
  c.loaded = [self, loaded, texts](const std::string&) {
    Log(texts.loaded);
    if (self) self.get()->*loaded = true;
  };
  c.failedToLoad = [texts](const std::string&, const std::string& error) { Log(texts.failed + error); };
  c.shown = [texts](const std::string&) { Log(texts.impression); };
  c.clicked = [texts](const std::string&) { Log(texts.clicked); };
  // Registered before Load, so that a result arriving during the load is not missed.
  fallback.Register(placement, std::move(c));
  fallback.Load(placement);
}

}  // namespace

void InterstitialAdTest::LoadInterstitial() {
  CreateAndLoad(*this, interstitialAd, AddIds::FBInit, &InterstitialAdTest::isLoaded,
                {"Interstitial ad loaded.", "Interstitial ad failed to load with error: ",
                 "Interstitial ad logged impression.", "Interstitial ad clicked."});
}

void InterstitialAdTest::LoadRewarded() {
  // FBRewarded starts the network only if it is not yet initialised; normally LoadInterstitial in
  // Start has already done so with FBInit.
  CreateAndLoad(*this, RewardedAd, AddIds::FBRewarded, &InterstitialAdTest::isRewardLoaded,
                {"Rewarded Ad loaded.", "Rewarded ad failed to load with error: ",
                 "Rewarded ad logged impression.", "Rewarded ad clicked."});
}

void InterstitialAdTest::ShowInterstitial() {
  AdService& ads = AdService::Get();
  if (isLoaded) {
    ads.fallback().Show(interstitialAd);
    // Cleared before the reload, or a loaded callback arriving during LoadInterstitial would have
    // its result wiped.
    isLoaded = false;
    ads.mediation().Load("interstitial");
    LoadInterstitial();
  } else if (AdFlag("POP") != 1) {
    LoadInterstitial();
  } else {
    if (ads.mediation().IsReady("interstitial")) {
      ads.mediation().Show("interstitial");
    } else {
      // ShowAd calls back LoadInterstitial but not ShowInterstitial, so the two fallbacks cannot
      // loop.
      VideoAdsHelper::ShowAd("video");
    }
    ads.mediation().Load("interstitial");
    LoadInterstitial();
  }
}

void InterstitialAdTest::ShowRewarded() {
  AdService& ads = AdService::Get();
  // Start loads only the interstitial, so unless LoadRewarded was called separately the first
  // request finds this false. With "POP" at 1 it is served by another network, and the load at the
  // end lets a later request use this one.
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
