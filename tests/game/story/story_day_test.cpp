// A fixture level played through: a cutscene with subtitles, then a conversation in which the
// character performs an action, then a camera shot, whose end completes the activity.
#include "game/characters/humanoid_behavior.h"
#include "game/core/game_manager.h"
#include "game/missions/activity.h"
#include "game/presentation/ui_manager.h"
#include "game/story/camera_focus.h"
#include "game/story/dialogue_manager.h"
#include "game/story/timeline_manager.h"
#include "platform/anim/animation_controller.h"
#include "platform/camera/camera_brain.h"
#include "platform/core/paths.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/ik/full_body_ik.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_manager.h"
#include "platform/settings/settings_store.h"
#include "platform/timeline/timeline_player.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl::test {
namespace {

constexpr float kDt = 1.0f / 16.0f;

class StoryDayTest : public EngineTest {
 protected:
  StoryDayTest() { SetContentRoot(SourceDir() / "tests/game/fixtures/story"); }
  ~StoryDayTest() override {
    AssetDatabase::Get().Clear();
    SetContentRoot(SourceDir() / "content");
  }
  void Load() {
    Settings().SetInt("Activity", 0);
    SceneManager::Get().AddScene("StoryDay", SourceDir() / "tests/game/fixtures/story/scenes/StoryDay.json");
    ASSERT_TRUE(SceneManager::Get().LoadScene("StoryDay"));
    Frames(1, kDt);
  }
  SceneObject* Obj(const char* name) { return scene().FindObject(name, true); }
  template <class T>
  T* Comp(const char* name) {
    return Obj(name)->GetComponent<T>();
  }
  bool PlayerCanMove() { return GameManager::Instance()->Controller->CanControl; }
  std::string Subtitle() { return Comp<Text>("Subtitles")->text(); }
  // Runs frames until `done` holds, at most `limit` frames; false when it never did.
  template <class F>
  bool RunUntil(F done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) Frames(1, kDt);
    return done();
  }
};

TEST_F(StoryDayTest, CutsceneThenConversationThenCameraShotCompleteTheActivity) {
  Load();
  auto* director = Comp<TimelinePlayer>("Director");
  auto* player = Comp<AnimationController>("Player");
  Frames(1, kDt);  // the activity's set-up list plays the intro
  ASSERT_TRUE(director->playing());
  EXPECT_TRUE(Obj("Intro Cutscene")->activeSelf());
  EXPECT_TRUE(Obj("Skip")->activeSelf());
  EXPECT_FALSE(PlayerCanMove());
  EXPECT_FALSE(player->runtimeAnimatorController()) << "the timeline drives the player's body";
  EXPECT_FALSE(Comp<Grounder>("Player")->enabled());

  ASSERT_TRUE(RunUntil([&] { return Subtitle() == "Another sunny day."; }, 20));
  EXPECT_LT(Comp<Text>("Subtitles")->color().w, 1.0f) << "fading in";
  ASSERT_TRUE(RunUntil([&] { return Subtitle() == "Mom is waiting downstairs."; }, 30));

  // Skipped: the last tenth of a second still plays and ends the cutscene as usual.
  Comp<Button>("Skip")->Press();
  EXPECT_NEAR(director->time(), 2.9, 1e-9);
  ASSERT_TRUE(RunUntil([&] { return !director->playing(); }, 5));
  EXPECT_FALSE(Obj("Intro Cutscene")->activeSelf());
  EXPECT_FALSE(Obj("Subtitles")->activeSelf());
  EXPECT_FALSE(Obj("Skip")->activeSelf());
  EXPECT_EQ(player->runtimeAnimatorController().name(), "Hero");
  EXPECT_TRUE(Comp<Grounder>("Player")->enabled());

  // The cutscene's end started the conversation; Mom waves from the window with her hand posed.
  auto* talk = DialogueManager::Instance();
  ASSERT_TRUE(talk->isDialoging);
  EXPECT_FALSE(PlayerCanMove());
  EXPECT_EQ(Comp<Text>("Speaker")->text(), "Mom");
  auto* mom = Comp<HumanoidBehavior>("Mom");
  EXPECT_EQ(mom->ActionPerforming, "Wave");
  EXPECT_EQ(Comp<FullBodyIK>("Mom")->rightHand.positionWeight, 1.0f);
  EXPECT_TRUE(Comp<HandPoser>("hand_R")->enabled());
  Frames(6, kDt);
  EXPECT_EQ(mom->transform().position(), Obj("Window Spot")->transform().position());
  EXPECT_EQ(Comp<Text>("Line")->text(), "Good mo");
  EXPECT_EQ(Comp<CameraBrain>("Main Camera")->ActiveVirtualCamera(), Comp<VirtualCamera>("Mom Camera"));

  auto* next = Comp<Button>("Continue");
  next->Press();
  EXPECT_EQ(Comp<Text>("Line")->text(), "C");
  EXPECT_EQ(mom->ActionPerforming, "Wave");
  next->Press();  // past the last line: Mom returns to her default action, the shot begins
  EXPECT_FALSE(talk->isDialoging);
  EXPECT_EQ(mom->ActionPerforming, "Talk");
  EXPECT_EQ(Comp<FullBodyIK>("Mom")->rightHand.positionWeight, 0.0f);
  Frames(2, kDt);
  auto* shot = Comp<VirtualCamera>("Garden Camera");
  EXPECT_EQ(Comp<CameraBrain>("Main Camera")->ActiveVirtualCamera(), shot);
  EXPECT_EQ(shot->lookAt.get(), &player->transform());
  EXPECT_FALSE(PlayerCanMove());
  EXPECT_FALSE(Obj("Mission Complete")->activeSelf());

  // The shot's end completes the activity and, wired not to, gives no control back.
  ASSERT_TRUE(RunUntil([&] { return Obj("Mission Complete")->activeSelf(); }, 50));
  EXPECT_EQ(UIManager::Instance()->DoubleCoins, 150);
  EXPECT_TRUE(UIManager::Instance()->isFocus);
  EXPECT_FALSE(PlayerCanMove());
  EXPECT_THAT(log_.texts(LogLevel::Error), ::testing::IsEmpty());
  EXPECT_TRUE(log_.Contains("Level0 Activity Completed"));
}

}  // namespace
}  // namespace hl::test
