#include "platform/ads/ad_config.h"

#include "platform/core/struct_codec.h"
#include "platform/scene/asset_reader.h"
#include "platform/scene/assets.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <type_traits>

namespace hl {
namespace {

constexpr std::array kRoles{"interstitial", "video", "fallback", "mediation", "alternate-store"};
constexpr const char* kNoReferences = "an ad configuration cannot refer to scene objects";

// A time (float) or a count (int) from 0 to `max`.
template <class T>
void ReadRanged(const Json& j, std::optional<T>& out, FieldContext& ctx, double max) {
  constexpr bool whole = std::is_integral_v<T>;
  if (whole ? !j.is_number_integer() : !j.is_number())
    return ctx.Error(
        std::string(whole ? "expected a whole number, got " : "expected a number of seconds, got ") +
        j.dump());
  const double v = j.get<double>();
  if (!(v >= 0) || v > max) return ctx.Error(fmt::format("{} is out of range 0..{}", j.dump(), max));
  out = static_cast<T>(v);
}

void ReadNetwork(const Json& j, AdNetworkOverride& out, FieldContext& ctx) {
  using M = detail::StructMember<AdNetworkOverride>;
  auto seconds = [](std::optional<float> AdNetworkOverride::*m) {
    return [m](const Json& v, AdNetworkOverride& s, FieldContext& c) { ReadRanged(v, s.*m, c, 1e6); };
  };
  auto count = [](std::optional<int> AdNetworkOverride::*m) {
    return [m](const Json& v, AdNetworkOverride& s, FieldContext& c) { ReadRanged(v, s.*m, c, 1000); };
  };
  static const std::vector<M> members{
      {"readyAfter", seconds(&AdNetworkOverride::readyAfter), nullptr, nullptr},
      {"rewardAfter", seconds(&AdNetworkOverride::rewardAfter), nullptr, nullptr},
      {"failLoads", count(&AdNetworkOverride::failLoads), nullptr, nullptr},
      {"failShows", count(&AdNetworkOverride::failShows), nullptr, nullptr},
      {"fill",
       [](const Json& v, AdNetworkOverride& s, FieldContext& c) {
         if (!v.is_boolean()) return c.Error("expected a boolean, got " + JsonTypeName(v));
         s.fill = v.get<bool>();
       },
       nullptr, nullptr},
  };
  detail::ReadStruct(j, out, ctx, members);
}

std::shared_ptr<const AdConfig> Read(AssetReader& r, const Json& root) {
  auto config = std::make_shared<AdConfig>();
  if (!root.is_object()) {
    r.Error("an ad configuration must be a JSON object with \"ids\" and \"networks\"");
    return nullptr;
  }
  const auto& known = AdIdentifierNames();
  for (auto it = root.begin(); it != root.end(); ++it) {
    FieldScope top(r, it.key());
    if (it.key() == "$schema") continue;
    const bool ids = it.key() == "ids";
    if (!ids && it.key() != "networks") {
      r.Error("unknown key \"" + it.key() + "\"; expected ids or networks");
      continue;
    }
    if (!it->is_object()) {
      r.Error("expected an object, got " + JsonTypeName(*it));
      continue;
    }
    for (auto e = it->begin(); e != it->end(); ++e) {
      FieldScope entry(r, e.key());
      if (ids) {
        if (!known.empty() && !known.contains(e.key())) {
          r.Error("unknown identifier \"" + e.key() + "\"");
          continue;
        }
        FieldCodec<std::string>::Read(*e, config->ids[e.key()], r);
      } else if (std::find(kRoles.begin(), kRoles.end(), e.key()) == kRoles.end()) {
        r.Error("unknown network \"" + e.key() +
                "\"; expected interstitial, video, fallback, mediation or alternate-store");
      } else {
        ReadNetwork(*e, config->networks[e.key()], r);
      }
    }
  }
  return r.count() ? nullptr : config;
}

}  // namespace

std::set<std::string, std::less<>>& AdIdentifierNames() {
  static std::set<std::string, std::less<>> names;
  return names;
}

std::shared_ptr<const AdConfig> ParseAdConfig(std::string_view text, std::vector<std::string>& errors) {
  return ParseAsset(text, errors, kNoReferences, Read);
}

std::shared_ptr<const AdConfig> LoadAdConfig(const std::filesystem::path& file,
                                             std::vector<std::string>& errors) {
  return LoadAsset(file, errors, kNoReferences, Read);
}

HL_ASSET_KIND(AdConfig, "AdConfig", "ads", {".json"}, LoadAdConfig);

}  // namespace hl
