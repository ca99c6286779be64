#pragma once
// The engine's ad networks, one stand-in per role, ticked every frame. Their app keys and
// behaviour come from configuration, never from code:
//
//   { "networks": { "mediation": { "appKey": "k", "readyAfter": 1.5, "rewardAfter": 5,
//                                  "failLoads": 1 }, ... } }
//
// Every field is optional; a network the configuration does not name keeps its settings.
#include "platform/ads/ad_network.h"
#include "platform/core/engine.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hl {

class AdService final : public EngineSystem {
 public:
  explicit AdService(Engine& engine);
  ~AdService() override;
  // The current engine's ad service; throws std::logic_error when no engine exists.
  static AdService& Get();

  InterstitialNetwork& interstitial() { return *interstitial_; }
  VideoAdService& video() { return *video_; }
  FallbackNetwork& fallback() { return *fallback_; }
  MediationNetwork& mediation() { return *mediation_; }
  AlternateStoreNetwork& alternateStore() { return *alternateStore_; }
  // By role name ("interstitial", "video", "fallback", "mediation", "alternate-store").
  AdNetwork* Find(const std::string& name);
  std::vector<AdNetwork*> networks();

  // Applies a configuration. `source` names where it came from in error lines. Returns false
  // (and changes nothing) when it is malformed: unknown network or field, wrong type, or a
  // negative time or count.
  bool Configure(const nlohmann::json& config, const std::string& source);
  // Reads and applies a configuration file; false with an error line naming the file when it
  // is missing, unreadable or malformed.
  bool LoadConfig(const std::filesystem::path& file);
  // Initialises every network with its configured app key.
  void InitAll();

  void OnFrameBegin() override;

 private:
  Engine& engine_;
  std::unique_ptr<InterstitialNetwork> interstitial_;
  std::unique_ptr<VideoAdService> video_;
  std::unique_ptr<FallbackNetwork> fallback_;
  std::unique_ptr<MediationNetwork> mediation_;
  std::unique_ptr<AlternateStoreNetwork> alternateStore_;
};

}  // namespace hl
