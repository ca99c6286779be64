#pragma once
// The engine's ad networks, one stand-in per role, ticked every frame. The identifiers the
// game passes to them and how they behave come from configuration (platform/ads/ad_config.h),
// never from code: the shipped file content/ads/networks.json, then an optional override
// file laid over it (homelife-run --ads).
#include "platform/ads/ad_config.h"
#include "platform/ads/ad_network.h"
#include "platform/core/engine.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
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
  // A fixed array: the frame walks it, so it is built without the heap.
  std::array<AdNetwork*, 5> networks();

  // Applies what the configuration names; the rest keeps its value.
  void Apply(const AdConfig& config);
  // Reads and applies a configuration file; false, with one error line per problem naming the
  // file, line and key, and nothing applied, when it is missing, unreadable or malformed.
  bool LoadConfig(const std::filesystem::path& file);
  // The shipped configuration, then the override, once per engine. False when either failed.
  bool EnsureConfigured();
  void setOverrideFile(std::optional<std::filesystem::path> file) { override_ = std::move(file); }
  static std::filesystem::path DefaultConfigFile();

  // An identifier the configuration set, or empty.
  std::optional<std::string> Identifier(const std::string& name) const;

  void OnFrameBegin() override;

 private:
  Engine& engine_;
  std::unique_ptr<InterstitialNetwork> interstitial_;
  std::unique_ptr<VideoAdService> video_;
  std::unique_ptr<FallbackNetwork> fallback_;
  std::unique_ptr<MediationNetwork> mediation_;
  std::unique_ptr<AlternateStoreNetwork> alternateStore_;
  std::map<std::string, std::string> ids_;
  std::optional<std::filesystem::path> override_;
  std::optional<bool> configured_;
};

}  // namespace hl
