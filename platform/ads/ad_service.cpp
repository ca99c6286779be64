#include "platform/ads/ad_service.h"

#include "platform/core/log.h"

#include <fmt/format.h>

#include <fstream>
#include <map>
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

std::vector<AdNetwork*> AdService::networks() {
  return {interstitial_.get(), video_.get(), fallback_.get(), mediation_.get(), alternateStore_.get()};
}

AdNetwork* AdService::Find(const std::string& name) {
  for (AdNetwork* n : networks())
    if (n->name() == name) return n;
  return nullptr;
}

bool AdService::Configure(const nlohmann::json& config, const std::string& source) {
  auto fail = [&](const std::string& where, const std::string& what) {
    LogErrorf("Ads config {}: {}: {}", source, where, what);
    return false;
  };
  if (!config.is_object()) return fail("(root)", "expected an object");
  for (auto it = config.begin(); it != config.end(); ++it)
    if (it.key() != "networks") return fail(it.key(), "unknown field");
  if (!config.contains("networks")) return true;
  const auto& nets = config["networks"];
  if (!nets.is_object()) return fail("networks", "expected an object");

  // Everything is checked before anything is applied.
  std::map<AdNetwork*, AdNetworkSettings> parsed;
  for (auto it = nets.begin(); it != nets.end(); ++it) {
    std::string where = "networks." + it.key();
    AdNetwork* net = Find(it.key());
    if (!net) return fail(where, "unknown network");
    if (!it->is_object()) return fail(where, "expected an object");
    AdNetworkSettings s = net->settings();
    for (auto f = it->begin(); f != it->end(); ++f) {
      std::string field = where + "." + f.key();
      if (f.key() == "appKey") {
        if (!f->is_string()) return fail(field, "expected a text");
        s.appKey = f->get<std::string>();
      } else if (f.key() == "readyAfter" || f.key() == "rewardAfter") {
        if (!f->is_number()) return fail(field, "expected a number of seconds");
        double v = f->get<double>();
        if (!(v >= 0.0) || v > 1e6) return fail(field, fmt::format("{} is out of range 0..1e6", v));
        (f.key() == "readyAfter" ? s.readyAfter : s.rewardAfter) = static_cast<float>(v);
      } else if (f.key() == "failLoads") {
        if (!f->is_number_integer()) return fail(field, "expected a whole number");
        long long v = f->get<long long>();
        if (v < 0 || v > 1000) return fail(field, fmt::format("{} is out of range 0..1000", v));
        s.failLoads = static_cast<int>(v);
      } else {
        return fail(field, "unknown field");
      }
    }
    parsed[net] = s;
  }
  for (auto& [net, s] : parsed) net->Configure(s);
  return true;
}

bool AdService::LoadConfig(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    LogErrorf("Ads config {}: cannot be read", file.string());
    return false;
  }
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    LogErrorf("Ads config {}: not valid JSON", file.string());
    return false;
  }
  return Configure(j, file.string());
}

void AdService::InitAll() {
  for (AdNetwork* n : networks()) n->Init(n->settings().appKey);
}

void AdService::OnFrameBegin() {
  double now = engine_.time().unscaledTime;
  for (AdNetwork* n : networks()) n->Tick(now);
}

}  // namespace hl
