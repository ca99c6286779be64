#include "game/ads/adds.h"

#include "game/ads/add_ids.h"
#include "game/ads/adds_calling.h"
#include "game/ads/admob_script.h"
#include "platform/ads/ad_service.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {

void Adds::Awake() {
  AddIds::Load();
  SetAdFlag("banner", SmartBanner ? 1 : TopBanner ? 2 : 0);
  // A key not written here keeps its stored value.
  if (IronSourceBanner) {
    SetAdFlag("IronSource", 1);
  } else if (AppLovinBanner) {
    SetAdFlag("AppLovin", 1);
  } else {
    SetAdFlag("IronSource", 0);
    SetAdFlag("AppLovin", 0);
  }
  SetAdFlag("AmazonAds", IsAmazon ? 1 : 0);

  AdNetwork& mediation = AdService::Get().mediation();
  // Plain, then with the rewarded, interstitial, offerwall and banner units, then banner only.
  if (!AddIds::Appkey.empty())
    for (int i = 0; i < 3; ++i) mediation.Init(AddIds::Appkey);
  mediation.Load("interstitial");
  // The mediation SDK caches a rewarded video by itself once initialised.
  mediation.Load("rewarded");
  SetAdFlag("Show_Ads", 1);
  SetAdFlag("POP", 1);
}

void Adds::Start() {
  gameObject().DontDestroyOnLoad();
  App().setSleepTimeout(Application::kNeverSleep);
  AdNetwork& store = AdService::Get().alternateStore();
  AddsCalling::Create(store, AddIds::AmazonAppKey);
  store.Load("interstitial");
  store.Load("rewarded");
  if (AdmobScript* admob = AdmobScript::instance.get()) {
    admob->RequestInterstitial();
  } else {
    LogErrorf("Adds: '{}' finds no AdmobScript to request an interstitial", gameObject().path());
  }
}

HL_REGISTER(Adds, Behaviour) {
  t.field("SmartBanner", &Adds::SmartBanner);
  t.field("TopBanner", &Adds::TopBanner);
  t.field("IronSourceBanner", &Adds::IronSourceBanner);
  t.field("AppLovinBanner", &Adds::AppLovinBanner);
  t.field("IsAmazon", &Adds::IsAmazon);
}

}  // namespace hl
