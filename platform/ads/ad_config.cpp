/*
 * Turns ad configuration JSON into an AdConfig. Text and files go through the same Read, which
 * walks the sections and their entries, sending identifiers to the string codec and networks to
 * ReadNetwork. A bad entry is reported and the walk goes on, so one pass can report several
 * problems, but a single one is enough for no configuration to be returned.
 */
#include "platform/ads/ad_config.h"

#include "platform/core/struct_codec.h"
#include "platform/scene/assets.h"
#include "platform/scene/data_reader.h"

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
  // The field's type decides what is accepted: 2.0 is refused for a count because JSON reads it as
  // a float, while 2 is fine for a time.
  constexpr bool whole = std::is_integral_v<T>;
  if (whole ? !j.is_number_integer() : !j.is_number())
    return ctx.Error(ExpectedMessage(whole ? "a whole number" : "a number of seconds", j));
  const double v = j.get<double>();
  // Written as !(v >= 0) so that NaN is refused too; v < 0 would let it through.
  if (!(v >= 0) || v > max) return ctx.Error(OutOfRangeMessage(j, ValueRange::Between(0, max)));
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
  // Built once and shared by later calls. The readers capture only a member pointer and receive
  // their target as an argument, so nothing of one call stays in them.
  static const std::vector<M> members{
      {"readyAfter", seconds(&AdNetworkOverride::readyAfter), nullptr, nullptr},
      {"rewardAfter", seconds(&AdNetworkOverride::rewardAfter), nullptr, nullptr},
      {"failLoads", count(&AdNetworkOverride::failLoads), nullptr, nullptr},
      {"failShows", count(&AdNetworkOverride::failShows), nullptr, nullptr},
      {"fill",
       [](const Json& v, AdNetworkOverride& s, FieldContext& c) {
         if (!v.is_boolean()) return c.Error(ExpectedMessage("a boolean", v));
         s.fill = v.get<bool>();
       },
       nullptr, nullptr},
  };
  detail::ReadStruct(j, out, ctx, members);
}

std::shared_ptr<const AdConfig> Read(DataReader& r, const Json& root) {
  auto config = std::make_shared<AdConfig>();
  if (!r.Object(root, "an ad configuration", {"$schema", "ids", "networks"})) return nullptr;
  const auto& known = AdIdentifierNames();
  for (auto it = root.begin(); it != root.end(); ++it) {
    FieldScope top(r, it.key());
    const bool ids = it.key() == "ids";
    // Passes over $schema, which is permitted but adds nothing to the configuration.
    if (!ids && it.key() != "networks") continue;
    if (!it->is_object()) {
      r.Error(ExpectedMessage("an object", *it));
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
        r.Error(UnknownChoiceMessage("network", e.key(), {kRoles.begin(), kRoles.end()}));
      } else {
        ReadNetwork(*e, config->networks[e.key()], r);
      }
    }
  }
  // Entries are created by operator[] before their value is read, so a failed read can leave an
  // empty one behind; dropping the whole configuration keeps it from being applied.
  return r.count() ? nullptr : config;
}

}  // namespace

// The local static is built on first use, so names can be registered during start-up whatever the
// order in which other statics are initialised.
std::set<std::string, std::less<>>& AdIdentifierNames() {
  static std::set<std::string, std::less<>> names;
  return names;
}

std::shared_ptr<const AdConfig> ParseAdConfig(std::string_view text, std::string name, Problems& problems) {
  return ParseData(text, std::move(name), problems, kNoReferences, Read);
}

std::shared_ptr<const AdConfig> LoadAdConfig(const std::filesystem::path& file, Problems& problems) {
  return LoadData(file, problems, kNoReferences, Read);
}

HL_ASSET_KIND(AdConfig, "AdConfig", "ads", {".json"}, LoadAdConfig);

}  // namespace hl
