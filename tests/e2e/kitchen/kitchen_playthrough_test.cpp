// A fixture kitchen played with its input script, as homelife-run plays it: the strawberry is
// aimed at, picked, carried and placed in the juicer; the milk button is tapped and the carton
// glides over; Blend is held until it fills; the countdown runs; one tap pours; the activity
// completes two seconds later.
#include "game/interaction/pick_manager.h"
#include "platform/anim/animation_controller.h"
#include "platform/core/paths.h"
#include "platform/input/input_script.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

class KitchenPlaythroughTest : public test::EngineTest {
 protected:
  KitchenPlaythroughTest() { SetContentRoot(Fixture() / "content"); }
  ~KitchenPlaythroughTest() override { SetContentRoot(test::SourceDir() / "content"); }
  static std::filesystem::path Fixture() { return test::SourceDir() / "tests/e2e/kitchen"; }
  SceneObject* Obj(const char* name) { return scene().FindObject(name, true); }
  // Plays frames up to `last` (1-based), feeding the script before each.
  void PlayTo(InputScript& script, uint64_t last) {
    while (engine().time().frameCount < last) {
      script.Apply(engine(), engine().time().frameCount + 1);
      engine().Frame(1.0f / 60.0f);
    }
  }
};

TEST_F(KitchenPlaythroughTest, JuiceRecipeIsPlayedThroughToTheActivitysCompletion) {
  std::string error;
  auto script = InputScript::Load(Fixture() / "content/scripts/kitchen.json", error);
  ASSERT_TRUE(script) << error;
  ASSERT_TRUE(SceneManager::Get().LoadScene("Kitchen"));
  auto* pick = Obj("Eyes")->GetComponent<pickManager>();

  PlayTo(*script, 59);
  EXPECT_TRUE(Obj("GetButton")->activeSelf());
  EXPECT_EQ(Obj("RecipeSteps")->GetComponent<Text>()->text(),
            "Put the strawberry in the juicer\nAdd the milk\nHold Blend\nPour\n");
  PlayTo(*script, 199);
  EXPECT_EQ(Obj("Strawberry")->transform().parent(), &Obj("Hand")->transform());
  EXPECT_TRUE(Obj("LeaveButton")->activeSelf());
  EXPECT_EQ(Obj("ItemsLeft")->GetComponent<Text>()->text(), "Items Left: 0");
  PlayTo(*script, 319);
  EXPECT_FALSE(Obj("Strawberry")->activeSelf());
  EXPECT_TRUE(Obj("StrawberryInJuicer")->activeSelf());
  EXPECT_TRUE(Obj("AllIngredientsIn")->activeSelf());
  EXPECT_TRUE(Obj("MilkButton")->activeInHierarchy());
  EXPECT_TRUE(Obj("Juicer")->GetComponent<AnimationController>()->IsInState(0, "StrawBerryAdd"));
  PlayTo(*script, 419);
  EXPECT_EQ(Obj("MilkCarton")->transform().position(), Obj("MilkSpot")->transform().position());
  EXPECT_TRUE(Obj("BlendButton")->activeInHierarchy());
  EXPECT_TRUE(Obj("JuicerCap")->GetComponent<AnimationController>()->IsInState(0, "CapClose"));
  PlayTo(*script, 740);  // 51 fill steps, each five frames long at this frame rate
  EXPECT_FALSE(Obj("BlendPanel")->activeSelf());
  EXPECT_TRUE(Obj("Juicer")->GetComponent<AnimationController>()->IsInState(0, "BlendJuice"));
  EXPECT_EQ(Obj("BlendClock")->GetComponent<Text>()->text(), "00:02");
  PlayTo(*script, 959);
  EXPECT_TRUE(Obj("PourButton")->activeInHierarchy());
  EXPECT_EQ(Obj("BlendClock")->GetComponent<Text>()->text(), "00:00");
  PlayTo(*script, 1020);
  EXPECT_FALSE(Obj("PourSlider")->activeSelf());
  EXPECT_TRUE(Obj("ServeCountdown")->activeSelf());
  EXPECT_EQ(Obj("ServeCountdown")->GetComponent<Text>()->text(), "1");
  EXPECT_FALSE(Obj("MissionCompletePanel")->activeSelf());
  PlayTo(*script, 1200);
  EXPECT_TRUE(script->finished());
  EXPECT_TRUE(Obj("MissionCompletePanel")->activeSelf());
  EXPECT_FALSE(Obj("ServeCountdown")->activeSelf());
  EXPECT_THAT(log_.texts(LogLevel::Info), Contains("StrawberryShake Activity Completed"));
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
  EXPECT_FALSE(pick->isPicked || pick->isLerpingAway);
}

}  // namespace
}  // namespace hl
