// The shipped scenes from application start: the splash waits for the network, the menu
// shows an interstitial and opens level selection, a level is unlocked against a rewarded
// video and started, and the gameplay scene runs that level.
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
using ::testing::IsSupersetOf;

class SplashToGameplayTest : public test::EngineTest {
 protected:
  SplashToGameplayTest() { SetContentRoot(test::SourceDir() / "content"); }
};

TEST_F(SplashToGameplayTest, ScriptedRunReachesTheChosenLevel) {
  std::string error;
  auto script = InputScript::Load(test::SourceDir() / "content/scripts/play-from-splash.json", error);
  ASSERT_TRUE(script) << error;
  App().overrideReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
  ASSERT_TRUE(SceneManager::Get().LoadScene("Splash"));
  for (int frame = 0; frame < 520; ++frame) {
    script->Apply(engine(), engine().time().frameCount + 1);
    engine().Frame(1.0f / 60.0f);
  }
  EXPECT_EQ(scene().name(), "GamePlay");
  EXPECT_THAT(log_.texts(LogLevel::Info),
              IsSupersetOf({"Play", "Unlocked Level : 0", "1", "WaterThePlants Activity Start"}));
  EXPECT_THAT(log_.texts(LogLevel::Error), testing::ElementsAre());
  EXPECT_EQ(Settings().GetInt("LevelStatus1"), 1);
  EXPECT_EQ(Settings().GetInt("Activity"), 1);
  EXPECT_EQ(App().sleepTimeout(), Application::kNeverSleep);
  AdService& ads = AdService::Get();
  EXPECT_THAT(ads.interstitial().calls(), Contains(AdCall{"Show", "interstitial", "shown"}));
  EXPECT_THAT(ads.mediation().calls(), Contains(AdCall{"Show", "rewarded", "shown"}));
  // The music and the ad start-up objects came along from the splash.
  EXPECT_NE(engine().persistentScene().FindObject("Music"), nullptr);
  EXPECT_NE(engine().persistentScene().FindObject("Ads"), nullptr);
}

}  // namespace
}  // namespace hl
