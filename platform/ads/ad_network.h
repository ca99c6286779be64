#pragma once
// In-game stand-ins for the ad network SDKs. Nothing leaves the device: a load becomes ready
// after a configured latency (unscaled time, so ads load while the game is paused) or fails
// when told to; a shown full-screen ad is a panel under its own canvas with a close button;
// a banner is a strip. Every call a network receives is recorded for tests to read.
//
// Callback order for a full-screen ad: shown, then (rewarded placements, watched for at least
// rewardAfter seconds) rewarded, then closed. A show consumes the load: the placement must be
// loaded again before the next show. A press on an ad outside its close control is a click.
// Callbacks go to the network's own set and then to the set registered for the placement (the
// SDKs' per-ad-object listeners).
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hl {

enum class AdFormat { Interstitial, Rewarded, Banner };

struct AdCall {
  std::string op;         // "Init", "Load", "IsReady", "Show", "Display", "Hide", "Destroy",
                          // "Click", "Close"
  std::string placement;  // empty for Init and Hide; banner placements ending in "_bottom"
                          // sit at the bottom edge, the others at the top
  std::string detail;     // e.g. "ready", "not ready", "failed: no fill", the app key
  bool operator==(const AdCall&) const = default;
};

// What a network is told by configuration (platform/ads/ad_config.h) or by tests.
struct AdNetworkSettings {
  float readyAfter = 0.0f;   // seconds from Load to ready
  float rewardAfter = 0.0f;  // seconds a rewarded ad must stay open to reward
  int failLoads = 0;         // this many coming loads fail
  int failShows = 0;         // this many coming shows of ready ads fail
  bool fill = true;          // false: every load fails with "no fill"
};

class AdNetwork {
 public:
  struct Callbacks {
    std::function<void(const std::string& placement)> loaded;
    std::function<void(const std::string& placement, const std::string& error)> failedToLoad;
    std::function<void(const std::string& placement)> shown;
    std::function<void(const std::string& placement)> closed;
    std::function<void(const std::string& placement)> rewarded;
    std::function<void(const std::string& placement)> clicked;
  };

  virtual ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // The role name: "interstitial", "video", "fallback", "mediation", "alternate-store".
  const std::string& name() const { return name_; }
  // The placements this role serves and their formats.
  const std::map<std::string, AdFormat>& placements() const { return placements_; }
  std::optional<AdFormat> FormatOf(const std::string& placement) const;

  // An empty key leaves the network uninitialised: its loads fail with "not initialised".
  void Init(const std::string& appKey);
  bool initialised() const { return initialised_; }
  // Starts loading; ready after the latency unless the load is set to fail. Loading a
  // placement that is already loading or ready does nothing more.
  void Load(const std::string& placement);
  bool IsReady(const std::string& placement) const;
  // Shows a ready placement: full-screen ads open their panel, banners put up their strip
  // (replacing a banner already up). False when not ready, unknown or a full-screen ad is
  // already open.
  bool Show(const std::string& placement);
  // A banner placement shown as soon as it is loaded, loading it first when needed (the
  // SDKs' "load and display"); shown at once when ready.
  void Display(const std::string& placement);
  // Takes the banner down (full-screen ads close only through their close button).
  void Hide();
  // Forgets a placement: its load (pending or ready) is dropped, a pending display cancelled,
  // and its banner taken down if it is the one up.
  void Destroy(const std::string& placement);
  // The listeners of one placement, replacing any registered before.
  void Register(const std::string& placement, Callbacks placementCallbacks);

  // Test and configuration controls.
  void Configure(const AdNetworkSettings& settings);
  void SetReadyAfter(float seconds) { settings_.readyAfter = seconds; }
  void SetRewardAfter(float seconds) { settings_.rewardAfter = seconds; }
  void FailNextLoad(std::string error = "no fill");
  const AdNetworkSettings& settings() const { return settings_; }

  // Finishes loads that are due and notices panels removed from outside (a scene change);
  // the ad service calls it every frame.
  void Tick(double now);

  const std::vector<AdCall>& calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  // The open full-screen panel and its close button, or null; the banner strip, or null.
  SceneObject* panel() const { return panel_.get(); }
  Button* closeButton() const { return closeButton_.get(); }
  SceneObject* banner() const { return banner_.get(); }
  const std::string& bannerPlacement() const { return bannerPlacement_; }
  const std::string& openPlacement() const { return openPlacement_; }

  Callbacks callbacks;

 protected:
  AdNetwork(std::string name, std::map<std::string, AdFormat> placements);

 private:
  enum class LoadState { None, Loading, Ready };
  struct Slot {
    LoadState state = LoadState::None;
    double readyAt = 0.0;
    std::optional<std::string> failure;  // set when this load is to fail
  };
  void Record(std::string op, std::string placement, std::string detail = {}) const;
  template <class... A>
  void Fire(std::function<void(const std::string&, A...)> Callbacks::*which, const std::string& placement,
            const A&... args) const;
  void OpenPanel(const std::string& placement, AdFormat format);
  void ClosePanel();
  void Click(const std::string& placement);
  void PutUpBanner(const std::string& placement);
  static double Now();

  std::string name_;
  std::map<std::string, AdFormat> placements_;
  AdNetworkSettings settings_;
  std::vector<std::string> pendingFailures_;  // errors for the next loads, in order
  int pendingShowFailures_ = 0;
  std::map<std::string, Callbacks> registered_;
  std::string pendingDisplay_;  // banner placement to put up when its load completes
  bool initialised_ = false;
  std::map<std::string, Slot> slots_;
  mutable std::vector<AdCall> calls_;  // queries are recorded too
  Ref<SceneObject> panel_;
  Ref<Button> closeButton_;
  Ref<SceneObject> banner_;
  std::string bannerPlacement_;
  std::string openPlacement_;
  double openedAt_ = 0.0;
};

// The five roles. Placement names are the ones the facade passes.
// Primary interstitial network: "interstitial".
class InterstitialNetwork final : public AdNetwork {
 public:
  InterstitialNetwork();
};
// Video ad service: "video" (a rewarded video; the facade also uses it for interstitials).
class VideoAdService final : public AdNetwork {
 public:
  VideoAdService();
};
// Fallback network: "interstitial", "rewarded", "banner_top", "banner_bottom".
class FallbackNetwork final : public AdNetwork {
 public:
  FallbackNetwork();
};
// Mediation network: "interstitial", "rewarded", "banner_top".
class MediationNetwork final : public AdNetwork {
 public:
  MediationNetwork();
};
// Alternate-store network: "interstitial", "rewarded", "banner_top" (centred at the top).
class AlternateStoreNetwork final : public AdNetwork {
 public:
  AlternateStoreNetwork();
};

}  // namespace hl
