#pragma once
// The advertising identifiers and addresses. None is built into the code: Load() takes them
// from the ad configuration (content/ads/networks.json and its override), and a name the
// configuration leaves out is empty.
#include <string>

namespace hl {

class AddIds {
 public:
  AddIds() = delete;
  static inline std::string AdmobBannerId;        // primary network
  static inline std::string AdmobInterstitialId;  // primary network, 38 characters
  static inline std::string VideoAdId;            // video service game id, 7 characters
  static inline std::string FBBanner;             // fallback network placements
  static inline std::string FBInit;
  static inline std::string FBNative;
  static inline std::string FBRewarded;
  static inline std::string Appkey;        // mediation network
  static inline std::string AmazonAppKey;  // alternate-store network
  static inline std::string MoreGamesURL;
  // Store page address prefixes; the application identifier is appended.
  static inline std::string StoreURL;
  static inline std::string AmazonStoreURL;
  // Not read by running code.
  static inline std::string propertyID;
  static inline std::string AppID;
  static inline std::string InterstitialZoneID;
  static inline std::string AmazonPropertyID;

  // Configures the ad service once per engine and copies its identifiers.
  static void Load();
};

}  // namespace hl
