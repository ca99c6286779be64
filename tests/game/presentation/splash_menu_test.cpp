// The splash, the main menu and the small screen helpers on tiny scenes.
#include "game/presentation/main_menu.h"
#include "game/presentation/screen_helpers.h"
#include "game/presentation/splash.h"
#include "platform/app/application.h"
#include "platform/input/input.h"
#include "platform/scene/scene_manager.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::ElementsAre;

// Runs the splash, the main menu and three small helper components against a faked network state,
// and checks which scene is active, which panels show and what was logged or opened. Two scenes
// with the same single object are registered as "MainMenu" and "Next", so the tests tell them
// apart by scene name alone. Time moves only when a test runs frames, which lets each delay be
// checked from just before and just after it ends.
constexpr const char* kEmptyScene = R"({"format": 1, "objects": [{"id": "o", "name": "Here"}]})";

class ScreenFlowTest : public test::EngineTest {
 protected:
  ScreenFlowTest() {
    for (const char* name : {"MainMenu", "Next"}) {
      test::WriteFile(dir_ / (std::string(name) + ".json"), kEmptyScene);
      SceneManager::Get().AddScene(name, dir_ / (std::string(name) + ".json"));
    }
  }
  void Network(bool up) {
    App().overrideReachability(up ? NetworkReachability::ReachableViaLocalAreaNetwork
                                  : NetworkReachability::NotReachable);
  }
  // The alert starts inactive, so finding it active proves that the splash turned it on.
  void BuildSplash() {
    alert = SceneObject::Create("Alert");
    alert->SetActive(false);
    SceneObject::Create("SplashLogic")->AddComponent<Splash>()->Alert = alert;
  }
  void Until(double t) {
    while (engine().time().time + 1e-6 < t) Frames(1, 0.1f);
  }
  std::string Active() { return scene().name(); }

  SceneObject* alert = nullptr;
};

TEST_F(ScreenFlowTest, SplashKeepsTheDeviceAwakeAndWaitsForTheNetworkBeforeTheMenu) {
  Network(false);
  BuildSplash();
  Frames(1, 0.1f);
  EXPECT_EQ(App().sleepTimeout(), Application::kNeverSleep);
  EXPECT_TRUE(alert->activeSelf());
  Until(5.0);
  EXPECT_TRUE(alert->activeSelf());
  EXPECT_NE(Active(), "MainMenu");
  Network(true);
  Frames(1, 0.1f);
  EXPECT_FALSE(alert->activeSelf());
  // The delay counts from the network's return, not from the splash's start: the network is seen
  // in the frame at 5.1, the menu is still closed at 6.9 and is open by 7.5.
  Until(6.9);
  EXPECT_NE(Active(), "MainMenu");
  Until(7.5);
  EXPECT_EQ(Active(), "MainMenu");
}

TEST_F(ScreenFlowTest, SplashShowsTheAlertAgainWhenTheNetworkGoesButStillOpensTheMenu) {
  Network(true);
  BuildSplash();
  Frames(1, 0.1f);
  EXPECT_FALSE(alert->activeSelf());
  Until(1.0);
  Network(false);
  Frames(1, 0.1f);
  EXPECT_TRUE(alert->activeSelf());
  // Having seen the network once is enough. Losing it at 1.0 brings the alert back but neither
  // stops nor restarts the wait for the menu.
  Until(3.0);
  EXPECT_EQ(Active(), "MainMenu");
}

TEST_F(ScreenFlowTest, PausingQuitsOnTheSplashOnly) {
  Network(false);
  auto* menu = SceneObject::Create("Menu")->AddComponent<MainMenu>();
  Frames(1);
  App().NotifyPause(true);
  EXPECT_FALSE(App().quitRequested());
  App().NotifyPause(false);
  // The menu goes before the splash is built, so that the second pause reaches the splash alone.
  // With the network down the splash also stays put instead of loading the menu scene.
  Destroy(&menu->gameObject());
  BuildSplash();
  Frames(1);
  App().NotifyPause(true);
  EXPECT_TRUE(App().quitRequested());
}

// Builds a menu with a hidden loading panel: Slider holds Background and Fill Area, and Fill Area
// holds Fill. No field of the menu is given the Fill image, yet a test expects it to follow the
// load, so keep the nesting and order of this tree. The frame at the end starts the menu, and the
// log is cleared after it so that the tests see only messages they cause.
class MainMenuTest : public ScreenFlowTest {
 protected:
  MainMenuTest() {
    SceneObject* o = SceneObject::Create("Menu");
    menu = o->AddComponent<MainMenu>();
    panel = SceneObject::Create("Loading");
    panel->SetActive(false);
    SceneObject* slider = SceneObject::Create("Slider", &panel->transform());
    menu->LoadingSlider = slider->AddComponent<Slider>();
    SceneObject::Create("Background", &slider->transform());
    SceneObject* area = SceneObject::Create("Fill Area", &slider->transform());
    fill = SceneObject::Create("Fill", &area->transform())->AddComponent<Image>();
    label = SceneObject::Create("Percent", &panel->transform())->AddComponent<Text>();
    menu->LoadingText = label;
    menu->Loading = panel;
    menu->Rate = "https://store.example/rate";
    menu->More = "javascript:alert(1)";
    menu->Policy = "mailto:privacy@homelife.example";
    Settings().SetInt("Show_Ads", 1);  // as the start-up component leaves it
    Frames(1);
    log_.Clear();
  }
  MainMenu* menu = nullptr;
  SceneObject* panel = nullptr;
  Image* fill = nullptr;
  Text* label = nullptr;
};

TEST_F(MainMenuTest, AdThenAPauseThenTheLoadingPanelWithWholePercentages) {
  menu->SceneLoad("Next");
  EXPECT_THAT(log_.texts(), ElementsAre("Ads Error"));  // no ad adapters in this scene
  // The pause before the panel lies between 0.25 s and 0.35 s, the times after these two frames.
  Frames(1, 0.25f);
  EXPECT_FALSE(panel->activeSelf());
  Frames(1, 0.1f);
  EXPECT_TRUE(panel->activeSelf());
  std::vector<std::string> shown;
  // The scene is checked before each read, because the label and the fill belong to the menu's
  // scene and must not be touched once "Next" has replaced it. The frame limit turns a load that
  // never finishes into a failure instead of an endless loop.
  while (Active() != "Next" && engine().time().frameCount < 50) {
    shown.push_back(label->text());
    // The text is rounded to a whole percent, so it may differ from the fill by up to half a
    // point: a fill of 0.333 reads "33%", which stof turns into 33, a gap of 0.3.
    EXPECT_NEAR(fill->fillAmount() * 100.0f, std::stof(label->text()), 0.51f);
    Frames(1, 0.02f);
  }
  EXPECT_EQ(Active(), "Next");
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(shown.empty());
  for (const std::string& t : shown) EXPECT_TRUE(t.ends_with("%")) << t;
}

TEST_F(MainMenuTest, TwoPressesStartTwoLoadsWithTwoAds) {
  menu->SceneLoad("Next");
  menu->SceneLoad("Next");
  EXPECT_THAT(log_.texts(), ElementsAre("Ads Error", "Ads Error"));
  Frames(1, 0.35f);
  // Nothing merges the presses: each has its own routine, and both are past the pause by now.
  EXPECT_EQ(menu->runningRoutineCount(), 2u);
  Frames(10, 0.02f);
  EXPECT_EQ(Active(), "Next");
}

TEST_F(MainMenuTest, PagesOpenOnlySafeAddressesAndRatingIsStored) {
  menu->RateUs();
  menu->MoreGames();
  menu->PrivacyPolicy();
  EXPECT_EQ(Settings().GetInt("RateUs"), 1);
  // The "javascript:" address set for MoreGames is missing from the list, while the https and
  // mailto ones were opened in call order.
  EXPECT_THAT(App().openedUrls(),
              ElementsAre("https://store.example/rate", "mailto:privacy@homelife.example"));
  menu->GoogleAnalytic("Menu opened");
  EXPECT_THAT(log_.texts(LogLevel::Info), ElementsAre("Menu opened"));
}

TEST_F(ScreenFlowTest, HelperPanelsHideAfterFourSecondsOnBackKeyReleaseAndFollowTheNetwork) {
  SceneObject* timed = SceneObject::Create("Timed");
  timed->AddComponent<load>();
  SceneObject* back = SceneObject::Create("Back");
  back->AddComponent<GoAwayAtEscapeKey>();
  SceneObject* noNet = SceneObject::Create("NoNet");
  SceneObject::Create("Checker")->AddComponent<internetChecker>()->AlertCanvas = noNet;
  Network(true);
  Frames(1, 0.1f);
  EXPECT_FALSE(noNet->activeSelf());
  Network(false);
  Frames(1, 0.1f);
  EXPECT_TRUE(noNet->activeSelf());

  Input& input = *engine().system<Input>();
  input.PressKey(Key::Escape);
  Frames(1, 0.1f);
  EXPECT_TRUE(back->activeSelf());  // the press does nothing
  input.ReleaseKey(Key::Escape);
  Frames(1, 0.1f);
  EXPECT_FALSE(back->activeSelf());

  // The frames spent on the network and the key count too: 0.4 s have passed here, and the timed
  // panel has been running since the first of them.
  Until(3.9);
  EXPECT_TRUE(timed->activeSelf());
  Until(4.2);
  EXPECT_FALSE(timed->activeSelf());
}

}  // namespace
}  // namespace hl
