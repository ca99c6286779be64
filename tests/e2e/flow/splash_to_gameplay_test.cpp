// The whole game from application start, as scripts/play plays it headless: the splash waits
// for the network, the menu shows an interstitial and opens level selection, and every level
// is played in turn to its mission-complete panel, its reward claimed, then Next.
#include "platform/ads/ad_service.h"
#include "platform/app/application.h"
#include "platform/core/paths.h"
#include "platform/input/input_script.h"
#include "platform/scene/scene_manager.h"
#include "platform/settings/settings_store.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

class SplashToGameplayTest : public test::EngineTest {
 protected:
  SplashToGameplayTest() { SetContentRoot(test::SourceDir() / "content"); }
};

TEST_F(SplashToGameplayTest, ScriptedRunPlaysEveryLevelInTurn) {
  std::string error;
  auto script = InputScript::Load(test::SourceDir() / "content/scripts/play-from-splash.json", error);
  ASSERT_TRUE(script) << error;
  App().overrideReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
  ASSERT_TRUE(SceneManager::Get().LoadScene("Splash"));
  for (int frame = 0; frame < 30000 && !script->ended(); ++frame) {
    script->Apply(engine(), engine().time().frameCount + 1);
    if (!script->ended()) engine().Frame(1.0f / 60.0f);
  }
  EXPECT_TRUE(script->ended());
  EXPECT_EQ(scene().name(), "MainMenu");
  std::vector<std::string> missions;
  for (const std::string& line : log_.texts(LogLevel::Info))
    if (line.find(" Activity ") != std::string::npos) missions.push_back(line);
  std::vector<std::string> expected;
  for (const char* level :
       {"Morning", "OrangeJuice", "TidyUp", "StrawberryShake", "HelpAroundTheHouse", "Evening"})
    for (const char* what : {" Activity Start", " Activity Completed"})
      expected.push_back(std::string(level) + what);
  EXPECT_EQ(missions, expected);
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
  EXPECT_EQ(Settings().GetInt("Cash"), 1400);
  EXPECT_EQ(Settings().GetInt("LevelStatus5"), 1);
  EXPECT_EQ(App().sleepTimeout(), Application::kNeverSleep);
  AdService& ads = AdService::Get();
  EXPECT_THAT(ads.interstitial().calls(), Contains(AdCall{"Show", "interstitial", "shown"}));
  // The music and the ad start-up objects came along from the splash.
  EXPECT_NE(engine().persistentScene().FindObject("Music"), nullptr);
  EXPECT_NE(engine().persistentScene().FindObject("Ads"), nullptr);
}

}  // namespace
}  // namespace hl
