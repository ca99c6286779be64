// The mission loop on a fixture gameplay scene with five activities: start-up, the activity
// chain, completion and failure, reloads through the scene table, and the HUD's panels.
#include "game/core/game_manager.h"
#include "game/core/save_manager.h"
#include "game/missions/activity.h"
#include "game/missions/activity_manager.h"
#include "game/presentation/ui_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/core/paths.h"
#include "platform/scene/scene_manager.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::ElementsAre;

// Loads a gameplay scene with five activities and drives it through the activity chain, the HUD,
// the save manager and the player choice. The stored "Activity" number links the parts: the chain
// reads it when the scene starts, and moving on or choosing a level writes it. Some operations
// switch activities in place, others only store a number that takes effect with the next scene
// load. The results are read from which level objects are active, from label texts and from the
// log, which is cleared wherever a test needs only the lines that follow.
class MissionLoopTest : public test::EngineTest {
 protected:
  MissionLoopTest() { SetContentRoot(test::SourceDir() / "content"); }
  ~MissionLoopTest() override { SetContentRoot(test::SourceDir() / "content"); }

  // Loads the fixture as the one gameplay scene and runs its first frame.
  void LoadGameplay(int storedActivity) {
    // Stored before the load, because the chain picks its activity in the first frame of the new
    // scene.
    Settings().SetInt("Activity", storedActivity);
    RegisterFixture();
    ASSERT_TRUE(SceneManager::Get().LoadScene("GamePlay"));
    Frames(1);
  }
  void RegisterFixture() {
    SceneManager::Get().AddScene("GamePlay", test::SourceDir() / "tests/game/fixtures/mission_loop.json");
  }
  // The second argument lets the search find inactive objects too, which the hidden panels and
  // levels need. It searches the current scene, so a pointer from before a reload must not be
  // reused.
  SceneObject* Obj(const char* name) { return scene().FindObject(name, true); }
  template <class T>
  T* Comp(const char* name) {
    return Obj(name)->GetComponent<T>();
  }
  // Walks the direct children only, in scene order, so two activities running at once would show
  // up as two names.
  std::vector<std::string> ActiveLevels() {
    std::vector<std::string> out;
    for (Transform* t : Obj("Activities")->transform().children())
      if (t->gameObject().activeSelf()) out.push_back(t->gameObject().name());
    return out;
  }
  std::vector<std::string> InfoLines() { return log_.texts(LogLevel::Info); }
  // Fetched anew on each call, since a reload replaces the manager with the one from the new
  // scene.
  ActivityManager* Chain() { return ActivityManager::Instance(); }
  UIManager* Hud() { return UIManager::Instance(); }
};

TEST_F(MissionLoopTest, StoredActivityStartsAloneAndSetsUpOnALaterFrame) {
  Settings().SetInt("Activity", 3);
  RegisterFixture();
  ASSERT_TRUE(SceneManager::Get().LoadScene("GamePlay"));
  // Cleared between the load and the first frame, so that the log holds only what the start itself
  // writes. LoadGameplay would already have run that frame.
  log_.Clear();
  Frames(1);  // the hub starts: init list runs
  EXPECT_THAT(ActiveLevels(), ElementsAre("Level3"));
  EXPECT_EQ(Chain()->CurrentACtivity.get(), Comp<Activity>("Level3"));
  EXPECT_THAT(InfoLines(), ElementsAre("3", "Level3 Activity Start"));
  Frames(1);  // OnInitDelayTimer 0: the set-up list runs one frame later
  EXPECT_THAT(InfoLines(), ElementsAre("3", "Level3 Activity Start", "Level3 set up"));
  EXPECT_EQ(Comp<Text>("Cash")->text(), "$0");
}

TEST_F(MissionLoopTest, CompletionTwiceOpensThePanelTwiceAndFocusFadesControlsOut) {
  LoadGameplay(3);
  Frames(1);
  auto* level = Comp<Activity>("Level3");
  auto* controls = Comp<CanvasGroup>("Controls");
  // The fader moves alpha by 1 per second, so 60 frames of 1/60 second take it from 0 to 1.
  Frames(60, 1.0f / 60);  // controls faded in from 0
  EXPECT_FLOAT_EQ(controls->alpha(), 1.0f);
  log_.Clear();
  // The first call waits two seconds, the second acts at once. So one pair of lines is logged now,
  // and the delayed call adds the second pair later; the completion in between does not cancel it.
  level->ActivityComplete(2.0f);
  level->ActivityComplete();
  EXPECT_TRUE(Obj("MissionComplete")->activeSelf());
  EXPECT_THAT(InfoLines(), ElementsAre("Level3 Activity Completed", "Level3 won"));
  EXPECT_FALSE(GameManager::Instance()->Controller->CanControl);
  // Half a second at 1 per second brings alpha from 1 to about 0.5; the tolerance allows for a
  // frame more or less.
  Frames(30, 1.0f / 60);
  EXPECT_NEAR(controls->alpha(), 0.5f, 0.02f);
  // 30 + 100 frames make about 2.17 seconds, enough for the delayed completion.
  Frames(100, 1.0f / 60);  // past the two seconds
  EXPECT_FLOAT_EQ(controls->alpha(), 0.0f);
  EXPECT_THAT(InfoLines(), ElementsAre("Level3 Activity Completed", "Level3 won", "Level3 Activity Completed",
                                       "Level3 won"));
  EXPECT_EQ(Hud()->DoubleCoins, 250);
}

TEST_F(MissionLoopTest, ChainOperationsMoveUnlockAndFail) {
  LoadGameplay(3);
  // Switches in place, without a scene load: the old level goes off and the next one on within
  // this call.
  Chain()->NextActivityLoad();
  EXPECT_EQ(Settings().GetInt("Activity"), 4);
  EXPECT_THAT(ActiveLevels(), ElementsAre("Level4"));
  EXPECT_EQ(Chain()->CurrentACtivity.get(), Comp<Activity>("Level4"));

  // Past the last activity: one error line, the running one stays.
  log_.Clear();
  Chain()->NextActivityLoad();
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ElementsAre("ActivityManager.NextActivityLoad: activity 5 is outside the 5 activities"));
  EXPECT_THAT(ActiveLevels(), ElementsAre("Level4"));

  // Finishing activity 1 with 2 already unlocked is a replay and adds nothing. Finishing activity
  // 2 reaches the count, so it rises to 3.
  Settings().SetInt("UnlockedLevels", 2);
  Settings().SetInt("Activity", 1);
  Chain()->NexActivityUnlock();
  EXPECT_EQ(Settings().GetInt("UnlockedLevels"), 2);
  Settings().SetInt("Activity", 2);
  Chain()->NexActivityUnlock();
  EXPECT_EQ(Settings().GetInt("UnlockedLevels"), 3);
  // With an argument it stores the flag of that level, here 7, instead of working from the current
  // activity.
  Chain()->NexActivityUnlock(7);
  EXPECT_EQ(Settings().GetInt("LevelStatus7"), 1);

  // Skipping from 8 unlocks level 9. From 9 there is no further level, so no flag for 10 may
  // appear. This limit does not depend on the five activities of the fixture.
  Settings().SetInt("Activity", 8);
  Chain()->SkipLevel();
  EXPECT_EQ(Settings().GetInt("LevelStatus9"), 1);
  Settings().SetInt("Activity", 9);
  Chain()->SkipLevel();
  EXPECT_FALSE(Settings().HasKey("LevelStatus10"));

  log_.Clear();
  // It fails the activity that is running, Level4, although the stored number is 9 by now.
  Chain()->CurrentActivityFailed();
  EXPECT_TRUE(Obj("MissionFailed")->activeSelf());
  EXPECT_THAT(InfoLines(), ElementsAre("Level4 lost"));
  EXPECT_TRUE(Hud()->isFocus);
}

TEST_F(MissionLoopTest, RandomLevelPicksAValidActivity) {
  LoadGameplay(0);
  // Repeated because the pick is random: each draw must be within 0 to 4 and leave the stored
  // number, the active object and the current activity in agreement.
  for (int i = 0; i < 20; ++i) {
    Chain()->RandomLevel();
    int picked = Settings().GetInt("Activity");
    ASSERT_GE(picked, 0);
    ASSERT_LT(picked, 5);
    EXPECT_TRUE(Chain()->Activity[static_cast<size_t>(picked)]->activeSelf());
    EXPECT_EQ(Chain()->CurrentACtivity.get(),
              Chain()->Activity[static_cast<size_t>(picked)]->GetComponent<Activity>());
  }
}

TEST_F(MissionLoopTest, NextAfterPrefReloadsIntoTheNextActivityAndRestartRepeats) {
  LoadGameplay(1);
  // Only raises the stored number from 1 to 2; the running level changes when Next reloads the
  // scene.
  Chain()->NextActvityPref();
  EXPECT_THAT(ActiveLevels(), ElementsAre("Level1"));  // nothing activated in place
  Hud()->Next();
  EXPECT_TRUE(Obj("Loading")->activeSelf());
  Frames(5);
  EXPECT_THAT(ActiveLevels(), ElementsAre("Level2"));
  // Restart reloads without touching the stored number, so the same level comes back.
  Hud()->Restart();
  Frames(5);
  EXPECT_THAT(ActiveLevels(), ElementsAre("Level2"));
}

TEST_F(MissionLoopTest, PlayLevelClicksStoresFlushesAndLoadsBehindTheProgressDisplay) {
  LoadGameplay(0);
  AudioSystem::Get().ClearPlayed();
  // The index is stored as given, even though it is one past the last activity; the correction
  // happens when the new scene starts.
  Chain()->PlayLevel(5);
  ASSERT_EQ(AudioSystem::Get().played().size(), 1u);
  EXPECT_EQ(AudioSystem::Get().played()[0].clip, "click");
  // A second store opened on the same folder sees only what is on disk, so this fails if PlayLevel
  // left the value in memory.
  EXPECT_EQ(SettingsStore(dir_.path() / "settings").GetInt("Activity"), 5);  // on disk already
  EXPECT_TRUE(Obj("Loading")->activeSelf());
  // The display follows the load stage by stage until the new scene replaces this one.
  Ref<Text> label = Comp<Text>("LoadingText");
  std::vector<std::string> shown;
  log_.Clear();
  for (int i = 0; i < 10 && label; ++i) {
    if (shown.empty() || shown.back() != label->text()) shown.push_back(label->text());
    Frames(1);
  }
  // 100% is shown in the frame the new scene replaces this one.
  EXPECT_THAT(shown, ElementsAre("0%", "33%"));
  EXPECT_EQ(scene().name(), "GamePlay");
  Frames(1);  // the new hub starts
  // The fixture has five activities: index 5 falls back to the last one.
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
  EXPECT_THAT(ActiveLevels(), ElementsAre("Level4"));
}

// Finishing the chain stores one past its end; every later launch must still start a mission.
TEST_F(MissionLoopTest, StoredActivityOutsideTheChainFallsBackOnceAtStart) {
  // A number past the end goes to the last activity, 4, however far off it is; a negative one goes
  // to the first, 0.
  const struct { int stored, expected; } cases[] = {{5, 4}, {1000, 4}, {-2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    log_.Clear();
    LoadGameplay(c.stored);
    const std::string level = "Level" + std::to_string(c.expected);
    EXPECT_THAT(ActiveLevels(), ElementsAre(level));
    EXPECT_EQ(Chain()->CurrentACtivity.get(), Comp<Activity>(level.c_str()));
    EXPECT_EQ(Settings().GetInt("Activity"), c.expected);
    EXPECT_THAT(log_.texts(LogLevel::Warning),
                ElementsAre(fmt::format("ActivityManager.Init: the stored activity {} is outside the 5 "
                                        "activities; starting activity {}",
                                        c.stored, c.expected)));
    EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
  }
  // The corrected value was stored: the next launch starts quietly.
  log_.Clear();
  // Loaded directly, because LoadGameplay would overwrite the stored number that is being tested.
  // The last case left it at 0.
  ASSERT_TRUE(SceneManager::Get().LoadScene("GamePlay"));
  Frames(1);
  EXPECT_THAT(ActiveLevels(), ElementsAre("Level0"));
  EXPECT_THAT(log_.texts(LogLevel::Warning), ElementsAre());
}

TEST_F(MissionLoopTest, HudPanelsControlSetsRewardAndClock) {
  LoadGameplay(0);
  UIManager* hud = Hud();
  // No mission has been completed yet, so doubling gives 0.
  hud->GiveDoubleCoins();
  EXPECT_EQ(Comp<Text>("Reward")->text(), "X0");
  hud->MissionComplete(150);
  hud->GiveDoubleCoins();
  // Doubling starts from the reward of 150 on each call, so the second one still shows 300 and not
  // 600.
  hud->GiveDoubleCoins();
  EXPECT_EQ(Comp<Text>("Reward")->text(), "X300");

  hud->Drive(true);
  EXPECT_FALSE(Obj("Walk")->activeSelf());
  EXPECT_TRUE(Obj("Drive")->activeSelf());
  hud->Drive(false);
  EXPECT_TRUE(Obj("Walk")->activeSelf());
  EXPECT_FALSE(Obj("Drive")->activeSelf());
  // The three control sets exclude each other: Ride has to hide both the walking and the driving
  // set.
  hud->Ride(true);
  EXPECT_FALSE(Obj("Walk")->activeSelf());
  EXPECT_TRUE(Obj("Ride")->activeSelf());
  EXPECT_FALSE(Obj("Drive")->activeSelf());

  hud->ChangeHint("Find the keys");
  EXPECT_EQ(Comp<Text>("Hint")->text(), "Find the keys");

  // The routine writes its first text before its first wait, so it can be read without a frame. 75
  // seconds split into 1 minute and 15.
  hud->StartRoutine(hud->Timer(75));
  EXPECT_EQ(Comp<Text>("Timer")->text(), "01:15");
  hud->StartRoutine(hud->Timer(59.6f));
  EXPECT_EQ(Comp<Text>("Timer")->text(), "01:00");
  // The two countdowns above still run and write to the same label; left alone, they would mix
  // into the sequence below.
  hud->StopAllRoutines();
  hud->StartRoutine(hud->Timer(3));
  std::vector<std::string> shown;
  // 50 frames of 0.1 second make 5 seconds: 3 down to 0, one more at 0, and a second to spare for
  // the label to hide.
  for (int i = 0; i < 5 * 10; ++i) {
    if (Obj("Timer")->activeSelf() && (shown.empty() || shown.back() != Comp<Text>("Timer")->text()))
      shown.push_back(Comp<Text>("Timer")->text());
    Frames(1, 0.1f);
  }
  EXPECT_THAT(shown, ElementsAre("00:03", "00:02", "00:01", "00:00"));
  EXPECT_FALSE(Obj("Timer")->activeSelf());
}

TEST_F(MissionLoopTest, HudFaderMovesByFrameTimeAndLoadingSetsTimeScaleOne) {
  LoadGameplay(0);
  auto* controls = Comp<CanvasGroup>("Controls");
  controls->setAlpha(0.25f);
  // At 1 per second a frame of 0.1 second adds 0.1, from 0.25 to 0.35. The next frame of a whole
  // second would pass 1 and is held there.
  Frames(1, 0.1f);
  EXPECT_NEAR(controls->alpha(), 0.35f, 1e-5f);
  Frames(1, 1.0f);
  EXPECT_FLOAT_EQ(controls->alpha(), 1.0f);

  // Starts from a paused game: the scale must be 1 as soon as the call returns, with no frame in
  // between.
  engine().setTimeScale(0);
  Hud()->LoadScene("Gameplay");
  EXPECT_FLOAT_EQ(engine().time().timeScale, 1.0f);
}

TEST_F(MissionLoopTest, CashLabelsAndProgressSurviveARestart) {
  LoadGameplay(0);
  auto* save = SaveManager::Instance();
  EXPECT_EQ(save->Cash(), 0);
  EXPECT_EQ(save->Activity(), 0);
  EXPECT_EQ(Util::GetLevelStatus(4), 0);
  // 50 + 100 + 100 make 250, which both cash labels must show.
  save->AddCash(50);
  save->AddCash(100);
  save->AddCash(100);
  EXPECT_EQ(Comp<Text>("Cash")->text(), "$250");
  EXPECT_EQ(Comp<Text>("PanelCash")->text(), "$250");
  // Having exactly the asked amount is enough.
  EXPECT_TRUE(save->HaveCash(250));
  EXPECT_FALSE(save->HaveCash(251));
  Util::SetLevelStatus(12, 1);
  EXPECT_EQ(Settings().GetInt("LevelStatus12"), 1);

  RestartEngine();  // quitting flushes; the new engine reads the same folder
  LoadGameplay(0);
  // Asked for again, because `save` pointed into the engine that was shut down.
  EXPECT_EQ(SaveManager::Instance()->Cash(), 250);
  EXPECT_EQ(Comp<Text>("Cash")->text(), "$250");
  EXPECT_EQ(Util::GetLevelStatus(12), 1);
}

TEST_F(MissionLoopTest, CashWritesAddAndSaturateAtTheIntegerLimits) {
  LoadGameplay(0);
  auto* save = SaveManager::Instance();
  save->Cash(100);
  // Cash with an argument adds to the balance and does not replace it: 100 and then 30 give 130.
  save->Cash(30);
  EXPECT_EQ(save->Cash(), 130);
  save->AddCash(std::numeric_limits<int>::max());
  EXPECT_EQ(save->Cash(), std::numeric_limits<int>::max());
  // The largest int plus the smallest is -1, which needs no limit; the second call would go below
  // the range and stops at the smallest.
  save->AddCash(std::numeric_limits<int>::min());
  save->AddCash(std::numeric_limits<int>::min());
  EXPECT_EQ(save->Cash(), std::numeric_limits<int>::min());
}

TEST_F(MissionLoopTest, ActivityCountersSaturateAtTheIntegerLimit) {
  LoadGameplay(0);
  constexpr int kMax = std::numeric_limits<int>::max();
  // One more than the largest int would overflow, so both ways of moving on must leave the number
  // where it is.
  Settings().SetInt("Activity", kMax);
  Chain()->NextActvityPref();
  EXPECT_EQ(Settings().GetInt("Activity"), kMax);
  Chain()->NextActivityLoad();
  EXPECT_EQ(Settings().GetInt("Activity"), kMax);
  Settings().SetInt("UnlockedLevels", kMax);
  Chain()->NexActivityUnlock();
  EXPECT_EQ(Settings().GetInt("UnlockedLevels"), kMax);
}

TEST_F(MissionLoopTest, ChangePlayerSwitchesModelAndSkeletonAndVehicleFollows) {
  LoadGameplay(0);
  GameManager* gm = GameManager::Instance();
  gm->ChangePlayer(1);
  EXPECT_EQ(Settings().GetInt("CurrentPlayer"), 1);
  EXPECT_FALSE(Obj("Mesh0")->activeSelf());
  EXPECT_TRUE(Obj("Mesh1")->activeSelf());
  // The skeleton has to change together with the mesh, as each model is paired with its own
  // avatar.
  EXPECT_EQ(gm->Player->avatar.get(), gm->PlayerAvatars[1].get());

  log_.Clear();
  // There is no model 2, so the call logs one error and leaves mesh and stored choice at 1.
  gm->ChangePlayer(2);
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(Obj("Mesh1")->activeSelf());
  EXPECT_EQ(Settings().GetInt("CurrentPlayer"), 1);

  // The vehicle takes no index: it reads the stored player, which is still 1 after the refused
  // change.
  auto* car = SceneObject::Create("Car")->AddComponent<CarCharacters>();
  car->PlayerMeshes = {SceneObject::Create("CarMesh0"), SceneObject::Create("CarMesh1")};
  car->ChangePlayer();
  EXPECT_FALSE(car->PlayerMeshes[0]->activeSelf());
  EXPECT_TRUE(car->PlayerMeshes[1]->activeSelf());
  Settings().DeleteKey("CurrentPlayer");
  car->ChangePlayer();  // fresh install: the first model
  EXPECT_TRUE(car->PlayerMeshes[0]->activeSelf());

  log_.Clear();
  Settings().SetInt("CurrentPlayer", 5);  // no such vehicle model: one line, nothing changes
  car->ChangePlayer();
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(car->PlayerMeshes[0]->activeSelf());
}

}  // namespace
}  // namespace hl
