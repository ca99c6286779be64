#pragma once
// The ad configuration a level designer edits (content/ads/<name>.json): the identifiers and
// keys the game passes to the networks, and how each stand-in network behaves. Every key is
// optional; applying a configuration changes only what it names, so an override file can be
// laid over the shipped one.
//
//   { "ids": { "Appkey": "k", "VideoAdId": "1234567" },
//     "networks": { "video": { "fill": false }, "mediation": { "readyAfter": 1.5 } } }
//
// Network fields: readyAfter and rewardAfter (seconds, 0..1e6), failLoads and failShows (how
// many coming loads / shows fail, 0..1000), fill (false: every load fails with "no fill").
#include "platform/scene/problems.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

struct AdNetworkOverride {
  std::optional<float> readyAfter, rewardAfter;
  std::optional<int> failLoads, failShows;
  std::optional<bool> fill;
};

struct AdConfig {
  static constexpr const char* kAssetKind = "AdConfig";
  std::map<std::string, std::string> ids;
  std::map<std::string, AdNetworkOverride> networks;  // by role name
};

// The identifier names a configuration may set; the game registers its own at start-up.
// While the set is empty any name is accepted.
std::set<std::string, std::less<>>& AdIdentifierNames();

// `name` labels the problems of text.
std::shared_ptr<const AdConfig> ParseAdConfig(std::string_view text, std::string name, Problems& problems);
std::shared_ptr<const AdConfig> LoadAdConfig(const std::filesystem::path& file, Problems& problems);

}  // namespace hl
