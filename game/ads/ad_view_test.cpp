/*
 * Keeps at most one banner on the fallback ad network and replaces it when the screen's
 * orientation changes. Showing a banner disposes of the old one, registers callbacks for the new
 * placement and asks for a load; the loaded callback then shows it. A failed load or a click drops
 * the banner, and a failed top banner also goes on to AddsCalling. The adView string ties these
 * steps together: empty means there is nothing to dispose of or show again.
 */
#include "game/ads/ad_view_test.h"

#include "game/ads/add_ids.h"
#include "game/ads/adds_calling.h"
#include "game/ads/admob_script.h"
#include "platform/ads/ad_service.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"

namespace hl {

namespace {
DeviceOrientation Orientation() {
  // A square screen counts as landscape.
  return Input::screenWidth() >= Input::screenHeight() ? DeviceOrientation::Landscape
                                                       : DeviceOrientation::Portrait;
}
}  // namespace

void AdViewTest::Awake() {
  instance = this;
  currentDeviceOrientation = Orientation();
  AddIds::Load();
}

void AdViewTest::Update() {
  const DeviceOrientation now = Orientation();
  if (now == currentDeviceOrientation) return;
  currentDeviceOrientation = now;
  if (!adView.empty()) ShowBanner(currentAdViewPosition);
}

void AdViewTest::OnDestroy() {
  // During teardown the engine or its ad service may already be gone, so both are checked before
  // the network is touched.
  if (Engine::exists() && Engine::current().system<AdService>()) DisposeBanner();
}

void AdViewTest::DisposeBanner() {
  if (adView.empty()) return;
  AdService::Get().fallback().Destroy(adView);
  adView.clear();
}

void AdViewTest::ShowBannerTop() { ShowBanner(AdPosition::Top); }
void AdViewTest::ShowBannerBottom() { ShowBanner(AdPosition::Bottom); }

void AdViewTest::ShowBanner(AdPosition position) {
  AdNetwork& fallback = AdService::Get().fallback();
  DisposeBanner();
  AddsCalling::Create(fallback, AddIds::FBBanner);
  currentAdViewPosition = position;
  adView = position == AdPosition::Top ? "banner_top" : "banner_bottom";
  // The callbacks can run after this component is destroyed, so those that use it test the
  // reference first.
  Ref<AdViewTest> self(this);
  AdNetwork::Callbacks c;
  c.loaded = [self](const std::string& placement) {
    Log("Banner loaded.");
    AdService::Get().fallback().Show(placement);
  };
  c.failedToLoad = [self, position](const std::string&, const std::string&) {
    if (self) self->DisposeBanner();
    if (position != AdPosition::Top) return;
    // Called back from the network's frame step: a missing adapter is logged, not thrown.
    try {
      AddsCalling::Top_Banner();
    } catch (const AdsFailure& e) {
      LogErrorf("AdViewTest: the top banner cannot fall back: {}", e.what());
    }
  };
  c.shown = [](const std::string&) { Log("Banner logged impression."); };
  c.clicked = [self](const std::string&) {
    if (self) self->DisposeBanner();
  };
  // Registered before the load starts, so its result finds the callbacks in place.
  fallback.Register(adView, std::move(c));
  fallback.Load(adView);
}

void AdViewTest::Hidee() {
  if (AdmobScript* admob = AdmobScript::instance.get()) {
    admob->Hidee();
  } else {
    // Thrown before DisposeBanner, so without an AdmobScript this view's own banner stays up.
    throw AdsFailure("no AdmobScript is loaded");
  }
  DisposeBanner();
}

HL_REGISTER(AdViewTest, Behaviour) {
  t.op("ShowBannerTop", &AdViewTest::ShowBannerTop);
  t.op("ShowBannerBottom", &AdViewTest::ShowBannerBottom);
  t.op("Hidee", &AdViewTest::Hidee);
}

}  // namespace hl
