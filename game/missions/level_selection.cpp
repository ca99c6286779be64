/*
 * Drives the level buttons from the statuses kept by Util and leads out of the screen. Start
 * paints the buttons, and a later unlock repaints just its own. Both exits show the loading object
 * and start the Loading routine, which polls an asynchronous scene load once per frame. The chosen
 * level is handed on through the "Activity" setting and Util's active index, both written before
 * the load starts.
 */
#include "game/missions/level_selection.h"

#include "game/ads/adds_calling.h"
#include "game/core/save_manager.h"
#include "game/presentation/button_sound.h"
#include "game/presentation/loading_display.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace hl {

// The image and button are optional, but both children are needed: if either is missing, neither
// look is switched, although the interactable state has already been set.
void ShowLevelButton(Transform& button, bool unlocked) {
  SceneObject& o = button.gameObject();
  if (Image* image = o.GetComponent<Image>()) image->SetEnabled(true);
  if (Button* b = o.GetComponent<Button>()) b->setInteractable(unlocked);
  Transform* open = button.GetChild(0);
  Transform* locked = button.GetChild(1);
  if (!open || !locked) {
    LogErrorf("LevelSelection: level button '{}' needs its unlocked and locked looks as children 0 and 1",
              o.path());
    return;
  }
  open->gameObject().SetActive(unlocked);
  locked->gameObject().SetActive(!unlocked);
}

void LevelSelection::Start() {
  // Must come before the loop below, which reads this status to paint level 0.
  Util::SetLevelStatus(0, 1);
  Logf("Unlocked Level : {}", Settings().GetInt("UnlockedLevels", 0));
  for (int i = 0; i < static_cast<int>(levels.size()); ++i) LockUnlockLevel(i);
  // The panel's first child is shown unlocked whatever its stored status, and it need not be in
  // the levels list.
  Transform* first = LevelPanel ? LevelPanel->transform().GetChild(0) : nullptr;
  if (!first) {
    LogErrorf("LevelSelection: '{}' has no LevelPanel with a first level button", gameObject().path());
    return;
  }
  first->gameObject().SetActive(true);
  ShowLevelButton(*first, true);
}

// Shared range and null check for the per-button operations; op names the caller in the log line.
// A null result has already been reported, so callers just skip their work.
Transform* LevelSelection::Level(int index, const char* op) {
  Transform* t = index >= 0 && index < static_cast<int>(levels.size()) ? levels[index].get() : nullptr;
  if (!t)
    LogErrorf("LevelSelection.{}: '{}' has no level button {} (levels holds {})", op, gameObject().path(),
              index, levels.size());
  return t;
}

void LevelSelection::LockUnlockLevel(int index) {
  if (Transform* t = Level(index, "LockUnlockLevel")) ShowLevelButton(*t, Util::GetLevelStatus(index) == 1);
}

void LevelSelection::PressButton() { PlayButtonSound(*this, ButtonSound, "LevelSelection"); }

void LevelSelection::PlayLevel(int lvl) {
  PressButton();
  // Stored and saved ahead of the scene change because the activity chain takes its level index
  // from this key.
  Settings().SetInt("Activity", lvl);
  Settings().Save();
  Util::SetCurrentlyActiveLevelIndex(lvl);
  if (SceneObject* l = loading.get()) l->SetActive(true);
  StartRoutine(Loading("GamePlay"));
}

void LevelSelection::SetCurrentActiveLevel(int index) { Util::SetCurrentlyActiveLevelIndex(index); }

// An index without a button skips only the repaint; its status is still set to 1.
void LevelSelection::UnlockSpecificLevel(int index) {
  if (Transform* t = Level(index, "UnlockSpecificLevel")) ShowLevelButton(*t, true);
  PressButton();
  Util::SetLevelStatus(index, 1);
  // A failed request is logged and goes no further, so the unlock above stands.
  try {
    AddsCalling::Show_Rewarded_Ads();
  } catch (const AdsFailure& e) {
    LogErrorf("LevelSelection.UnlockSpecificLevel: no rewarded advertisement: {}", e.what());
  }
}

void LevelSelection::BackButton() {
  PressButton();
  if (SceneObject* l = loading.get()) l->SetActive(true);
  StartRoutine(Loading("MainMenu"));
}

// The name is taken by value so that the routine's frame owns it; a reference to the temporary
// built from "GamePlay" would not outlive the call that starts the routine.
Routine LevelSelection::Loading(std::string levelName) {
  auto operation = SceneManager::Get().LoadSceneAsync(levelName);
  while (!operation->isDone()) {
    ShowLoadingProgress(loadingSlider.get(), LoadingText.get(), operation->progress());
    co_await NextFrame{};
  }
}

HL_REGISTER(LevelSelection, Behaviour) {
  t.field("loading", &LevelSelection::loading);
  t.field("LoadingText", &LevelSelection::LoadingText);
  t.field("loadingSlider", &LevelSelection::loadingSlider);
  t.field("levels", &LevelSelection::levels);
  t.field("LevelPanel", &LevelSelection::LevelPanel);
  t.field("ButtonSound", &LevelSelection::ButtonSound);
  t.op("LockUnlockLevel", &LevelSelection::LockUnlockLevel);
  t.op("PressButton", &LevelSelection::PressButton);
  t.op("PlayLevel", &LevelSelection::PlayLevel);
  t.op("SetCurrentActiveLevel", &LevelSelection::SetCurrentActiveLevel);
  t.op("UnlockSpecificLevel", &LevelSelection::UnlockSpecificLevel);
  t.op("BackButton", &LevelSelection::BackButton);
}

}  // namespace hl
