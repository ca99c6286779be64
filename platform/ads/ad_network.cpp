/*
 * Simulates ad networks with loads that take time or fail, and with ads built from ordinary UI
 * objects. Load fills a slot for the placement, Tick moves due slots to ready or back to empty,
 * and Show consumes a ready slot and puts up a panel or banner. The buttons on those objects lead
 * to Click and ClosePanel, which report through Fire. Each placement has its own slot, but one
 * full-screen panel, one banner and one pending display are tracked per network. Init needs a key
 * before loads can succeed.
 */
#include "platform/ads/ad_network.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <fmt/format.h>

namespace hl {

namespace {
// Above every game canvas: an ad covers the HUD and takes its pointers.
constexpr int kAdCanvasOrder = 30000;
constexpr float kBannerHeight = 50.0f;

SceneObject* MakeRect(const std::string& name, SceneObject* parent) {
  SceneObject* o = SceneObject::Create(name, parent ? &parent->transform() : nullptr);
  o->AddComponent<RectTransform>();
  return o;
}

Canvas* MakeAdCanvas(const std::string& name) {
  SceneObject* root = MakeRect(name, nullptr);
  // Survives scene loads: an ad opened as a scene is left must still be closable.
  root->DontDestroyOnLoad();
  Canvas* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = kAdCanvasOrder;
  canvas->referenceResolution = {1280.0f, 720.0f};
  return canvas;
}
}  // namespace

AdNetwork::AdNetwork(std::string name, std::map<std::string, AdFormat> placements)
    : name_(std::move(name)), placements_(std::move(placements)) {}

// The ad buttons hold a bare this, so their objects have to go with the network. The root canvas
// is destroyed, not just the panel or strip, because it survives scene loads and would stay behind
// empty.
AdNetwork::~AdNetwork() {
  if (Engine::exists()) {
    if (SceneObject* p = panel_.get()) hl::Destroy(&RootCanvasOf(*p)->gameObject());
    if (SceneObject* b = banner_.get()) hl::Destroy(&RootCanvasOf(*b)->gameObject());
  }
}

// Due times and watch times are both measured on this clock, so the time given to Tick has to come
// from the same one.
double AdNetwork::Now() { return Engine::exists() ? Engine::current().time().unscaledTime : 0.0; }

std::optional<AdFormat> AdNetwork::FormatOf(const std::string& placement) const {
  auto it = placements_.find(placement);
  if (it == placements_.end()) return std::nullopt;
  return it->second;
}

// The log grows until ClearCalls empties it. IsReady writes here too, so polling it every frame
// adds an entry each time.
void AdNetwork::Record(std::string op, std::string placement, std::string detail) const {
  calls_.push_back({std::move(op), std::move(placement), std::move(detail)});
}

void AdNetwork::Init(const std::string& appKey) {
  Record("Init", "", appKey);
  if (appKey.empty()) {
    LogWarningf("Ads: network '{}' was given no app key; it stays uninitialised", name_);
    return;
  }
  initialised_ = true;
}

// Replaces what was queued before, including errors from FailNextLoad. With failLoads at 2 the
// next two loads get "no fill"; negative counts become 0. Loads already started keep their due
// time and outcome, since Load has fixed both.
void AdNetwork::Configure(const AdNetworkSettings& settings) {
  settings_ = settings;
  pendingFailures_.assign(static_cast<size_t>(std::max(settings.failLoads, 0)), "no fill");
  pendingShowFailures_ = std::max(settings.failShows, 0);
}

// The member pointer selects the same callback in both sets. The placement's set is looked up
// after the first call, so a Register made by that listener already takes effect here.
template <class... A>
void AdNetwork::Fire(std::function<void(const std::string&, A...)> Callbacks::*which,
                     const std::string& placement, const A&... args) const {
  // Copies: a listener may register again or reconfigure the network.
  if (auto f = callbacks.*which) f(placement, args...);
  auto it = registered_.find(placement);
  if (it != registered_.end())
    if (auto f = it->second.*which) f(placement, args...);
}

void AdNetwork::Register(const std::string& placement, Callbacks placementCallbacks) {
  registered_[placement] = std::move(placementCallbacks);
}

// Joins the queue behind errors already waiting. A started load takes the front one, whichever
// placement it is for.
void AdNetwork::FailNextLoad(std::string error) { pendingFailures_.push_back(std::move(error)); }

// Unknown placements and an uninitialised network report failure inside this call. For an accepted
// load the outcome is decided here but reported later by Tick.
void AdNetwork::Load(const std::string& placement) {
  if (!FormatOf(placement)) {
    Record("Load", placement, "unknown placement");
    LogErrorf("Ads: network '{}' has no placement '{}'", name_, placement);
    Fire<const std::string&>(&Callbacks::failedToLoad, placement, std::string("unknown placement"));
    return;
  }
  if (!initialised_) {
    Record("Load", placement, "failed: not initialised");
    Fire<const std::string&>(&Callbacks::failedToLoad, placement, std::string("not initialised"));
    return;
  }
  Slot& slot = slots_[placement];
  // A repeated request neither restarts the wait nor uses up a queued error.
  if (slot.state != LoadState::None) {
    Record("Load", placement, slot.state == LoadState::Ready ? "already ready" : "already loading");
    return;
  }
  Record("Load", placement);
  slot.state = LoadState::Loading;
  // With readyAfter at 1.5, a load started at 10 s is due at 11.5 s. A negative latency counts as
  // 0.
  slot.readyAt = Now() + std::max(settings_.readyAfter, 0.0f);
  slot.failure.reset();
  // With fill off the queue is left alone, so its errors still wait for loads made once fill is
  // back on.
  if (!settings_.fill) {
    slot.failure = "no fill";
  } else if (!pendingFailures_.empty()) {
    slot.failure = pendingFailures_.front();
    pendingFailures_.erase(pendingFailures_.begin());
  }
  // A load due at once still reports from the frame loop, as the SDKs report asynchronously.
}

bool AdNetwork::IsReady(const std::string& placement) const {
  auto it = slots_.find(placement);
  bool ready = it != slots_.end() && it->second.state == LoadState::Ready;
  Record("IsReady", placement, ready ? "ready" : "not ready");
  return ready;
}

void AdNetwork::Tick(double now) {
  // Over the fixed placement table: a callback may load or destroy slots.
  for (const auto& [placement, format] : placements_) {
    auto it = slots_.find(placement);
    if (it == slots_.end()) continue;
    Slot& slot = it->second;
    // The small allowance keeps rounding from holding a due load back for another frame.
    if (slot.state != LoadState::Loading || now + 1e-9 < slot.readyAt) continue;
    if (slot.failure) {
      // The error is copied and the slot emptied before the callback, so a listener can retry at
      // once; otherwise its Load would be answered with "already loading".
      std::string error = *slot.failure;
      slot = Slot{};
      if (pendingDisplay_ == placement) pendingDisplay_.clear();
      Fire<const std::string&>(&Callbacks::failedToLoad, placement, error);
    } else {
      slot.state = LoadState::Ready;
      // The slot reference must not be used after this call, as the listener may erase the slot
      // through Destroy. That also clears pendingDisplay_, which is why it is tested afterwards.
      Fire(&Callbacks::loaded, placement);
      if (pendingDisplay_ == placement) {
        pendingDisplay_.clear();
        Show(placement);
      }
    }
  }
  // A panel destroyed from outside (its scene object taken down) still counts as closed.
  if (!openPlacement_.empty() && !panel_) {
    Record("Close", openPlacement_, "panel removed");
    std::string placement = std::exchange(openPlacement_, {});
    Fire(&Callbacks::closed, placement);
  }
}

bool AdNetwork::Show(const std::string& placement) {
  std::optional<AdFormat> format = FormatOf(placement);
  if (!format) {
    Record("Show", placement, "unknown placement");
    LogErrorf("Ads: network '{}' has no placement '{}'", name_, placement);
    return false;
  }
  auto it = slots_.find(placement);
  if (it == slots_.end() || it->second.state != LoadState::Ready) {
    Record("Show", placement, "not ready");
    return false;
  }
  // Banners may go up beside an open full-screen ad. The refusal comes before the slot is cleared,
  // so the load stays ready for a later try.
  if (*format != AdFormat::Banner && !openPlacement_.empty()) {
    Record("Show", placement, "another ad is open");
    return false;
  }
  // Cleared before the outcome is known: a show set to fail uses up the load as well, and the
  // caller learns of it only from the false result.
  it->second = Slot{};
  if (pendingShowFailures_ > 0) {
    --pendingShowFailures_;
    Record("Show", placement, "failed to show");
    return false;
  }
  Record("Show", placement, "shown");
  if (*format == AdFormat::Banner) {
    PutUpBanner(placement);
  } else {
    OpenPanel(placement, *format);
  }
  // Fires once the ad is up, so a listener can already read panel() or banner().
  Fire(&Callbacks::shown, placement);
  return true;
}

void AdNetwork::Display(const std::string& placement) {
  if (FormatOf(placement) != AdFormat::Banner) {
    Record("Display", placement, "not a banner");
    LogErrorf("Ads: network '{}' has no banner placement '{}'", name_, placement);
    return;
  }
  auto it = slots_.find(placement);
  if (it != slots_.end() && it->second.state == LoadState::Ready) {
    Record("Display", placement, "ready");
    Show(placement);
    return;
  }
  Record("Display", placement, "when loaded");
  // Holds one name, so a request for another banner replaces this one.
  pendingDisplay_ = placement;
  // A load already under way is simply joined: Tick finds the pending name when it completes.
  if (it == slots_.end() || it->second.state == LoadState::None) Load(placement);
}

void AdNetwork::Hide() {
  Record("Hide", "", banner_ ? "hidden" : "no banner");
  if (SceneObject* b = banner_.get()) hl::Destroy(&RootCanvasOf(*b)->gameObject());
  banner_.reset();
  bannerPlacement_.clear();
}

void AdNetwork::Destroy(const std::string& placement) {
  Record("Destroy", placement);
  slots_.erase(placement);
  if (pendingDisplay_ == placement) pendingDisplay_.clear();
  // A banner of another placement stays up, and an open full-screen ad is not closed here either.
  if (bannerPlacement_ == placement) {
    if (SceneObject* b = banner_.get()) hl::Destroy(&RootCanvasOf(*b)->gameObject());
    banner_.reset();
    bannerPlacement_.clear();
  }
}

void AdNetwork::OpenPanel(const std::string& placement, AdFormat format) {
  Canvas* canvas = MakeAdCanvas(fmt::format("Ad {} {}", name_, placement));
  SceneObject* panel = MakeRect("Panel", &canvas->gameObject());
  panel->GetComponent<RectTransform>()->Stretch();
  Image* backdrop = panel->AddComponent<Image>();  // takes every pointer under the ad
  backdrop->setColor({0.05f, 0.05f, 0.08f, 0.96f});
  // The placement is captured by value because the button outlives this call.
  panel->AddComponent<Button>()->onClick.AddListener([this, placement] { Click(placement); });

  SceneObject* label = MakeRect("Label", panel);
  label->GetComponent<RectTransform>()->Stretch();
  Text* text = label->AddComponent<Text>();
  const char* kind = format == AdFormat::Rewarded ? "Rewarded" : "Interstitial";
  text->setText(fmt::format("{} ad ({})", kind, name_));
  text->setFontSize(40);
  text->setAlignment(TextAnchor::MiddleCenter);
  text->setColor({1.0f, 1.0f, 1.0f, 1.0f});
  // Leaves presses on the text to the backdrop's button behind it.
  text->setRaycastTarget(false);

  SceneObject* close = MakeRect("Close", panel);
  auto* rt = close->GetComponent<RectTransform>();
  // Anchor and pivot share the top right corner, so the negative offset moves the 80 by 80 square
  // inwards, 20 units from both edges.
  rt->anchorMin = rt->anchorMax = rt->pivot = {1.0f, 1.0f};
  rt->anchoredPosition = {-20.0f, -20.0f};
  rt->sizeDelta = {80.0f, 80.0f};
  close->AddComponent<Image>()->setColor({0.8f, 0.8f, 0.8f, 1.0f});
  Button* button = close->AddComponent<Button>();
  SceneObject* cross = MakeRect("X", close);
  cross->GetComponent<RectTransform>()->Stretch();
  Text* x = cross->AddComponent<Text>();
  x->setText("X");
  x->setFontSize(40);
  x->setAlignment(TextAnchor::MiddleCenter);
  x->setRaycastTarget(false);
  button->onClick.AddListener([this] { ClosePanel(); });

  panel_ = panel;
  closeButton_ = button;
  openPlacement_ = placement;
  openedAt_ = Now();
}

// Taking the placement out first makes a second press do nothing and lets a listener show the next
// ad from its callback.
void AdNetwork::ClosePanel() {
  if (openPlacement_.empty()) return;
  std::string placement = std::exchange(openPlacement_, {});
  double watched = Now() - openedAt_;
  // With rewardAfter at 5, an ad opened at 10 s and closed at 14.9 s earns nothing, while closing
  // at 15 s does.
  bool reward = FormatOf(placement) == AdFormat::Rewarded && watched + 1e-9 >= settings_.rewardAfter;
  Record("Close", placement, reward ? "rewarded" : "closed");
  if (SceneObject* p = panel_.get()) hl::Destroy(&RootCanvasOf(*p)->gameObject());
  panel_.reset();
  closeButton_.reset();
  if (reward) Fire(&Callbacks::rewarded, placement);
  Fire(&Callbacks::closed, placement);
}

void AdNetwork::PutUpBanner(const std::string& placement) {
  // The banner being replaced goes without a closed callback.
  if (SceneObject* b = banner_.get()) hl::Destroy(&RootCanvasOf(*b)->gameObject());
  const bool bottom = placement.ends_with("_bottom");
  Canvas* canvas = MakeAdCanvas(fmt::format("Ad {} {}", name_, placement));
  SceneObject* strip = MakeRect("Banner", &canvas->gameObject());
  auto* rt = strip->GetComponent<RectTransform>();
  // One value serves anchors and pivot: 0 rests the strip on the bottom edge, 1 hangs it from the
  // top. Anchors from 0 to 1 with no extra width make it span the canvas.
  float edge = bottom ? 0.0f : 1.0f;
  rt->anchorMin = {0.0f, edge};
  rt->anchorMax = {1.0f, edge};
  rt->pivot = {0.5f, edge};
  rt->anchoredPosition = {0.0f, 0.0f};
  rt->sizeDelta = {0.0f, kBannerHeight};
  strip->AddComponent<Image>()->setColor({0.95f, 0.85f, 0.2f, 1.0f});
  strip->AddComponent<Button>()->onClick.AddListener([this, placement] { Click(placement); });
  SceneObject* label = MakeRect("Label", strip);
  label->GetComponent<RectTransform>()->Stretch();
  Text* text = label->AddComponent<Text>();
  text->setText(fmt::format("Banner ad ({})", name_));
  text->setFontSize(24);
  text->setAlignment(TextAnchor::MiddleCenter);
  text->setRaycastTarget(false);
  banner_ = strip;
  bannerPlacement_ = placement;
}

// Only reports the press; the ad stays up.
void AdNetwork::Click(const std::string& placement) {
  Record("Click", placement);
  Fire(&Callbacks::clicked, placement);
}

// Placement names belong to their network: "interstitial" in two roles means two separate slots.
InterstitialNetwork::InterstitialNetwork()
    : AdNetwork("interstitial", {{"interstitial", AdFormat::Interstitial}}) {}
VideoAdService::VideoAdService() : AdNetwork("video", {{"video", AdFormat::Rewarded}}) {}
FallbackNetwork::FallbackNetwork()
    : AdNetwork("fallback", {{"interstitial", AdFormat::Interstitial},
                             {"rewarded", AdFormat::Rewarded},
                             {"banner_top", AdFormat::Banner},
                             {"banner_bottom", AdFormat::Banner}}) {}
MediationNetwork::MediationNetwork()
    : AdNetwork("mediation", {{"interstitial", AdFormat::Interstitial},
                              {"rewarded", AdFormat::Rewarded},
                              {"banner_top", AdFormat::Banner}}) {}
AlternateStoreNetwork::AlternateStoreNetwork()
    : AdNetwork("alternate-store", {{"interstitial", AdFormat::Interstitial},
                                    {"rewarded", AdFormat::Rewarded},
                                    {"banner_top", AdFormat::Banner}}) {}

}  // namespace hl
