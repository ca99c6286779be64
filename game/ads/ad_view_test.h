#pragma once
// The fallback network's banner view. A top banner that fails to load falls back to the
// banners put up through AdmobScript (mediation, alternate store or the house banner).
#include "platform/core/component.h"
#include "platform/core/object.h"

#include <string>

namespace hl {

enum class AdPosition { Top, Bottom };
enum class DeviceOrientation { Landscape, Portrait };

class AdViewTest : public Behaviour {
 public:
  static inline Ref<AdViewTest> instance;
  // The banner view: its placement on the fallback network, empty when there is none.
  std::string adView;
  AdPosition currentAdViewPosition = AdPosition::Top;
  DeviceOrientation currentDeviceOrientation = DeviceOrientation::Landscape;

  void Awake() override;
  // A turned device gets the banner view shown again at its position.
  void Update() override;
  void OnDestroy() override;

  void ShowBannerTop();
  void ShowBannerBottom();
  void Hidee();

 private:
  void ShowBanner(AdPosition position);
  void DisposeBanner();
};

}  // namespace hl
