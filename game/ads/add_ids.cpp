/*
 * Fills the static AddIds strings from the ad service's configuration. One table pairs each
 * configuration name with its string and serves twice: at program start its names are registered
 * as known, and Load later walks it to copy the values.
 */
#include "game/ads/add_ids.h"

#include "platform/ads/ad_service.h"

#include <array>
#include <utility>

namespace hl {
namespace {

using Entry = std::pair<const char*, std::string*>;
// A new identifier needs a row here and a larger array size; without the row its name is not
// registered and its string stays empty.
const std::array<Entry, 16> kIds{{{"AdmobBannerId", &AddIds::AdmobBannerId},
                                  {"AdmobInterstitialId", &AddIds::AdmobInterstitialId},
                                  {"VideoAdId", &AddIds::VideoAdId},
                                  {"FBBanner", &AddIds::FBBanner},
                                  {"FBInit", &AddIds::FBInit},
                                  {"FBNative", &AddIds::FBNative},
                                  {"FBRewarded", &AddIds::FBRewarded},
                                  {"Appkey", &AddIds::Appkey},
                                  {"AmazonAppKey", &AddIds::AmazonAppKey},
                                  {"MoreGamesURL", &AddIds::MoreGamesURL},
                                  {"StoreURL", &AddIds::StoreURL},
                                  {"AmazonStoreURL", &AddIds::AmazonStoreURL},
                                  {"propertyID", &AddIds::propertyID},
                                  {"AppID", &AddIds::AppID},
                                  {"InterstitialZoneID", &AddIds::InterstitialZoneID},
                                  {"AmazonPropertyID", &AddIds::AmazonPropertyID}}};

// The configuration reader refuses names the game does not know.
[[maybe_unused]] const bool kNamesRegistered = [] {
  // Runs during static initialization, so the names are registered before Load has the
  // configuration read.
  for (const Entry& e : kIds) AdIdentifierNames().insert(e.first);
  return true;
}();

}  // namespace

void AddIds::Load() {
  AdService& ads = AdService::Get();
  ads.EnsureConfigured();
  // A missing name assigns an empty string, which also clears a value left by an earlier Load.
  for (const Entry& e : kIds) *e.second = ads.Identifier(e.first).value_or("");
}

}  // namespace hl
