/*
 * Starts cutscenes on one shared TimelinePlayer and ties the skip button to it. PlayFromTimelines
 * checks the index, starts the asset and hooks SkipCutscene to the button, which later moves that
 * same player close to its end. Showing the button is a separate step, done by SkipButtonHadler,
 * and isTimeLine passes the control state on to UIManager.
 */
#include "game/story/timeline_manager.h"

#include "game/presentation/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"

namespace hl {
namespace {
constexpr double kSkipLeadIn = 0.1;  // seconds of the cutscene still played after a skip
}  // namespace

void TimelineManager::Awake() {
  HubManager::Awake();
  if (TimelinePlayer* director = playableDirector.get())
    for (const Asset<TimelineAsset>& cutscene : Custscens) director->Prepare(cutscene);
  // Room for the one listener that PlayFromTimelines adds.
  if (Button* skip = SkipButton.get()) skip->onClick.reserveListeners(1);
}

// Goes through skipListened_ because SkipButton may point to another button by now. The listener
// must not outlive the manager it refers to.
void TimelineManager::OnDestroy() {
  if (Button* skip = skipListened_.get()) skip->onClick.RemoveListener(skipListener_);
}

void TimelineManager::Init() { isTimeLine(false); }

void TimelineManager::PlayFromTimelines(Cutscene CurrentCutscene) {
  PlayFromTimelines(static_cast<int>(CurrentCutscene));
}

void TimelineManager::PlayFromTimelines(int index) {
  // With two cutscenes, 0 and 1 pass while -1 and 2 are logged and refused before the player is
  // touched.
  if (index < 0 || index >= static_cast<int>(Custscens.size())) {
    LogErrorf("TimelineManager on '{}': cutscene {} is outside the {} cutscenes", gameObject().path(), index,
              Custscens.size());
    return;
  }
  TimelinePlayer* director = playableDirector.get();
  if (!director) {
    LogErrorf("TimelineManager on '{}' has no playableDirector", gameObject().path());
    return;
  }
  director->Play(Custscens[static_cast<size_t>(index)]);
  if (Button* skip = SkipButton.get()) {
    skip->onClick.RemoveAllListeners();  // never two skips on one click
    // Holds `this` bare, so it fits in the listener without allocating: OnDestroy takes it off.
    skipListener_ = skip->onClick.AddListener([this] { SkipCutscene(); });
    skipListened_ = skip;
  }
}

// On a 12 s cutscene the time becomes 11.9 s; the player is moved, not stopped.
void TimelineManager::SkipCutscene() {
  if (TimelinePlayer* director = playableDirector.get())
    director->setTime(director->duration() - kSkipLeadIn);
  if (AnimationController* bars = CinematicBars.get()) bars->Play("CinematicBarsOut");
}

void TimelineManager::SkipButtonHadler(bool skiable) {
  if (Button* skip = SkipButton.get()) skip->gameObject().SetActive(skiable);
}

void TimelineManager::isTimeLine(bool status) {
  if (UIManager* ui = UIManager::Instance()) ui->Focus(status);
}

// Only the direct children are switched off. The parent stays active, so a single child can be
// enabled again on its own.
void TimelineManager::SetAllTimeLineAssets() {
  SceneObject* all = AllCutscenesAssets.get();
  if (!all) return;
  for (Transform* child : all->transform().children()) child->gameObject().SetActive(false);
}

HL_REGISTER(TimelineManager, Behaviour) {
  t.field("InitFromGameManager", &TimelineManager::InitFromGameManager);
  t.field("SkipButton", &TimelineManager::SkipButton);
  t.field("playableDirector", &TimelineManager::playableDirector);
  t.field("Custscens", &TimelineManager::Custscens);
  t.field("AllCutscenesAssets", &TimelineManager::AllCutscenesAssets);
  t.field("CinematicBars", &TimelineManager::CinematicBars);
  t.field("Subtitles", &TimelineManager::Subtitles);
  // The explicit signature picks the int overload; the name alone would be ambiguous.
  t.op<void(int)>("PlayFromTimelines", &TimelineManager::PlayFromTimelines);
  t.op("SkipCutscene", &TimelineManager::SkipCutscene);
  t.op("SkipButtonHadler", &TimelineManager::SkipButtonHadler);
  t.op("isTimeLine", &TimelineManager::isTimeLine);
  t.op("SetAllTimeLineAssets", &TimelineManager::SetAllTimeLineAssets);
}

}  // namespace hl
