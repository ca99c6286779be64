#pragma once
// The one door for advertisement requests. Requests are routed among the networks by integer
// flags of the settings store ("AmazonAds", "Show_Ads", "POP", "AppLovin", "IronSource",
// "PAK"); when the chosen network has nothing ready a request falls back to another network
// and finally to the scene's house-ad panels ("Big", "Ban"). Nothing is returned: callers go
// on whatever is shown. A request that needs an adapter the scenes do not hold throws
// AdsFailure; the callers that must survive it (the hub's hooks, the main menu) catch it.
#include <stdexcept>
#include <string>

namespace hl {

class AdNetwork;

struct AdsFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class AddsCalling {
 public:
  AddsCalling() = delete;
  static void Show_Ads();
  static void Show_Rewarded_Ads();
  static void Amazon_Show_Ads();
  static void Amazon_Show_Rewarded_Ads();
  static void Top_Banner();
  static void Pannels_Banner();
  static void Remove_Banner();
  static void hidebanners();
  static void ShowIronLovinBanner();
  static void Show_Rating();
  static void More_Games();

  // Shared steps of the adapters.
  // The house-ad panel: child 1 of "Big" and the content under it.
  static void ShowHouseAd();
  // Shows the mediation network's rewarded video and asks it for the next one.
  static void ShowMediationRewarded();
  // The alternate store's rewarded interstitial (then the next one is loaded), else its plain
  // one; false when neither was ready.
  static bool ShowAlternateStoreInterstitial();
  // Readies an SDK object for a placement id: the stand-in network starts with the first id
  // it is given; with none it stays uninitialised and its loads fail.
  static void Create(AdNetwork& network, const std::string& id);
};

// A settings-store flag (0 when absent).
int AdFlag(const char* key);
void SetAdFlag(const char* key, int value);

}  // namespace hl
