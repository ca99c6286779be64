/*
 * Drives the simulated ad networks of the ad service through real engine frames: a placement is
 * loaded, turns ready as frames pass, goes on screen as UI objects and comes down by a click, by
 * destruction or by a call. The fixture turns network callbacks into lines of text in one shared
 * list, so a test compares order and content together. Frames must run between a load and its
 * show, because loads finish on engine time and not inside the call. The last test feeds JSON
 * files to the service and compares settings, ids and logged errors.
 */
#include "platform/ads/ad_service.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace hl::test {
namespace {

using ::testing::ElementsAre;

class AdTest : public EngineTest {
 protected:
  AdService& ads() { return AdService::Get(); }

  // Records the callbacks of one network as "loaded video", "failed video: no fill", ...
  void Watch(AdNetwork& net) {
    // Each lambda appends to the same vector, so the list keeps the order in which callbacks ran,
    // across their kinds. The clicked callback is not set here, so clicks leave no line in events.
    net.callbacks.loaded = [this](const std::string& p) { events.push_back("loaded " + p); };
    net.callbacks.failedToLoad = [this](const std::string& p, const std::string& e) {
      events.push_back("failed " + p + ": " + e);
    };
    net.callbacks.shown = [this](const std::string& p) { events.push_back("shown " + p); };
    net.callbacks.closed = [this](const std::string& p) { events.push_back("closed " + p); };
    net.callbacks.rewarded = [this](const std::string& p) { events.push_back("rewarded " + p); };
  }

  // A mouse press in one frame and the release in the next, at the centre of an object.
  void ClickOn(const SceneObject& o) {
    // The rectangle is read before any frame runs, because the click may take the object down; o
    // is not touched again after this line.
    glm::vec2 at = ScreenRectOf(o).center();
    Input& input = *engine().system<Input>();
    input.MoveMouse(at);
    input.PressMouse(0);
    Frames(1);
    input.ReleaseMouse(0);
    Frames(1);
  }

  // The primary network's interstitial on screen, its callbacks watched.
  InterstitialNetwork& ShowInterstitial() {
    InterstitialNetwork& net = ads().interstitial();
    // Watching starts before Init and Load, so the callers' expected lists begin with "loaded
    // interstitial" and "shown interstitial".
    Watch(net);
    net.Init("unit-1");
    net.Load("interstitial");
    Frames(1);
    // EXPECT and not ASSERT: the fatal macros need a function returning void, and this one returns
    // the network.
    EXPECT_TRUE(net.Show("interstitial"));
    return net;
  }

  // Finds a part of a line, so a test can check a message without spelling out the directory or
  // the rest of the text.
  bool LogHas(const std::string& part) const {
    for (const std::string& line : log_.texts())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  // Not cleared between the steps of a test: an expected list covers everything since Watch.
  std::vector<std::string> events;
};

TEST_F(AdTest, LoadBecomesReadyAfterTheLatencyEvenWhilePaused) {
  MediationNetwork& net = ads().mediation();
  Watch(net);
  net.Init("key");
  net.SetReadyAfter(1.0f);
  engine().setTimeScale(0.0f);  // ads load on unscaled time
  net.Load("interstitial");
  // The second argument is the frame length in seconds. One frame gives 0.5 of the 1.0 s latency;
  // the second reaches exactly 1.0, which already counts as ready.
  Frames(1, 0.5f);
  EXPECT_FALSE(net.IsReady("interstitial"));
  EXPECT_TRUE(events.empty());
  Frames(1, 0.5f);
  EXPECT_TRUE(net.IsReady("interstitial"));
  // Readiness is kept per placement: loading one says nothing about another of the same network.
  EXPECT_FALSE(net.IsReady("rewarded"));
  net.Load("interstitial");  // already ready: no second load, no second callback
  Frames(2, 0.5f);
  EXPECT_THAT(events, ElementsAre("loaded interstitial"));
}

TEST_F(AdTest, FailuresAreReportedAndTheNextLoadSucceeds) {
  FallbackNetwork& net = ads().fallback();
  Watch(net);
  net.Load("rewarded");  // not initialised yet
  net.Init("key");
  // An unknown placement is reported twice over, as a log line and through the failure callback.
  net.Load("nowhere");
  EXPECT_TRUE(log_.Contains("Ads: network 'fallback' has no placement 'nowhere'"));
  // The forced failure is used up by one load, so the same placement loads normally the next time.
  net.FailNextLoad("timeout");
  net.Load("rewarded");
  Frames(1);
  EXPECT_FALSE(net.IsReady("rewarded"));
  // Showing without a ready load returns false and adds no event, as the list at the end confirms.
  EXPECT_FALSE(net.Show("rewarded"));
  net.Load("rewarded");
  Frames(1);
  EXPECT_TRUE(net.IsReady("rewarded"));
  EXPECT_THAT(events, ElementsAre("failed rewarded: not initialised", "failed nowhere: unknown placement",
                                  "failed rewarded: timeout", "loaded rewarded"));
}

TEST_F(AdTest, EveryCallIsRecorded) {
  InterstitialNetwork& net = ads().interstitial();
  net.Init("unit-1");
  net.IsReady("interstitial");
  net.Load("interstitial");
  // No frame has run since the first load, so this one finds it pending and is recorded as
  // "already loading".
  net.Load("interstitial");
  Frames(1);
  net.IsReady("interstitial");
  net.Show("interstitial");
  net.Show("interstitial");
  // Hide deals with banners: with an interstitial on screen it finds none and records "no banner".
  net.Hide();
  EXPECT_THAT(
      net.calls(),
      ElementsAre(AdCall{"Init", "", "unit-1"}, AdCall{"IsReady", "interstitial", "not ready"},
                  AdCall{"Load", "interstitial", ""}, AdCall{"Load", "interstitial", "already loading"},
                  AdCall{"IsReady", "interstitial", "ready"}, AdCall{"Show", "interstitial", "shown"},
                  AdCall{"Show", "interstitial", "not ready"},  // a show consumes the load
                  AdCall{"Hide", "", "no banner"}));
}

TEST_F(AdTest, ThePanelClosesThroughAClickOnItsCloseButtonOnly) {
  InterstitialNetwork& net = ShowInterstitial();
  ASSERT_NE(net.panel(), nullptr);
  ASSERT_NE(net.closeButton(), nullptr);
  ClickOn(*net.panel());  // the backdrop is not the close control
  EXPECT_NE(net.panel(), nullptr);
  ClickOn(net.closeButton()->gameObject());
  EXPECT_EQ(net.panel(), nullptr);
  EXPECT_EQ(net.closeButton(), nullptr);
  EXPECT_THAT(events, ElementsAre("loaded interstitial", "shown interstitial", "closed interstitial"));
  // The accessors are null as soon as the ad closes, but the canvas list is checked after one more
  // frame, which gives the UI objects time to go.
  Frames(1);
  EXPECT_TRUE(UISystem::Get().RootCanvases().empty());
}

TEST_F(AdTest, RewardedCallbacksComeShownRewardedClosedAndOnlyWhenWatchedLongEnough) {
  VideoAdService& net = ads().video();
  Watch(net);
  net.Init("1234567");
  net.SetRewardAfter(3.0f);
  net.Load("video");
  Frames(1);
  ASSERT_TRUE(net.Show("video"));
  // Press acts on the button directly, without mouse input or a frame, so the watched time is
  // still 0 of the 3 s needed.
  net.closeButton()->Press();  // closed at once: skipped, no reward
  net.Load("video");
  Frames(1);
  ASSERT_TRUE(net.Show("video"));
  // Three frames of 1 s reach the threshold of 3 s exactly, which is enough for the reward. The
  // list below requires the reward after shown and before closed.
  Frames(3, 1.0f);
  net.closeButton()->Press();
  EXPECT_THAT(events, ElementsAre("loaded video", "shown video", "closed video", "loaded video",
                                  "shown video", "rewarded video", "closed video"));
}

TEST_F(AdTest, OneFullScreenAdAtATimeAndAPanelRemovedFromOutsideCountsAsClosed) {
  MediationNetwork& net = ads().mediation();
  Watch(net);
  net.Init("key");
  net.Load("interstitial");
  net.Load("rewarded");
  Frames(1);
  ASSERT_TRUE(net.Show("interstitial"));
  EXPECT_FALSE(net.Show("rewarded"));
  EXPECT_TRUE(net.IsReady("rewarded"));  // a refused show keeps the load
  // Removes the whole UI tree of the ad without telling the network. After the next frame the
  // network has reported "closed interstitial" and accepts another full-screen ad.
  Destroy(&net.panel()->transform().root()->gameObject());
  Frames(1);
  // No new load is needed: the one kept by the refused show is used here.
  EXPECT_TRUE(net.Show("rewarded"));
  EXPECT_THAT(events, ElementsAre("loaded interstitial", "loaded rewarded", "shown interstitial",
                                  "closed interstitial", "shown rewarded"));
}

TEST_F(AdTest, AnAdOpenAcrossASceneChangeStaysClosable) {
  InterstitialNetwork& net = ShowInterstitial();
  engine().ReplaceActiveScene(std::make_unique<Scene>("Next"));
  Frames(1);
  // The panel must outlive the scene that was active when it opened; the click that follows shows
  // that input still reaches it under the new scene.
  ASSERT_NE(net.panel(), nullptr);
  ClickOn(net.closeButton()->gameObject());
  EXPECT_THAT(events, ElementsAre("loaded interstitial", "shown interstitial", "closed interstitial"));
}

TEST_F(AdTest, BannersAreStripsAtTheirEdgeAndHideTakesThemDown) {
  FallbackNetwork& net = ads().fallback();
  net.Init("key");
  net.Load("banner_top");
  net.Load("banner_bottom");
  Frames(1);
  glm::vec2 screen = Input::screenSize();
  ASSERT_TRUE(net.Show("banner_top"));
  ScreenRect top = ScreenRectOf(*net.banner());
  // Screen y grows upwards: the top strip ends at the screen height, and the bottom one below
  // starts at 0.
  EXPECT_FLOAT_EQ(top.max().y, screen.y);
  EXPECT_FLOAT_EQ(top.width, screen.x);
  EXPECT_GT(top.height, 0.0f);
  EXPECT_LT(top.height, screen.y / 4);
  ASSERT_TRUE(net.Show("banner_bottom"));  // replaces the top one
  // The replaced banner needs a frame to leave the canvas list; after it, exactly one root canvas
  // remains.
  Frames(1);
  EXPECT_EQ(UISystem::Get().RootCanvases().size(), 1u);
  EXPECT_FLOAT_EQ(ScreenRectOf(*net.banner()).y, 0.0f);
  net.Hide();
  EXPECT_EQ(net.banner(), nullptr);
  Frames(1);
  EXPECT_TRUE(UISystem::Get().RootCanvases().empty());
}

TEST_F(AdTest, DisplayPutsABannerUpOnceLoadedAndPlacementListenersHearClicks) {
  MediationNetwork& net = ads().mediation();
  Watch(net);
  std::vector<std::string> own;
  AdNetwork::Callbacks c;
  c.shown = [&](const std::string& p) { own.push_back("shown " + p); };
  c.clicked = [&](const std::string& p) { own.push_back("clicked " + p); };
  // The listener is registered before Init and must survive it. Its loaded callback is left unset,
  // and the load still completes.
  net.Register("banner_top", c);
  net.Init("key");
  net.SetReadyAfter(1.0f);
  // Display needs no Load call: it starts the load itself and shows the banner when ready, here
  // after 0.5 + 0.5 = 1 s.
  net.Display("banner_top");
  Frames(1, 0.5f);
  EXPECT_EQ(net.banner(), nullptr);
  Frames(1, 0.5f);
  ASSERT_NE(net.banner(), nullptr);
  ClickOn(*net.banner());
  EXPECT_THAT(own, ElementsAre("shown banner_top", "clicked banner_top"));
  // The shown callback reaches both listeners: the one of the placement and the one of the
  // network.
  EXPECT_THAT(events,
              ElementsAre("loaded banner_top", "shown banner_top"));  // no network-wide click listener

  net.Destroy("banner_top");
  EXPECT_EQ(net.banner(), nullptr);
  net.Display("banner_top");
  net.Destroy("banner_top");  // cancels the pending display
  // Two seconds are well past the 1 s latency, so a display that was still pending would have
  // appeared by now.
  Frames(2, 1.0f);
  EXPECT_EQ(net.banner(), nullptr);

  // A show that is configured to fail consumes the load.
  net.Configure({.failShows = 1});
  // Configure was given failShows alone, so the other settings are at their defaults: the 1 s
  // latency is gone and one ordinary frame completes the load.
  net.Load("interstitial");
  Frames(1);
  EXPECT_FALSE(net.Show("interstitial"));
  EXPECT_FALSE(net.IsReady("interstitial"));
  net.Load("interstitial");
  Frames(1);
  // The count of one failure is used up by the show above, so this one succeeds.
  EXPECT_TRUE(net.Show("interstitial"));
}

TEST_F(AdTest, ConfigurationSetsIdsAndBehaviourAndRefusesBadDataWhole) {
  WriteFile(dir_ / "ads.json", R"({"ids": {"Appkey": "med-key"}, "networks": {
    "mediation": {"readyAfter": 2, "failLoads": 1},
    "video": {"rewardAfter": 4.5}}})");
  ASSERT_TRUE(ads().LoadConfig(dir_ / "ads.json"));
  EXPECT_EQ(ads().Identifier("Appkey"), "med-key");
  EXPECT_EQ(ads().Identifier("VideoAdId"), std::nullopt);
  EXPECT_EQ(ads().video().settings().rewardAfter, 4.5f);
  MediationNetwork& net = ads().mediation();
  Watch(net);
  net.Init("med-key");
  net.Load("rewarded");
  // With failLoads at 1 the first load ends in "no fill". The second takes the full readyAfter of
  // 2 s: not ready after 1 s, ready after 1 + 1.
  Frames(1, 2.0f);
  net.Load("rewarded");
  Frames(1, 1.0f);
  EXPECT_FALSE(net.IsReady("rewarded"));
  Frames(1, 1.0f);
  EXPECT_THAT(events, ElementsAre("failed rewarded: no fill", "loaded rewarded"));

  // An override names only what changes.
  WriteFile(dir_ / "override.json", R"({"networks": {"mediation": {"fill": false}}})");
  ASSERT_TRUE(ads().LoadConfig(dir_ / "override.json"));
  // Settings and ids from the first file stay in force, because the second is merged over them.
  EXPECT_EQ(net.settings().readyAfter, 2.0f);
  EXPECT_FALSE(net.settings().fill);
  EXPECT_EQ(ads().Identifier("Appkey"), "med-key");

  struct Case {
    std::string text, error;
  };
  // Each bad file also sets the fallback network, which must stay untouched.
  const std::string ok = R"("fallback": {"readyAfter": 9})";
  for (const Case& c : std::vector<Case>{
           {R"({"networks": {)" + ok + R"(, "banner": {}}})",
            "bad.json:1: /networks/banner: unknown network"},
           {R"({"networks": {)" + ok + R"(, "video": {"readyAfter": -1}}})",
            "/networks/video/readyAfter: -1 is out of range"},
           {R"({"networks": {)" + ok + "\n" + R"(, "video": {"fill": 7}}})",
            "bad.json:2: /networks/video/fill: expected a boolean"},
           {R"({"networks": {)" + ok + R"(, "video": {"delay": 1}}})", "/networks/video/delay: unknown key"},
           {R"({"networks": {)" + ok + R"(, "video": {"failLoads": 1.5}}})", "/networks/video/failLoads: "},
           {R"({"networks": {)" + ok + R"(}, "network": {}})", "/network: unknown key"},
           {R"({"ids": {"Appkey": 3}, "networks": {)" + ok + "}}", "/ids/Appkey: expected a text"},
           {R"({"networks": )", "bad.json:1: "},
       }) {
    WriteFile(dir_ / "bad.json", c.text);
    EXPECT_FALSE(ads().LoadConfig(dir_ / "bad.json")) << c.text;
    EXPECT_TRUE(LogHas("Ads config " + (dir_ / "bad.json").string() + ":")) << c.text;
    EXPECT_TRUE(LogHas(c.error)) << c.error;
    // Neither valid file above names the fallback network, so its latency is still the default 0.
    EXPECT_EQ(ads().fallback().settings().readyAfter, 0.0f) << "applied in part: " << c.text;
  }
  EXPECT_FALSE(ads().LoadConfig(dir_ / "missing.json"));
  EXPECT_TRUE(LogHas("missing.json"));
}

}  // namespace
}  // namespace hl::test
