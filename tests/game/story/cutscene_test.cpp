// Cutscene control: playing by identifier, the two skips, the cutscene object's enable and
// disable protocol, and handing a character's body to the timeline and back.
#include "game/story/timeline_controller.h"
#include "game/story/timeline_events.h"
#include "game/story/timeline_handler.h"
#include "game/story/timeline_manager.h"
#include "platform/ik/full_body_ik.h"
#include "platform/ui/button.h"
#include "tests/game/story/story_fixture.h"

#include <gmock/gmock.h>

namespace hl::test {
namespace {

using ::testing::ElementsAre;

// Each test builds a small scene in code, runs a frame so that the hub's init list has done its
// work, then acts as the game would: it plays by value or index, presses the skip button, or
// switches a cutscene object on and off. Results are read back from the timeline player, the skip
// button, the HUD and the log. Cutscene objects also report through listeners that append to one
// shared list, so the order of events across several objects can be checked.
class CutsceneTest : public StoryTest {
 protected:
  // The asset has no tracks because these tests depend only on its duration, from which the skip
  // times are worked out. It is also registered by name in the asset database, which the base
  // fixture's destructor clears.
  Asset<TimelineAsset> Timeline(const std::string& name, double duration) {
    Problems errors;
    // Doubled braces are fmt's escape for literal ones; only the single pair after "duration"
    // takes the number.
    auto asset =
        ParseTimelineAsset(fmt::format(R"({{"duration": {}, "tracks": []}})", duration), name, errors);
    EXPECT_TRUE(asset && errors.empty());
    AssetDatabase::Get().Add<TimelineAsset>(name, asset);
    return Asset<TimelineAsset>(name, asset);
  }
  // Adds the cutscene side to the hub. It replaces a plain BuildHub call, and the caller must
  // still run a frame before relying on the managers' start-up.
  void BuildCutscenes() {
    BuildHub();
    SceneObject* o = SceneObject::Create("Timelines");
    manager = o->AddComponent<TimelineManager>();
    director = SceneObject::Create("Director")->AddComponent<TimelinePlayer>();
    skip = SceneObject::Create("Skip")->AddComponent<Button>();
    bars = SceneObject::Create("Bars")->AddComponent<AnimationController>();
    bars->controller = Controller("Bars", R"({"layers": [{"name": "Base", "states": [
        {"name": "CinematicBarsIn"}, {"name": "CinematicBarsOut"}]}]})");
    subtitles = SceneObject::Create("Subtitles");
    subtitleLabel = subtitles->AddComponent<Text>();
    // Off from the start, so that a later active state can only come from a cutscene object being
    // enabled.
    subtitles->SetActive(false);
    manager->playableDirector = director;
    manager->SkipButton = skip;
    manager->CinematicBars = bars;
    manager->Subtitles = subtitles;
    // The order is part of the tests: Intro is index 0, and Level1Intro sits at index 1, where the
    // enum value of that name must lead. With two entries, 2 and -1 are the nearest indices out of
    // range.
    manager->Custscens = {Timeline("Intro", 4.0), Timeline("Level1Intro", 2.5)};
  }
  // The object is switched off before the component is added, so the start event waits until a
  // test calls SetActive(true), when SkipAble and both listeners are already set.
  TimelineEvents* CutsceneObject(const char* name, bool skipAble) {
    SceneObject* o = SceneObject::Create(name);
    o->SetActive(false);
    auto* e = o->AddComponent<TimelineEvents>();
    e->SkipAble = skipAble;
    std::string n = name;
    e->OnTimelineStart.AddListener([this, n] { events.push_back(n + " start"); });
    e->OnTimelineEnd.AddListener([this, n] { events.push_back(n + " end"); });
    return e;
  }

  // These pointers stay null until BuildCutscenes runs, so a test that calls only BuildHub must
  // not use them. The scene objects hold the components; the fixture only points at them.
  TimelineManager* manager = nullptr;
  TimelinePlayer* director = nullptr;
  Button* skip = nullptr;
  AnimationController* bars = nullptr;
  SceneObject* subtitles = nullptr;
  Text* subtitleLabel = nullptr;
  std::vector<std::string> events;
};

// Follows one director and one skip button through two plays, a skip, a repeated skip and two
// refused indices.
TEST_F(CutsceneTest, ManagerPlaysByValueOrIndexAndItsSkipLeavesTheLastTenthOfASecond) {
  BuildCutscenes();
  // Focus is taken first so that the next frame has something to undo; otherwise isFocus being
  // false would prove nothing.
  hud->Focus(true);
  Frames(1);
  EXPECT_FALSE(hud->isFocus) << "Init gives control to the player";

  manager->PlayFromTimelines(Cutscene::Level1Intro);
  EXPECT_TRUE(director->playing());
  EXPECT_EQ(director->playableAsset.name(), "Level1Intro");
  manager->PlayFromTimelines(0);
  EXPECT_EQ(director->playableAsset.name(), "Intro");
  EXPECT_EQ(skip->onClick.listenerCount(), 1u) << "the earlier skip listener was removed";

  Frames(3);
  skip->Press();
  // Intro lasts 4.0 seconds, so the skip jumps to 3.9 and lets the end play out instead of
  // stopping the director.
  EXPECT_DOUBLE_EQ(director->time(), 4.0 - 0.1);
  Frames(2);
  EXPECT_TRUE(bars->IsInState(0, "CinematicBarsOut"));
  skip->Press();  // again within the last frames: the same time again
  EXPECT_DOUBLE_EQ(director->time(), 3.9);
  // Ten frames are enough to use up the remaining 0.1 second, so the director stops by reaching
  // its end.
  Frames(10);
  EXPECT_FALSE(director->playing());

  // Out of range: nothing plays and the skip button keeps its listener.
  skip->onClick.RemoveAllListeners();
  int kept = 0;
  skip->onClick.AddListener([&] { ++kept; });
  log_.Clear();
  // One index past the end and one below zero. Both must be refused before the skip button's
  // listeners are replaced, which the press below shows by still reaching the test's own counter.
  for (int index : {2, -1}) manager->PlayFromTimelines(index);
  EXPECT_FALSE(director->playing());
  skip->Press();
  EXPECT_EQ(kept, 1);
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ElementsAre("TimelineManager on 'Timelines': cutscene 2 is outside the 2 cutscenes",
                          "TimelineManager on 'Timelines': cutscene -1 is outside the 2 cutscenes"));
}

// A controller has two routes: Play goes through the manager's director, while PlayThisTimeline
// runs its own asset on the director it is given and remembers that one for its skip.
TEST_F(CutsceneTest, ControllerPlaysThroughTheManagerOrItsOwnAssetWithItsOwnSkip) {
  BuildCutscenes();
  Frames(1);
  auto* trigger = SceneObject::Create("Trigger")->AddComponent<TimelineController>();
  trigger->cutscene = Cutscene::Level1Intro;
  trigger->Play();
  EXPECT_EQ(director->playableAsset.name(), "Level1Intro");

  trigger->SkipCutscene();  // nothing remembered yet
  // No frame has run since Play, so the time is still exactly zero and a jump by the skip would
  // show.
  EXPECT_DOUBLE_EQ(director->time(), 0.0);
  trigger->OverideThisTimeline = Timeline("Own", 3.0);
  trigger->PlayThisTimeline(nullptr);
  // A null director is ignored, and the manager's director keeps its asset.
  EXPECT_EQ(director->playableAsset.name(), "Level1Intro");

  auto* own = SceneObject::Create("Own Director")->AddComponent<TimelinePlayer>();
  log_.Clear();
  trigger->PlayThisTimeline(own);
  // The missing skip button is logged but does not stop the call: the asset plays and the director
  // is remembered.
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre("NoSkipButtton"));
  EXPECT_TRUE(own->playing());
  EXPECT_EQ(trigger->playableDirector.get(), own);

  auto* ownSkip = SceneObject::Create("Own Skip")->AddComponent<Button>();
  int stale = 0;
  ownSkip->onClick.AddListener([&] { ++stale; });
  trigger->SkipButton = ownSkip;
  trigger->PlayThisTimeline(own);
  ownSkip->Press();
  EXPECT_EQ(stale, 0);
  // This skip leaves 0.2 second, not the manager's 0.1: 3.0 - 0.2 = 2.8. It also leaves the
  // cinematic bars alone.
  EXPECT_DOUBLE_EQ(own->time(), 3.0 - 0.2);
  EXPECT_FALSE(bars->IsInState(0, "CinematicBarsOut"));
}

// The cutscene state is shared and not counted per object: the last object enabled decides the
// skip button, and the first one disabled gives control back.
TEST_F(CutsceneTest, CutsceneObjectsTakeControlShowSubtitlesAndTheSkipButtonWhileActive) {
  BuildCutscenes();
  Frames(1);
  TimelineEvents* intro = CutsceneObject("Intro Cutscene", true);
  TimelineEvents* quiet = CutsceneObject("Quiet Cutscene", false);
  // Old text is put in so that the empty label below shows that enabling clears it.
  subtitleLabel->setText("left over");
  intro->gameObject().SetActive(true);
  EXPECT_TRUE(skip->gameObject().activeSelf());
  EXPECT_TRUE(subtitles->activeSelf());
  EXPECT_EQ(subtitleLabel->text(), "");
  EXPECT_TRUE(hud->isFocus);
  EXPECT_FALSE(controller->CanControl);

  // A second one at once: its SkipAble wins; ending either one ends the cutscene state.
  quiet->gameObject().SetActive(true);
  EXPECT_FALSE(skip->gameObject().activeSelf());
  quiet->gameObject().SetActive(false);
  EXPECT_FALSE(subtitles->activeSelf());
  // Control is back although the intro object is still active; its own disabling later still fires
  // its end event.
  EXPECT_FALSE(hud->isFocus);
  EXPECT_TRUE(controller->CanControl);
  intro->gameObject().SetActive(false);
  EXPECT_THAT(events, ElementsAre("Intro Cutscene start", "Quiet Cutscene start", "Quiet Cutscene end",
                                  "Intro Cutscene end"));

  // SetAllTimeLineAssets turns every cutscene object off; with no children it does nothing.
  SceneObject* all = SceneObject::Create("All");
  manager->AllCutscenesAssets = all;
  // The parent has no children yet, so this call covers the empty case.
  manager->SetAllTimeLineAssets();
  intro->transform().SetParent(&all->transform());
  quiet->transform().SetParent(&all->transform());
  intro->gameObject().SetActive(true);
  quiet->gameObject().SetActive(true);
  manager->SetAllTimeLineAssets();
  EXPECT_FALSE(intro->gameObject().activeSelf() || quiet->gameObject().activeSelf());
}

// The hub exists but no TimelineManager does, so enabling must skip the subtitle, button and focus
// steps without logging an error.
TEST_F(CutsceneTest, WithoutAManagerACutsceneObjectOnlyFiresItsEvents) {
  BuildHub();
  Frames(1);
  log_.Clear();
  TimelineEvents* alone = CutsceneObject("Alone", true);
  alone->gameObject().SetActive(true);
  alone->gameObject().SetActive(false);
  EXPECT_THAT(events, ElementsAre("Alone start", "Alone end"));
  EXPECT_FALSE(hud->isFocus);
  EXPECT_TRUE(log_.texts(LogLevel::Error).empty());
}

TEST_F(CutsceneTest, HandlerHandsTheBodyToTheTimelineAndBackWhileTheCharacterIsActive) {
  BuildHub();
  SceneObject* hero = SceneObject::Create("Hero");
  auto* anim = hero->AddComponent<AnimationController>();
  auto asset = Controller("Hero", R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
  anim->controller = asset;
  auto* feet = hero->AddComponent<Grounder>();
  auto* handler = hero->AddComponent<TimelineHandler>();
  // The handler's two fields are not set by the test; after this frame it has found the controller
  // and the grounder on its own object.
  Frames(1);
  EXPECT_EQ(handler->AnimatorController.name(), "Hero");
  EXPECT_EQ(handler->grounder.get(), feet);

  log_.Clear();
  // Clearing the controller frees the body for the timeline. The handler's AnimatorController
  // field keeps the asset, which is what IsTimeLine(false) puts back.
  handler->IsTimeLine(true);
  EXPECT_FALSE(anim->runtimeAnimatorController());
  EXPECT_FALSE(feet->enabled());
  EXPECT_THAT(log_.texts(LogLevel::Info), ElementsAre("Null Animator"));
  handler->IsTimeLine(false);
  EXPECT_EQ(anim->runtimeAnimatorController().name(), "Hero");
  EXPECT_TRUE(feet->enabled());

  // Hidden during the cutscene: it keeps whatever it had.
  hero->SetActive(false);
  // The call is ignored while the object is inactive and is not caught up on later, so
  // reactivating finds controller and grounder untouched.
  handler->IsTimeLine(true);
  hero->SetActive(true);
  EXPECT_EQ(anim->runtimeAnimatorController().name(), "Hero");
  EXPECT_TRUE(feet->enabled());

  // No grounder: only the controller is handed over.
  SceneObject* extra = SceneObject::Create("Extra");
  extra->AddComponent<AnimationController>()->controller = asset;
  auto* plain = extra->AddComponent<TimelineHandler>();
  // Called with no frame run since the component was added, and with no grounder to disable.
  plain->IsTimeLine(true);
  EXPECT_FALSE(extra->GetComponent<AnimationController>()->runtimeAnimatorController());
}

}  // namespace
}  // namespace hl::test
