/*
 * Owns one object per ad network and moves them forward on frame begin, handing each the engine's
 * unscaled time. Configuration comes in through LoadConfig, which parses a file and passes the
 * result to Apply; that stores identifiers in a map for Identifier and merges settings into the
 * network Find returns. EnsureConfigured loads two files in turn, so the later one wins key by
 * key.
 */
#include "platform/ads/ad_service.h"

#include "platform/core/log.h"
#include "platform/core/paths.h"

#include <fmt/format.h>

#include <stdexcept>

namespace hl {

HL_ENGINE_SYSTEM(AdService, 85);

AdService::AdService(Engine& engine)
    : engine_(engine),
      interstitial_(std::make_unique<InterstitialNetwork>()),
      video_(std::make_unique<VideoAdService>()),
      fallback_(std::make_unique<FallbackNetwork>()),
      mediation_(std::make_unique<MediationNetwork>()),
      alternateStore_(std::make_unique<AlternateStoreNetwork>()) {}

AdService::~AdService() = default;

AdService& AdService::Get() {
  auto* s = Engine::current().system<AdService>();
  if (!s) throw std::logic_error("the engine has no ad service");
  return *s;
}

std::array<AdNetwork*, 5> AdService::networks() {
  return {interstitial_.get(), video_.get(), fallback_.get(), mediation_.get(), alternateStore_.get()};
}

AdNetwork* AdService::Find(const std::string& name) {
  for (AdNetwork* n : networks())
    if (n->name() == name) return n;
  return nullptr;
}

void AdService::Apply(const AdConfig& config) {
  for (const auto& [name, value] : config.ids) ids_[name] = value;
  for (const auto& [role, o] : config.networks) {
    AdNetwork* net = Find(role);
    if (!net) continue;  // the reader accepts only known roles
    // Starts from the current settings because Configure takes the whole struct: a file that sets
    // only fill must not reset readyAfter.
    AdNetworkSettings s = net->settings();
    if (o.readyAfter) s.readyAfter = *o.readyAfter;
    if (o.rewardAfter) s.rewardAfter = *o.rewardAfter;
    if (o.failLoads) s.failLoads = *o.failLoads;
    if (o.failShows) s.failShows = *o.failShows;
    if (o.fill) s.fill = *o.fill;
    net->Configure(s);
  }
}

bool AdService::LoadConfig(const std::filesystem::path& file) {
  Problems problems;
  auto config = LoadAdConfig(file, problems);
  for (const Problem& p : problems) LogErrorf("Ads config {}", p.ToString());
  if (!config) return false;
  Apply(*config);
  return true;
}

std::filesystem::path AdService::DefaultConfigFile() { return ContentRoot() / "ads" / "networks.json"; }

bool AdService::EnsureConfigured() {
  // A stored false counts as done too, so a failed load is not retried, and an override file set
  // after the first call is not read.
  if (configured_) return *configured_;
  bool ok = LoadConfig(DefaultConfigFile());
  // LoadConfig stands left of && so that the override is applied even when the default file
  // failed.
  if (override_) ok = LoadConfig(*override_) && ok;
  configured_ = ok;
  return ok;
}

std::optional<std::string> AdService::Identifier(const std::string& name) const {
  auto it = ids_.find(name);
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

void AdService::OnFrameBegin() {
  double now = engine_.time().unscaledTime;
  for (AdNetwork* n : networks()) n->Tick(now);
}

}  // namespace hl
