#pragma once
// What the game asks of the device: platform kind, frame rate, network, quitting, opening
// web and mail addresses, screen sleep and pause notifications.
#include <sys/types.h>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hl {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

const char* ToString(NetworkReachability r);
// Accepts the enumerator names and the short forms "none"/"down", "carrier" and "lan"/"up",
// any case (for the --network flag). Empty when the text names none of them.
std::optional<NetworkReachability> ParseNetworkReachability(std::string_view text);

inline constexpr size_t kMaxUrlLength = 2048;

// Why an address may not be opened; empty when it may. Only http, https (with a plain host
// name or IP literal, no user part) and mailto are allowed; the scheme is case-insensitive;
// every character must be printable ASCII valid in an address, '%' must start a two-digit
// hex escape, and the whole is at most kMaxUrlLength bytes.
std::optional<std::string> UrlRefusal(std::string_view url);

class Application {
 public:
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;

  enum class OpenMode { Record, Launch };

  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // True on phone builds; desktop builds report false unless set (to try the touch layout).
  bool isMobilePlatform() const { return mobile_; }
  void setMobilePlatform(bool mobile) { mobile_ = mobile; }

  // -1 is the platform default. 0 and other negatives are refused with a warning and give -1,
  // since a frame limiter cannot wait for "0 frames per second".
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps);

  // The override when one is set, otherwise the device's state (re-probed at most once a
  // second, as callers ask every frame).
  NetworkReachability internetReachability() const;
  void overrideReachability(std::optional<NetworkReachability> r) { override_ = r; }
  // Any interface that is up, running, not loopback and has a routable (not link-local)
  // address. Modem interfaces (wwan*, rmnet*, ccmni*) count as carrier data when nothing
  // else is connected.
  static NetworkReachability ProbeReachability();

  // Asks the game loop to end after the current frame.
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Opens an address with the desktop's handler (xdg-open, spawned directly with the address
  // as one argument: no shell sees it). In Record mode, the default, nothing is launched.
  // Every address opened is kept in openedUrls(). Refused addresses and failed launches log a
  // warning and return false.
  bool OpenURL(std::string_view url);
  void setOpenMode(OpenMode mode) { openMode_ = mode; }
  OpenMode openMode() const { return openMode_; }
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

  // Reverse-domain application identifier, e.g. "com.homelife.game". Store links are built
  // from it, so it is limited to letters, digits, '.', '_' and '-'; anything else is refused
  // with a warning and the old value kept.
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string id);

  // Seconds of inactivity before the screen sleeps, or kNeverSleep / kSystemSetting (the
  // default). 0 and other negatives are refused with a warning.
  int sleepTimeout() const { return sleepTimeout_; }
  void setSleepTimeout(int seconds);

  // The frontend (or a test) reports that the game went to the background or came back.
  // The listener only hears changes: a repeated report of the same state is dropped.
  void NotifyPause(bool paused);
  void setPauseListener(std::function<void(bool)> listener) { pauseListener_ = std::move(listener); }
  bool paused() const { return paused_; }

 private:
  bool Launch(const std::string& url);
  void ReapChildren();

  bool mobile_;
  int targetFrameRate_ = -1;
  std::optional<NetworkReachability> override_;
  mutable std::optional<NetworkReachability> probed_;
  mutable std::chrono::steady_clock::time_point probedAt_;
  bool quitRequested_ = false;
  OpenMode openMode_ = OpenMode::Record;
  std::vector<std::string> openedUrls_;
  struct Child {
    pid_t pid;
    std::string url;
  };
  std::vector<Child> children_;  // launched handlers not yet reaped
  std::string identifier_ = "com.homelife.game";
  int sleepTimeout_ = kSystemSetting;
  bool paused_ = false;
  std::function<void(bool)> pauseListener_;
};

}  // namespace hl
