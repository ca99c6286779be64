// The shipped gameplay scene played with the shipped input script, as `scripts/play` does
// headless: both activities start, are completed through their buttons, and the reward panel
// shows the doubled reward.
#include "platform/core/paths.h"
#include "platform/input/input_script.h"
#include "platform/scene/scene_manager.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::ElementsAre;

class GameplayPlaythroughTest : public test::EngineTest {
 protected:
  GameplayPlaythroughTest() { SetContentRoot(test::SourceDir() / "content"); }
};

TEST_F(GameplayPlaythroughTest, ScriptedRunCompletesBothActivities) {
  std::string error;
  auto script = InputScript::Load(test::SourceDir() / "content/scripts/play-gameplay.json", error);
  ASSERT_TRUE(script) << error;
  ASSERT_TRUE(SceneManager::Get().LoadScene("GamePlay"));
  for (int frame = 0; frame < 500; ++frame) {
    script->Apply(engine(), engine().time().frameCount + 1);
    engine().Frame(1.0f / 60.0f);
  }
  EXPECT_THAT(log_.texts(LogLevel::Info),
              ElementsAre("0", "MorningCoffee Activity Start", "MorningCoffee Activity Completed", "1",
                          "WaterThePlants Activity Start", "WaterThePlants Activity Completed"));
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
  SceneObject* panel = scene().FindObject("MissionCompletePanel", true);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->activeInHierarchy());
  EXPECT_EQ(scene().FindObject("Reward", true)->GetComponent<Text>()->text(), "X300");
  EXPECT_EQ(Settings().GetInt("Activity"), 1);
  EXPECT_EQ(Settings().GetInt("Cash"), 100);
  EXPECT_EQ(scene().FindObject("Cash", true)->GetComponent<Text>()->text(), "$100");
}

}  // namespace
}  // namespace hl
