/*
 * Turns ad requests into calls on the networks, reading the routing flags afresh at each request
 * and holding no state of its own. Full-screen requests go through the shared adapters or straight
 * to the alternate store; banner requests end at an adapter, at AdService or at a house panel
 * found by name. A missing adapter throws AdsFailure, while a missing house panel is only logged.
 */
#include "game/ads/adds_calling.h"

#include "game/ads/ad_view_test.h"
#include "game/ads/add_ids.h"
#include "game/ads/admob_script.h"
#include "game/ads/interstitial_ad_test.h"
#include "game/ads/video_ads_helper.h"
#include "platform/ads/ad_service.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/settings/settings_store.h"

namespace hl {

int AdFlag(const char* key) { return Settings().GetInt(key, 0); }
void SetAdFlag(const char* key, int value) { Settings().SetInt(key, value); }

namespace {

template <class T>
T& Need(T* adapter, const char* name) {
  // Callers use the returned reference without a null check, so a missing adapter has to leave by
  // exception.
  if (!adapter) throw AdsFailure(std::string("no ") + name + " is loaded");
  return *adapter;
}

// Child `index` of a named scene object, or null with one error line.
SceneObject* HouseChild(const char* object, int index) {
  SceneObject* o = SceneObject::Find(object);
  Transform* child = o ? o->transform().GetChild(index) : nullptr;
  if (!child) {
    LogErrorf("AddsCalling: the scene has no object \"{}\" with a child {} for the house ad", object, index);
    return nullptr;
  }
  return &child->gameObject();
}

}  // namespace

void AddsCalling::Show_Ads() {
  // A non-zero "AmazonAds" wins over "Show_Ads". Otherwise 0 asks for a video and 1 for the
  // primary interstitial; with another value, such as 2, only the banner step below runs.
  if (AdFlag("AmazonAds") != 0) {
    Amazon_Show_Ads();
  } else if (AdFlag("Show_Ads") == 0) {
    VideoAdsHelper::ShowAd("video");
  } else if (AdFlag("Show_Ads") == 1) {
    Need(AdmobScript::instance.get(), "AdmobScript").showInterstitial();
  }
  // Reached from every branch above, so a full-screen ad may already be up when a missing
  // AdViewTest throws here.
  AdViewTest& banner = Need(AdViewTest::instance.get(), "AdViewTest");
  banner.Hidee();
  banner.ShowBannerTop();
}

void AddsCalling::Show_Rewarded_Ads() {
  if (AdFlag("AmazonAds") != 0) {
    Amazon_Show_Rewarded_Ads();
  } else {
    Need(InterstitialAdTest::instance.get(), "InterstitialAdTest").ShowRewarded();
  }
}

void AddsCalling::Amazon_Show_Ads() {
  if (!ShowAlternateStoreInterstitial()) ShowHouseAd();
}

bool AddsCalling::ShowAlternateStoreInterstitial() {
  AdNetwork& store = AdService::Get().alternateStore();
  if (store.IsReady("rewarded")) {
    store.Show("rewarded");
    store.Load("rewarded");
  } else if (store.IsReady("interstitial")) {
    store.Show("interstitial");
  } else {
    return false;
  }
  return true;
}

void AddsCalling::Amazon_Show_Rewarded_Ads() { Amazon_Show_Ads(); }

void AddsCalling::ShowHouseAd() {
  SceneObject* panel = HouseChild("Big", 1);
  if (!panel) return;
  panel->SetActive(true);
  // The content sits two levels down; the object between it and the panel keeps its own active
  // state.
  Transform* first = panel->transform().GetChild(0);
  Transform* content = first ? first->GetChild(0) : nullptr;
  if (!content) {
    LogErrorf("AddsCalling: the house-ad panel '{}' has no content at child 0 of child 0", panel->path());
    return;
  }
  content->gameObject().SetActive(true);
}

// Does not test readiness itself: callers check IsReady("rewarded") on the mediation network
// first.
void AddsCalling::ShowMediationRewarded() {
  AdNetwork& mediation = AdService::Get().mediation();
  mediation.Show("rewarded");
  mediation.Load("rewarded");
}

void AddsCalling::Create(AdNetwork& network, const std::string& id) {
  // Makes repeated calls harmless, so load methods can call this before each load; an id passed
  // once the network is initialised is ignored.
  if (!network.initialised() && !id.empty()) network.Init(id);
}

void AddsCalling::Top_Banner() { Need(AdmobScript::instance.get(), "AdmobScript").BannerTC(); }

void AddsCalling::Pannels_Banner() {
  if (AdFlag("POP") == 1) Need(AdmobScript::instance.get(), "AdmobScript").BannerBL();
}

void AddsCalling::Remove_Banner() { Need(AdViewTest::instance.get(), "AdViewTest").Hidee(); }

void AddsCalling::hidebanners() {
  AdService& ads = AdService::Get();
  // The mediation banner is destroyed rather than just hidden, so showing one again needs the Load
  // that ShowIronLovinBanner does before its Display.
  ads.mediation().Destroy("banner_top");
  ads.mediation().Hide();
  ads.alternateStore().Hide();
  if (SceneObject* house = HouseChild("Ban", 1)) house->SetActive(false);
}

void AddsCalling::ShowIronLovinBanner() {
  AdService& ads = AdService::Get();
  // Tested first, so with both "AppLovin" and "IronSource" at 1 the alternate store gets the
  // banner.
  if (AdFlag("AppLovin") == 1) {
    ads.alternateStore().Display("banner_top");  // centred at the top
  } else if (AdFlag("IronSource") == 1) {
    ads.mediation().Destroy("banner_top");
    ads.mediation().Load("banner_top");
    ads.mediation().Display("banner_top");
  } else if (SceneObject* house = HouseChild("Ban", 1)) {
    house->SetActive(true);
  }
}

void AddsCalling::Show_Rating() {
  const std::string& prefix = AdFlag("AmazonAds") == 1 ? AddIds::AmazonStoreURL : AddIds::StoreURL;
  App().OpenURL(prefix + App().identifier());
}

void AddsCalling::More_Games() {
  if (AdFlag("AmazonAds") != 0) {
    Show_Rating();
  } else {
    App().OpenURL(AddIds::MoreGamesURL);
  }
}

}  // namespace hl
