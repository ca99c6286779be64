// The shipped game played from the splash with the shipped level scripts: a won level's reward
// is credited and shown, the next level opens and still shows open after the game restarts
// from its settings file, and the orange-juice level is lost to its countdown and restarted
// after being unlocked against a rewarded video.
#include "platform/app/application.h"
#include "platform/core/paths.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

namespace hl {
namespace {

using ::testing::ElementsAre;

class LevelsFlowTest : public test::EngineTest {
 protected:
  LevelsFlowTest() { SetContentRoot(test::SourceDir() / "content"); }

  InputScript Script(const std::string& name) {
    std::string error;
    auto s = InputScript::Load(test::SourceDir() / "content/scripts" / name, error);
    EXPECT_TRUE(s) << error;
    return s ? std::move(*s) : *InputScript::Parse("[]", "empty.json", error);
  }
  InputScript Inline(const std::string& text) {
    std::string error;
    auto s = InputScript::Parse(text, "inline.json", error);
    EXPECT_TRUE(s) << error;
    return s ? std::move(*s) : *InputScript::Parse("[]", "empty.json", error);
  }
  // Runs the script from where the game stands until it ends (or `limit` frames pass), calling
  // `each` after every frame.
  void Play(InputScript& script, int limit = 20000, const std::function<void()>& each = {}) {
    const uint64_t start = engine().time().frameCount;
    for (int i = 0; i < limit && !script.ended() && !script.finished(); ++i) {
      script.Apply(engine(), engine().time().frameCount + 1 - start);
      if (script.ended()) break;
      engine().Frame(1.0f / 60.0f);
      if (each) each();
    }
    EXPECT_TRUE(script.ended()) << "the script did not reach its end";
  }
  void StartAtSplash() {
    App().overrideReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(SceneManager::Get().LoadScene("Splash"));
  }
  std::string Label(const char* name) {
    SceneObject* o = scene().FindObject(name, true);
    return o && o->GetComponent<Text>() ? o->GetComponent<Text>()->text() : "<none>";
  }
  // Some of the object's rectangle is inside the screen.
  bool OnScreen(const char* path) {
    const std::vector<SceneObject*> found = SceneObject::FindAllByPath(path);
    EXPECT_EQ(found.size(), 1u) << path;
    if (found.size() != 1) return false;
    const ScreenRect r = ScreenRectOf(*found[0]);
    const glm::vec2 screen = Input::screenSize();
    return r.x < screen.x && r.y < screen.y && r.x + r.width > 0 && r.y + r.height > 0;
  }
  size_t Count(const std::string& line) {
    auto texts = log_.texts(LogLevel::Info);
    return static_cast<size_t>(std::count(texts.begin(), texts.end(), line));
  }
};

TEST_F(LevelsFlowTest, RewardIsCreditedAndTheNextLevelStaysOpenAfterARestart) {
  StartAtSplash();
  InputScript level = Script("level0-morning.json");
  // The bars are in while the cutscene speaks, the box while Mum does, and neither outside.
  // The on-screen controls stay faded out for the whole intro and are back before the talk.
  bool cutscene = false, talk = false;
  float controlsInCutscene = 0.0f, controlsAfterIt = 0.0f;
  Play(level, 20000, [&] {
    SceneObject* controls = scene().FindObject("Controls", true);
    SceneObject* subtitles = scene().FindObject("Subtitles", true);
    if (controls && subtitles) {
      const float alpha = controls->GetComponent<CanvasGroup>()->alpha();
      if (subtitles->activeInHierarchy())
        controlsInCutscene = std::max(controlsInCutscene, alpha);
      else if (cutscene && !talk)
        controlsAfterIt = std::max(controlsAfterIt, alpha);
    }
    if (!cutscene && Label("Subtitles") == "Another sunny morning.") {
      cutscene = true;
      EXPECT_TRUE(OnScreen("Bars/Top") && OnScreen("Bars/Bottom"));
      EXPECT_FALSE(OnScreen("Dialogue Box"));
    }
    if (!talk && Label("Line") == "Good morning, sleepyhead!") {
      talk = true;
      EXPECT_TRUE(OnScreen("Dialogue Box"));
      EXPECT_FALSE(OnScreen("Bars/Top") || OnScreen("Bars/Bottom"));
    }
  });
  EXPECT_TRUE(cutscene && talk);
  EXPECT_LT(controlsInCutscene, 0.05f);
  EXPECT_GT(controlsAfterIt, 0.95f);
  EXPECT_TRUE(scene().FindObject("MissionCompletePanel", true)->activeSelf());
  // The kitchen shot that ends the level leaves the controls out under the panel.
  InputScript underPanel = Inline(R"([{"frame": 30, "end": true}])");
  Play(underPanel);
  EXPECT_LT(scene().FindObject("Controls", true)->GetComponent<CanvasGroup>()->alpha(), 0.05f);
  EXPECT_EQ(Label("Reward"), "$100");
  for (const char* path : {"Dialogue Box", "Bars/Top", "Bars/Bottom"}) EXPECT_FALSE(OnScreen(path)) << path;
  InputScript claim = Inline(R"([
    {"frame": 1, "clickObject": "ClaimButton"},
    {"waitFor": {"label": "Cash", "text": "$100"}, "clickObject": "NextButton"},
    {"waitFor": {"log": "OrangeJuice Activity Start"}, "end": true}
  ])");
  Play(claim);
  EXPECT_EQ(Settings().GetInt("Cash"), 100);
  EXPECT_EQ(Label("Cash"), "$100");
  EXPECT_EQ(Settings().GetInt("LevelStatus1"), 1);
  EXPECT_EQ(Settings().GetInt("Activity"), 1);
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());

  RestartEngine();
  ASSERT_TRUE(SceneManager::Get().LoadScene("LevelSelection"));
  engine().Frame(1.0f / 60.0f);
  SceneObject* button = scene().FindObject("Level1", true);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->GetComponent<Button>()->interactable());
  EXPECT_TRUE(button->transform().GetChild(0)->gameObject().activeSelf());
  EXPECT_FALSE(button->transform().GetChild(1)->gameObject().activeSelf());
  EXPECT_FALSE(scene().FindObject("Level2", true)->GetComponent<Button>()->interactable());
  // The corner padlocks follow the same flags.
  EXPECT_FALSE(scene().FindObject("Badge1", true)->transform().GetChild(0)->gameObject().activeSelf());
  EXPECT_TRUE(scene().FindObject("Badge2", true)->transform().GetChild(0)->gameObject().activeSelf());
}

TEST_F(LevelsFlowTest, OrangeJuiceUnlockedByAVideoIsLostToItsCountdownAndRestarted) {
  StartAtSplash();
  InputScript lose = Script("level1-orange-juice-fail.json");
  Play(lose);
  EXPECT_EQ(Settings().GetInt("LevelStatus1"), 1);
  // The script closed the video that the unlock showed; the level opened before it.
  EXPECT_EQ(Count("OrangeJuice Activity Start"), 2u);
  EXPECT_EQ(Count("OrangeJuice Activity Completed"), 0u);
  EXPECT_EQ(Settings().GetInt("Activity"), 1);
  EXPECT_FALSE(scene().FindObject("MissionFailedPanel", true)->activeSelf());
  EXPECT_EQ(Label("Countdown"), "01:15");
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
}

TEST_F(LevelsFlowTest, TheLastLevelOffersARandomLevelInsteadOfNext) {
  StartAtSplash();
  InputScript evening = Script("level5-evening.json");
  Play(evening);
  EXPECT_FALSE(scene().FindObject("NextButton", true)->activeSelf());
  const size_t starts = log_.texts(LogLevel::Info).size();
  InputScript random = Inline(R"([
    {"frame": 1, "clickObject": "RandomLevelButton"},
    {"waitFor": {"inactive": "MissionCompletePanel"}, "after": 10, "end": true}
  ])");
  Play(random);
  const std::vector<std::string> all = log_.texts(LogLevel::Info);
  const std::vector<std::string> later(all.begin() + static_cast<std::ptrdiff_t>(starts), all.end());
  EXPECT_EQ(std::count_if(later.begin(), later.end(),
                          [](const std::string& l) { return l.ends_with(" Activity Start"); }),
            1);
  const int picked = Settings().GetInt("Activity");
  EXPECT_GE(picked, 0);
  EXPECT_LE(picked, 5);
  EXPECT_TRUE(
      scene().FindObject("Activities", true)->transform().GetChild(picked)->gameObject().activeSelf());
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
}

TEST_F(LevelsFlowTest, SkippingTheEveningShowsAVideoAndEndsTheLevelWithoutItsCutscene) {
  StartAtSplash();
  InputScript skip = Script("level5-evening-skip.json");
  Play(skip);
  EXPECT_TRUE(scene().FindObject("MissionCompletePanel", true)->activeSelf());
  EXPECT_FALSE(scene().FindObject("SkipLevelButton", true)->activeSelf());
  EXPECT_FALSE(scene().FindObject("NextButton", true)->activeSelf());
  EXPECT_EQ(Label("Reward"), "$400");
  // The skip shows its video through the hub's hook and opens the level after this one.
  EXPECT_EQ(Count("ShowingRewardedVideo"), 1u);
  EXPECT_EQ(Settings().GetInt("LevelStatus6"), 1);
  EXPECT_EQ(Count("Evening Activity Completed"), 1u);
  EXPECT_FALSE(scene().FindObject("EveningCutscene", true)->activeSelf());
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
}

TEST_F(LevelsFlowTest, TidyUpIsLostWhenItsSecondsRunOut) {
  Settings().SetInt("Activity", 2);
  ASSERT_TRUE(SceneManager::Get().LoadScene("GamePlay"));
  InputScript wait = Inline(R"([
    {"waitFor": {"label": "SecondsLeft", "text": "30"}, "comment": "seconds only, no minutes"},
    {"waitFor": {"active": "MissionFailedPanel"}, "end": true}
  ])");
  Play(wait);
  EXPECT_FALSE(scene().FindObject("SecondsLeft", true)->activeSelf());
  EXPECT_EQ(Count("there"), 1u);  // the countdown's own event, then the activity's failure
  EXPECT_EQ(Count("TidyUp Activity Completed"), 0u);
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
}

TEST_F(LevelsFlowTest, TheToyInViewGlowsUntilItIsPicked) {
  Settings().SetInt("Activity", 2);
  ASSERT_TRUE(SceneManager::Get().LoadScene("GamePlay"));
  InputScript pick = Inline(R"([
    {"waitFor": {"active": "GetButton"}, "comment": "the aim is checked every tenth of a second"},
    {"after": 30, "end": true}
  ])");
  Play(pick);
  auto* toy = scene().FindObject("Toy0", true)->GetComponent<MeshRenderer>();
  ASSERT_NE(toy, nullptr);
  EXPECT_TRUE(toy->material()->IsKeywordEnabled("_EMISSION"));
  InputScript lift = Inline(R"([
    {"frame": 1, "screen": [1920, 1080], "touchObject": "GetButton"},
    {"waitFor": {"active": "LeaveButton"}, "end": true}
  ])");
  Play(lift);
  EXPECT_FALSE(toy->material()->IsKeywordEnabled("_EMISSION"));  // in the hand, out of the aim
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
}

}  // namespace
}  // namespace hl
