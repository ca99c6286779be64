// The ad facade's routing over stored flags and network readiness, its banners, the start-up
// component, the surviving adapter and the hub's hooks.
#include "game/ads/ad_view_test.h"
#include "game/ads/add_ids.h"
#include "game/ads/adds.h"
#include "game/ads/adds_calling.h"
#include "game/ads/admob_script.h"
#include "game/ads/interstitial_ad_test.h"
#include "game/ads/show_indie_ads.h"
#include "game/ads/video_ads_helper.h"
#include "game/core/game_manager.h"
#include "platform/ads/ad_service.h"
#include "platform/app/application.h"
#include "platform/core/paths.h"
#include "platform/input/input.h"
#include "platform/scene/scene_manager.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/immediate_gui.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <set>

namespace hl {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Runs the ad code against AdService's networks with the game's own content. A routing test builds
// the adapters with BuildScene, picks the loaded ads with SetReady, makes a request, and then
// compares what was shown, what was logged and which calls the networks received.
class AdFacadeTest : public test::EngineTest {
 protected:
  AdFacadeTest() {
    SetContentRoot(test::SourceDir() / "content");
    AdService& ads = AdService::Get();
    ads.EnsureConfigured();
    // Loads complete in the next frame; every network answers.
    for (AdNetwork* net : ads.networks()) {
      net->Configure({});
      net->Init("key");
      // Every network reports into the same list, as "fallback:rewarded" for example, so a test
      // sees the order across networks and also notices an ad nobody expected.
      net->callbacks.shown = [this, net](const std::string& p) { shown.push_back(net->name() + ":" + p); };
    }
  }

  // The adapters on one object, and the house-ad panels "Big" and "Ban".
  void BuildScene() {
    SceneObject* ads = SceneObject::Create("Ads");
    ads->AddComponent<AdmobScript>();
    ads->AddComponent<InterstitialAdTest>();
    ads->AddComponent<AdViewTest>();
    ads->AddComponent<VideoAdsHelper>();
    SceneObject* big = SceneObject::Create("Big");
    SceneObject::Create("Frame", &big->transform());
    house = SceneObject::Create("HousePanel", &big->transform());
    // Starts inactive, like Content and HouseBanner, so that finding one active proves the facade
    // switched it on. A house ad needs both this panel and the Content two levels below it.
    house->SetActive(false);
    SceneObject* page = SceneObject::Create("Page", &house->transform());
    houseContent = SceneObject::Create("Content", &page->transform());
    houseContent->SetActive(false);
    SceneObject* ban = SceneObject::Create("Ban");
    SceneObject::Create("Frame", &ban->transform());
    houseBanner = SceneObject::Create("HouseBanner", &ban->transform());
    houseBanner->SetActive(false);
    Frames(1);  // the adapters start and ask for their first loads
  }

  // Exactly the listed "network/placement" pairs are ready.
  void SetReady(const std::set<std::string>& ready) {
    // The pairs SetReady knows. One that a test asks for but that is not listed here is silently
    // ignored, so a new placement has to be added to this list as well.
    static const char* all[] = {"interstitial/interstitial",    "video/video",
                                "fallback/interstitial",        "fallback/rewarded",
                                "mediation/interstitial",       "mediation/rewarded",
                                "alternate-store/interstitial", "alternate-store/rewarded"};
    for (std::string pair : all) {
      auto slash = pair.find('/');
      AdNetwork* net = AdService::Get().Find(pair.substr(0, slash));
      std::string placement = pair.substr(slash + 1);
      // Dropped first even when it is wanted, so that nothing loaded by the adapters' start or by
      // an earlier case stays ready. "fallback/rewarded", for example, splits into the network
      // "fallback" and the placement "rewarded".
      net->Destroy(placement);
      if (!ready.contains(pair)) continue;
      // The fallback's ads are loaded through their adapter, which listens for them.
      if (pair == "fallback/interstitial") {
        InterstitialAdTest::instance->LoadInterstitial();
      } else if (pair == "fallback/rewarded") {
        InterstitialAdTest::instance->LoadRewarded();
      } else {
        net->Load(placement);
      }
    }
    // Clears what the adapter remembers from earlier loads. It has to happen before the frame
    // below, in which the loads just requested complete and can set the flags again; after it, the
    // reset would wipe out the fresh ads too.
    InterstitialAdTest::instance->isLoaded = false;
    InterstitialAdTest::instance->isRewardLoaded = false;
    Frames(1);
    // The setup's own loads and log lines are forgotten last, so that whatever a test finds
    // afterwards comes from the request it makes.
    for (AdNetwork* net : AdService::Get().networks()) net->ClearCalls();
    shown.clear();
    log_.Clear();
  }

  // Finds the call anywhere since the last ClearCalls, whatever came before or after it. A test
  // that cares about the order looks at calls() itself.
  bool Called(AdNetwork& net, const AdCall& call) {
    for (const AdCall& c : net.calls())
      if (c == call) return true;
    return false;
  }

  // Ads put up since the last SetReady, oldest first. House ads belong to no network and do not
  // arrive here by themselves; the tests add them after looking at the panels.
  std::vector<std::string> shown;
  SceneObject* house = nullptr;
  SceneObject* houseContent = nullptr;
  SceneObject* houseBanner = nullptr;
};

TEST_F(AdFacadeTest, RequestsAreRoutedByTheStoredFlagsAndWhatIsReady) {
  // The three numbers are the stored AmazonAds, Show_Ads and POP flags. The shown and log lists
  // are compared whole, so an extra ad or line fails a row just as a missing one does.
  struct Case {
    const char* name;
    int amazon, showAds, pop;
    std::set<std::string> ready;
    bool rewarded;
    std::vector<std::string> shown;  // "house" for the house-ad panel
    std::vector<std::string> log;
  };
  const std::string notReady = "Unable to show ad. The ad placement zone video is not ready.";
  // Many rows make the expected winner ready together with the one next in line, which pins the
  // order: interstitial with fallback, then fallback with mediation, then mediation with video.
  // The unready video service logs its line before the request moves on, so the line also proves
  // that it was asked before the alternate store or the house ad.
  const Case cases[] = {
      {"primary ready",
       0,
       1,
       1,
       {"interstitial/interstitial", "fallback/interstitial"},
       false,
       {"interstitial:interstitial"},
       {}},
      {"primary empty: the fallback's own",
       0,
       1,
       1,
       {"fallback/interstitial", "mediation/interstitial"},
       false,
       {"fallback:interstitial"},
       {"Interstitial ad logged impression."}},
      {"then mediation",
       0,
       1,
       1,
       {"mediation/interstitial", "video/video"},
       false,
       {"mediation:interstitial"},
       {}},
      {"nothing anywhere: the house ad", 0, 1, 1, {}, false, {"house"}, {notReady}},
      {"video unready falls to alternate store",
       0,
       1,
       1,
       {"alternate-store/interstitial"},
       false,
       {"alternate-store:interstitial"},
       {notReady}},
      {"no fallback flag: nothing",
       0,
       1,
       0,
       {"fallback/interstitial", "mediation/interstitial"},
       false,
       {},
       {}},
      {"Show_Ads 0: the video service",
       0,
       0,
       0,
       {"video/video", "interstitial/interstitial"},
       false,
       {"video:video"},
       {"Showing ad now..."}},
      {"Show_Ads 2: no interstitial", 0, 2, 1, {"interstitial/interstitial", "video/video"}, false, {}, {}},
      {"alternate store, nothing loaded", 1, 1, 1, {"interstitial/interstitial"}, false, {"house"}, {}},
      {"alternate store prefers its rewarded",
       1,
       1,
       1,
       {"alternate-store/rewarded", "alternate-store/interstitial"},
       false,
       {"alternate-store:rewarded"},
       {}},
      {"AmazonAds 2 counts as the alternate store",
       2,
       1,
       1,
       {"alternate-store/interstitial"},
       false,
       {"alternate-store:interstitial"},
       {}},
      {"rewarded: the fallback's own",
       0,
       1,
       1,
       {"fallback/rewarded", "mediation/rewarded"},
       true,
       {"fallback:rewarded"},
       {"Rewarded ad logged impression."}},
      {"rewarded: then mediation",
       0,
       1,
       1,
       {"mediation/rewarded", "video/video"},
       true,
       {"mediation:rewarded"},
       {}},
      {"rewarded: then the video service",
       0,
       1,
       1,
       {"video/video"},
       true,
       {"video:video"},
       {"Showing ad now..."}},
      {"rewarded without the fallback flag: nothing",
       0,
       1,
       0,
       {"mediation/rewarded", "video/video"},
       true,
       {},
       {}},
      {"rewarded on the alternate store, nothing loaded",
       1,
       1,
       1,
       {"fallback/rewarded"},
       true,
       {"house"},
       {}},
  };
  BuildScene();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes down a panel a network still holds from the row before, together with its whole root
    // object, so that each row starts with no ad on screen.
    for (AdNetwork* net : AdService::Get().networks())
      if (SceneObject* p = net->panel()) hl::Destroy(&p->transform().root()->gameObject());
    house->SetActive(false);
    houseContent->SetActive(false);
    Settings().SetInt("AmazonAds", c.amazon);
    Settings().SetInt("Show_Ads", c.showAds);
    Settings().SetInt("POP", c.pop);
    // Last step of the setup, because it empties the shown list, the recorded calls and the log;
    // the flags are already stored by then.
    SetReady(c.ready);
    if (c.rewarded) {
      AddsCalling::Show_Rewarded_Ads();
    } else {
      AddsCalling::Show_Ads();
    }
    // The house ad triggers no network callback, so its panel is read directly and noted by hand.
    // With nothing ready anywhere, the list becomes just "house".
    if (house->activeSelf()) {
      EXPECT_TRUE(houseContent->activeSelf());
      shown.push_back("house");
    }
    EXPECT_THAT(shown, ElementsAreArray(c.shown));
    std::vector<std::string> lines;
    // Errors are left out here and checked on their own below, so a row's log list names the
    // ordinary lines alone.
    for (const LogLine& l : log_.lines())
      if (l.level != LogLevel::Error) lines.push_back(l.text);
    EXPECT_THAT(lines, ElementsAreArray(c.log));
    EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
    // An interstitial request always puts the fallback's top banner up again.
    EXPECT_EQ(Called(AdService::Get().fallback(), {"Load", "banner_top", ""}), !c.rewarded);
    if (c.rewarded && c.pop == 0) {  // and a refused rewarded request loads nothing either
      EXPECT_FALSE(Called(AdService::Get().fallback(), {"Load", "rewarded", ""}));
    }
  }
}

TEST_F(AdFacadeTest, TheRefreshedTopBannerComesFromTheFallbackOrFallsBackToTheHouseBanner) {
  BuildScene();
  SetReady({});
  AddsCalling::Show_Ads();
  // A load completes a frame after it is requested, so the banner and its two log lines appear
  // only now. The log may hold lines about the interstitial request too, hence the superset.
  Frames(1);
  EXPECT_THAT(log_.texts(), testing::IsSupersetOf({"Banner loaded.", "Banner logged impression."}));
  EXPECT_EQ(AdService::Get().fallback().bannerPlacement(), "banner_top");

  // From here on the fallback has no ad to give. The refresh must leave no fallback banner behind
  // and put up the house banner, with PAK set to 1.
  AdService::Get().fallback().Configure({.fill = false});
  AddsCalling::Show_Ads();
  Frames(1);
  EXPECT_EQ(AdService::Get().fallback().banner(), nullptr);
  EXPECT_TRUE(houseBanner->activeSelf());  // neither mediation nor alternate-store banners are chosen
  EXPECT_EQ(Settings().GetInt("PAK"), 1);
}

TEST_F(AdFacadeTest, ATurnedDeviceGetsTheBannerViewShownAgainAtItsPosition) {
  BuildScene();
  FallbackNetwork& fallback = AdService::Get().fallback();
  AdViewTest::instance->ShowBannerBottom();
  Frames(1);
  ASSERT_EQ(fallback.bannerPlacement(), "banner_bottom");
  // Forgets the first load, so the one found below can only come from the turn.
  fallback.ClearCalls();
  // Now taller than wide, which has to be read as portrait. The banner must come back at the
  // bottom, where it was, and not at some default place.
  engine().system<Input>()->SetScreenSize(720, 1280);
  Frames(2);
  EXPECT_TRUE(Called(fallback, {"Load", "banner_bottom", ""}));
  EXPECT_EQ(fallback.bannerPlacement(), "banner_bottom");
  EXPECT_EQ(AdViewTest::instance->currentDeviceOrientation, DeviceOrientation::Portrait);
}

TEST_F(AdFacadeTest, TopBannerTwiceHidesTheFirstAndPanelBannerOnlyHides) {
  BuildScene();
  AddsCalling::Top_Banner();
  EXPECT_TRUE(houseBanner->activeSelf());
  EXPECT_EQ(Settings().GetInt("PAK"), 1);

  // Switches the top banner from the house banner to mediation, so the next call has to clear away
  // a banner of another kind.
  Settings().SetInt("IronSource", 1);
  MediationNetwork& mediation = AdService::Get().mediation();
  mediation.ClearCalls();
  AddsCalling::Top_Banner();
  EXPECT_FALSE(houseBanner->activeSelf());  // hidden before the mediation banner goes up
  Frames(1);
  ASSERT_NE(mediation.banner(), nullptr);
  // The hide comes first even though mediation had no banner yet; the network records that as "no
  // banner".
  EXPECT_EQ(mediation.calls().front(), (AdCall{"Hide", "", "no banner"}));
  // Right after this call there is no banner at all: the old one goes at once, while its
  // replacement is still loading and appears a frame later.
  AddsCalling::Top_Banner();
  EXPECT_EQ(mediation.banner(), nullptr);  // the second call took the first banner down
  Frames(1);
  EXPECT_NE(mediation.banner(), nullptr);

  Settings().SetInt("POP", 1);
  AddsCalling::Pannels_Banner();
  EXPECT_EQ(mediation.banner(), nullptr);
  // More than the one frame a load takes, so a banner requested by mistake would be up by now.
  Frames(2);
  EXPECT_EQ(mediation.banner(), nullptr);  // no new banner
  EXPECT_EQ(Settings().GetInt("PAK"), 1);
}

TEST_F(AdFacadeTest, AddsWritesTheRoutingKeysWhenItWakes) {
  struct Case {
    bool smart, top, iron, lovin, amazon;
    int storedIron, storedLovin;
    int banner, ironSource, appLovin, amazonAds;
  } cases[] = {
      {false, false, false, false, false, 1, 1, 0, 0, 0, 0},
      {true, true, false, false, true, 0, 0, 1, 0, 0, 1},
      {false, true, true, true, false, 0, 1, 2, 1, 1, 0},  // AppLovin is not written: it keeps its value
      {false, false, false, true, false, 0, 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    Settings().SetInt("IronSource", c.storedIron);
    Settings().SetInt("AppLovin", c.storedLovin);
    // Zeroed in every round, so the 1s expected below must have been written by this round's
    // component.
    Settings().SetInt("Show_Ads", 0);
    Settings().SetInt("POP", 0);
    SceneObject* o = SceneObject::Create("Start");
    // Inactive while the component is added, which holds back its waking until the fields are
    // filled in. Otherwise it would write the keys from its default values.
    o->SetActive(false);
    Adds* adds = o->AddComponent<Adds>();
    adds->SmartBanner = c.smart;
    adds->TopBanner = c.top;
    adds->IronSourceBanner = c.iron;
    adds->AppLovinBanner = c.lovin;
    adds->IsAmazon = c.amazon;
    // Wakes the component. The keys are read straight afterwards without running a frame, so they
    // must be written during the waking itself.
    o->SetActive(true);
    EXPECT_EQ(Settings().GetInt("banner"), c.banner);
    EXPECT_EQ(Settings().GetInt("IronSource"), c.ironSource);
    EXPECT_EQ(Settings().GetInt("AppLovin"), c.appLovin);
    EXPECT_EQ(Settings().GetInt("AmazonAds"), c.amazonAds);
    EXPECT_EQ(Settings().GetInt("Show_Ads"), 1);
    EXPECT_EQ(Settings().GetInt("POP"), 1);
    hl::Destroy(o);
  }
  // No frame has run since the components woke, so the requested interstitial may still be
  // loading; either a finished load or the recorded request counts.
  EXPECT_TRUE(AdService::Get().mediation().IsReady("interstitial") ||
              Called(AdService::Get().mediation(), {"Load", "interstitial", ""}));
}

TEST_F(AdFacadeTest, OneAdmobScriptSurvivesSceneLoadsAndStartUpKeepsTheDeviceAwake) {
  test::WriteFile(dir_ / "Start.json",
                  R"({"format": 1, "objects": [{"id": "ads", "name": "Ads", "components": [
    {"type": "Adds"}, {"type": "AdmobScript"}, {"type": "InterstitialAdTest"}, {"type": "AdViewTest"}]}]})");
  SceneManager::Get().AddScene("Start", dir_ / "Start.json");
  ASSERT_TRUE(SceneManager::Get().LoadScene("Start"));
  Frames(1);
  AdmobScript* first = AdmobScript::instance.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(App().sleepTimeout(), Application::kNeverSleep);
  // Loading the same scene again brings a second AdmobScript with it. The instance must still be
  // the first one, and the newcomer must be gone.
  ASSERT_TRUE(SceneManager::Get().LoadScene("Start"));
  Frames(1);
  EXPECT_EQ(AdmobScript::instance.get(), first);
  int scripts = 0;
  // The survivor may live in the persistent scene rather than the loaded one, so both are
  // searched. Objects already marked destroyed can still be listed and do not count.
  for (Scene* s : {&scene(), &engine().persistentScene()})
    for (SceneObject* o : s->objects())
      if (!o->destroyed() && o->GetComponent<AdmobScript>()) ++scripts;
  EXPECT_EQ(scripts, 1);
  EXPECT_EQ(Settings().GetInt("PAK"), 0);
}

TEST_F(AdFacadeTest, HubHooksLogAndSurviveAFailingFacade) {
  auto* hub = SceneObject::Create("Hub")->AddComponent<GameManager>();
  Settings().SetInt("Show_Ads", 1);
  Frames(1);
  // There are no adapters yet, so the facade cannot serve these calls. The hub then logs a second
  // line for each, "ShowAdds" and "RewardedAds", and carries on; with the adapters present,
  // further down, those two lines are missing.
  hub->ShowAdds();
  hub->RewardedAds();
  EXPECT_THAT(log_.texts(), ElementsAre("ShowingAdd", "ShowAdds", "ShowingRewardedVideo", "RewardedAds"));

  BuildScene();
  SetReady({"interstitial/interstitial", "fallback/rewarded"});
  hub->ShowAdds();
  hub->RewardedAds();
  EXPECT_THAT(log_.texts(),
              ElementsAre("ShowingAdd", "ShowingRewardedVideo", "Rewarded ad logged impression."));
  EXPECT_THAT(shown, ElementsAre("interstitial:interstitial", "fallback:rewarded"));
}

// A press of the mouse at a point given from the top of the screen, as GUI panels are laid out.
void PressGuiAt(Input& input, float x, float yFromTop) {
  // The mouse counts from the bottom and the panel from the top: on a screen 1600 high, 335 from
  // the top becomes 1265. This only presses; the caller runs a frame and then releases, which
  // completes the click.
  input.MoveMouse({x, static_cast<float>(Input::screenHeight()) - yFromTop});
  input.PressMouse(0);
}

TEST_F(AdFacadeTest, TheTestPanelsButtonsEachAskTheirNetworkDirectly) {
  Input& input = *engine().system<Input>();
  input.SetScreenSize(1280, 1600);  // the whole column on screen
  BuildScene();
  SceneObject::Create("Panel")->AddComponent<ShowIndieAds>();
  Frames(1);
  const std::vector<ImmediateGui::Command>& drawn = ImmediateGui::Get().commands();
  ASSERT_EQ(drawn.size(), 9u);
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].kind, ImmediateGui::Kind::Button);
    const GuiRect& r = drawn[i].rect;
    // The column starts at y 300 with a step of 150, so the ninth button ends at 300 + 1200 + 70 =
    // 1570, still inside the screen height of 1600.
    EXPECT_EQ(glm::vec4(r.x, r.y, r.width, r.height),
              glm::vec4(700, 300 + 150 * static_cast<float>(i), 500, 70));
  }
  struct Case {
    const char* name;
    int button;
    std::set<std::string> ready;
    std::vector<std::string> shown;  // "house banner" for the house banner
    AdCall next = {};                // a load that must follow on that network (none when "")
    const char* network = "";
  };
  // Unlike the facade, a button does not move on to another network: mediation rewarded shows
  // nothing although a video is ready, and mediation interstitial shows nothing although the
  // fallback is. Only the alternate store's button has a second choice, its plain ad after its
  // rewarded one.
  const Case cases[] = {
      {"panel banner, then the primary interstitial",
       0,
       {"interstitial/interstitial"},
       {"interstitial:interstitial"}},
      {"the video service's default zone", 1, {"video/video"}, {"video:video"}},
      {"the fallback interstitial", 2, {"fallback/interstitial"}, {"fallback:interstitial"}},
      {"the fallback rewarded video", 3, {"fallback/rewarded"}, {"fallback:rewarded"}},
      {"the alternate store's rewarded first",
       4,
       {"alternate-store/rewarded", "alternate-store/interstitial"},
       {"alternate-store:rewarded"},
       {"Load", "rewarded", ""},
       "alternate-store"},
      {"then its plain one", 4, {"alternate-store/interstitial"}, {"alternate-store:interstitial"}},
      {"nothing in the alternate store: no house ad", 4, {}, {}},
      {"mediation rewarded",
       5,
       {"mediation/rewarded"},
       {"mediation:rewarded"},
       {"Load", "rewarded", ""},
       "mediation"},
      {"mediation rewarded not available", 5, {"video/video"}, {}},
      {"mediation interstitial, then the next requested",
       6,
       {"mediation/interstitial"},
       {"mediation:interstitial"},
       {"Load", "interstitial", ""},
       "mediation"},
      {"mediation interstitial not ready", 6, {"fallback/interstitial"}, {}},
      {"top banner and the fallback's bottom banner", 7, {}, {"house banner", "fallback:banner_bottom"}},
      {"the top banner alone", 8, {}, {"house banner"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (AdNetwork* net : AdService::Get().networks())
      if (SceneObject* p = net->panel()) hl::Destroy(&p->transform().root()->gameObject());
    // Takes down the previous row's banners, since a house banner left active would be counted for
    // this row too.
    AddsCalling::hidebanners();
    Settings().SetInt("POP", 1);
    SetReady(c.ready);
    // The middle of the button: 700 + 500 / 2 = 950 across and 300 + 70 / 2 = 335 down for the
    // first, 150 further for each one after it.
    PressGuiAt(input, 950, 335 + 150 * static_cast<float>(c.button));
    Frames(1);
    input.ReleaseMouse(0);
    Frames(2);  // the click, then a banner's load
    // Read from the object because no network reports it, and put in front so that the lists name
    // the house banner first, whenever the fallback's banner arrives.
    if (houseBanner->activeSelf()) shown.insert(shown.begin(), "house banner");
    EXPECT_THAT(shown, ElementsAreArray(c.shown));
    // An empty name starts with the terminating zero, so rows that expect no follow-up load skip
    // this check.
    if (*c.network) {
      EXPECT_TRUE(Called(*AdService::Get().Find(c.network), c.next));
    }
    EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
  }
  // Without the adapters a button says so in one line and the panel goes on.
  hl::Destroy(SceneObject::Find("Ads"));
  // Lets the removal of the adapters take effect before the click.
  Frames(1);
  PressGuiAt(input, 950, 335 + 150 * 2);
  Frames(1);
  input.ReleaseMouse(0);
  Frames(1);
  // One click gives exactly one error line, naming the panel's object, the button and the adapter
  // it needs. The rows above left no errors in the log, so this is the whole list.
  EXPECT_THAT(
      log_.texts(LogLevel::Error),
      ElementsAre("ShowIndieAds on 'Panel': \"Fallback interstitial\": no InterstitialAdTest is loaded"));
}

TEST_F(AdFacadeTest, StoreLinksFollowTheAlternateStoreFlag) {
  AddIds::Load();
  App().setIdentifier("com.homelife.game");
  for (int amazon : {0, 1, 2}) {
    Settings().SetInt("AmazonAds", amazon);
    AddsCalling::Show_Rating();
    AddsCalling::More_Games();
  }
  const std::string store = AddIds::StoreURL + "com.homelife.game";
  const std::string alternate = AddIds::AmazonStoreURL + "com.homelife.game";
  // Two links for each flag value, rating first. With 0 they are the store page and MoreGamesURL,
  // with 1 the alternate store's page twice, with 2 the store page twice. So 2 does not mean the
  // alternate store here, although the ad routing treats it that way.
  EXPECT_THAT(App().openedUrls(),
              ElementsAre(store, AddIds::MoreGamesURL, alternate, alternate, store, store));
}

}  // namespace
}  // namespace hl
