/*
 * Keeps one interstitial requested on the primary network and hands the request to
 * InterstitialAdTest when that one is not ready and "POP" is 1. Banners are put up and taken down
 * through AddsCalling, with "PAK" in the settings store as the shared record that Hidee and the
 * banner methods consult.
 */
#include "game/ads/admob_script.h"

#include "game/ads/add_ids.h"
#include "game/ads/adds_calling.h"
#include "game/ads/interstitial_ad_test.h"
#include "platform/ads/ad_service.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {

void AdmobScript::Awake() {
  if (instance && instance.get() != this) {
    hl::Destroy(&gameObject());
    // Leaves `instance` on the first component and keeps the discarded object from being made
    // persistent.
    return;
  }
  instance = this;
  // The ids must be in place before RequestInterstitial, because Create does not initialise a
  // network with an empty id.
  AddIds::Load();
  gameObject().DontDestroyOnLoad();
}

void AdmobScript::Start() {
  RequestInterstitial();
  // The settings store may still hold a 1 from earlier, which would report a banner this component
  // has not put up.
  SetAdFlag("PAK", 0);
}

void AdmobScript::RequestInterstitial() {
  AdNetwork& primary = AdService::Get().interstitial();
  AddsCalling::Create(primary, AddIds::AdmobInterstitialId);
  primary.Destroy(interstitial);  // a new request replaces the old object
  primary.Load(interstitial);
}

void AdmobScript::showInterstitial() {
  AdNetwork& primary = AdService::Get().interstitial();
  if (primary.IsReady(interstitial)) {
    primary.Show(interstitial);
    RequestInterstitial();
    // Optional here since an ad is already showing; in the branch below the fallback is the only
    // source, so its absence throws.
    if (InterstitialAdTest* fallback = InterstitialAdTest::instance.get()) fallback->LoadInterstitial();
  } else if (AdFlag("POP") == 1) {
    if (InterstitialAdTest* fallback = InterstitialAdTest::instance.get()) {
      fallback->ShowInterstitial();
    } else {
      throw AdsFailure("no InterstitialAdTest is loaded");
    }
  }
}

void AdmobScript::BannerTC() {
  if (AdFlag("PAK") == 1) {
    // Has to run while "PAK" is still 1, as Hidee returns at once otherwise.
    Hidee();
    SetAdFlag("PAK", 1);
  }
  AddsCalling::ShowIronLovinBanner();
  SetAdFlag("PAK", 1);
}

void AdmobScript::BannerTR() { BannerTC(); }

void AdmobScript::BannerBL() {
  if (AdFlag("PAK") == 1) Hidee();
  SetAdFlag("PAK", 1);
}

void AdmobScript::Hidee() {
  // Banners shown directly through ShowIronLovinBanner do not set "PAK", so with the flag at 0
  // this call leaves them up.
  if (AdFlag("PAK") != 1) return;
  AdService& ads = AdService::Get();
  ads.mediation().Hide();
  ads.alternateStore().Hide();
  AddsCalling::hidebanners();
  SetAdFlag("PAK", 0);
}

HL_REGISTER(AdmobScript, Behaviour) {
  t.op("RequestInterstitial", &AdmobScript::RequestInterstitial);
  t.op("showInterstitial", &AdmobScript::showInterstitial);
  t.op("BannerTC", &AdmobScript::BannerTC);
  t.op("BannerTR", &AdmobScript::BannerTR);
  t.op("BannerBL", &AdmobScript::BannerBL);
  t.op("Hidee", &AdmobScript::Hidee);
}

}  // namespace hl
