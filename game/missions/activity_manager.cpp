/*
 * Chooses which mission object is active and keeps the choice as an index in the "Activity"
 * setting. GetActivites builds the list from the container's children, and the index counts in
 * that child order, so reordering the children changes what a stored number selects. Methods that
 * start a mission read or write the setting and then activate the matching entry. CurrentACtivity
 * remembers the component started, so that a failure can be passed on to it.
 */
#include "game/missions/activity_manager.h"

#include "game/core/hub.h"
#include "game/core/save_manager.h"
#include "game/missions/activity.h"
#include "game/presentation/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/math/math.h"
#include "platform/math/random.h"
#include "platform/settings/settings_store.h"

namespace hl {

// The order matters: recovery needs the list's size, and NextActivity needs a recovered index
// because it only logs one that is out of range. The last line replaces the currentActiveLevel
// that GetActivites set.
void ActivityManager::Init() {
  saveManager = SaveManager::Instance();
  GetActivites();
  RecoverStoredActivity();
  NextActivity();
  currentActiveLevel = Util::GetCurrentlyActiveLevelIndex();
}

void ActivityManager::GetRefferences() { saveManager = SaveManager::Instance(); }

void ActivityManager::GetActivites() {
  // The list is rebuilt from scratch, so calling this again does not duplicate entries.
  Activity.clear();
  if (SceneObject* container = Activities.get()) {
    Transform& t = container->transform();
    for (int i = 0; i < t.childCount(); ++i) Activity.emplace_back(&t.GetChild(i)->gameObject());
  }
  SaveManager* save = SaveManager::Instance();
  currentActiveLevel = save ? save->Activity() : Settings().GetInt("Activity", 0);
  Log(std::to_string(currentActiveLevel));
}

// `operation` names the caller in the log. With an empty list every index is refused.
bool ActivityManager::InRange(int index, const char* operation) const {
  if (index >= 0 && index < static_cast<int>(Activity.size())) return true;
  LogErrorf("ActivityManager.{}: activity {} is outside the {} activities", operation, index,
            Activity.size());
  return false;
}

// A finished chain stores one past its last activity (and old saves may hold anything): at
// start a value outside the list is clamped into it, so a launch never leaves the player
// without a mission. Past the end means the furthest activity reached, so it is the last.
void ActivityManager::RecoverStoredActivity() {
  const int stored = Settings().GetInt("Activity", 0);
  const int count = static_cast<int>(Activity.size());
  if (count == 0 || (stored >= 0 && stored < count)) return;  // an empty chain stays an error
  // With 10 activities, a stored 10 becomes 9 and a stored -3 becomes 0.
  const int corrected = stored < 0 ? 0 : count - 1;
  LogWarningf(
      "ActivityManager.Init: the stored activity {} is outside the {} activities; starting activity {}",
      stored, count, corrected);
  if (SaveManager* save = SaveManager::Instance())
    save->Activity(corrected);
  else
    Settings().SetInt("Activity", corrected);
}

// The index is used unchecked, so callers must pass InRange first. Everything is switched off
// before the chosen object is switched on, so a mission that was already active is activated
// afresh and goes through its OnEnable again.
void ActivityManager::ActivateStored() {
  const int index = Settings().GetInt("Activity", 0);
  for (auto& a : Activity)
    if (SceneObject* o = a.get()) o->SetActive(false);
  if (SceneObject* o = Activity[static_cast<size_t>(index)].get()) {
    o->SetActive(true);
    CurrentACtivity = o->GetComponent<hl::Activity>();
  }
}

// The stored index is not advanced; this starts whatever is already selected.
void ActivityManager::NextActivity() {
  if (!InRange(Settings().GetInt("Activity", 0), "NextActivity")) return;
  ActivateStored();
}

void ActivityManager::NextActivityLoad() {
  // The new index is stored before the range check. With 5 activities, finishing index 4 stores 5,
  // logs an error and leaves the current objects alone; the next Init brings the value back to 4.
  Settings().SetInt("Activity", SaturatingAdd(Settings().GetInt("Activity", 0), 1));
  if (!InRange(Settings().GetInt("Activity", 0), "NextActivityLoad")) return;
  ActivateStored();
}

// Only the stored index moves; no object is switched until something later reads the setting.
void ActivityManager::NextActvityPref() {
  Settings().SetInt("Activity", SaturatingAdd(Settings().GetInt("Activity", 0), 1));
}

void ActivityManager::RandomLevel() {
  if (Activity.empty()) {
    LogError("ActivityManager.RandomLevel: there are no activities");
    return;
  }
  // The result indexes the list directly, so this relies on the upper bound being exclusive.
  const int index = RandomRange(0, static_cast<int>(Activity.size()));
  Settings().SetInt("Activity", index);
  if (SceneObject* o = Activity[static_cast<size_t>(index)].get()) {
    o->SetActive(true);
    CurrentACtivity = o->GetComponent<hl::Activity>();
  }
}

// Progress grows only when the current mission is the furthest unlocked: with both values at 4 it
// becomes 5, while replaying mission 2 leaves it at 4. Call this before the stored activity is
// advanced, or the comparison uses the next index.
void ActivityManager::NexActivityUnlock() {
  const int unlocked = Settings().GetInt("UnlockedLevels", 0);
  if (unlocked == Settings().GetInt("Activity", 0))
    Settings().SetInt("UnlockedLevels", SaturatingAdd(unlocked, 1));
}

void ActivityManager::NexActivityUnlock(int index) { Util::SetLevelStatus(index, 1); }

void ActivityManager::SkipLevel() {
  SaveManager* save = SaveManager::Instance();
  currentActiveLevel = save ? save->Activity() : Settings().GetInt("Activity", 0);
  // Skipping from 8 unlocks 9; from 9 upwards nothing is unlocked.
  if (currentActiveLevel <= 8) NexActivityUnlock(currentActiveLevel + 1);
}

// `lvl` is stored without a range check; the recovery step in Init clamps it once a list exists.
void ActivityManager::PlayLevel(int lvl) {
  UIManager* ui = UIManager::Instance();
  if (ui) ui->PressButton();
  Settings().SetInt("Activity", lvl);
  // The choice is saved before loading starts, and also when there is no HUD, so it is kept even
  // if this call cannot load the scene.
  Settings().Save();
  if (!ui) {
    LogError("ActivityManager.PlayLevel: there is no HUD to load the level behind");
    return;
  }
  // The loading panel is optional; the scene load starts without it.
  if (SceneObject* l = ui->Loading.get()) l->SetActive(true);
  ui->StartRoutine(ui->LoadingScene("GamePlay"));
}

// CurrentACtivity is set when a mission is activated, so a call before that only logs an error.
void ActivityManager::CurrentActivityFailed() {
  if (hl::Activity* a = CurrentACtivity.get())
    a->ActivityFailed();
  else
    LogError("ActivityManager.CurrentActivityFailed: no activity is running");
}

HL_REGISTER(ActivityManager, Behaviour) {
  t.field("InitFromGameManager", &ActivityManager::InitFromGameManager);
  t.field("Activities", &ActivityManager::Activities);
  t.op("GetRefferences", &ActivityManager::GetRefferences);
  t.op("GetActivites", &ActivityManager::GetActivites);
  t.op("NextActivity", &ActivityManager::NextActivity);
  t.op("NextActivityLoad", &ActivityManager::NextActivityLoad);
  t.op("NextActvityPref", &ActivityManager::NextActvityPref);
  t.op("RandomLevel", &ActivityManager::RandomLevel);
  // The signatures select the overload: the first compares stored progress, the second unlocks a
  // given index.
  t.op<void()>("NexActivityUnlock", &ActivityManager::NexActivityUnlock);
  t.op<void(int)>("NexActivityUnlock", &ActivityManager::NexActivityUnlock);
  t.op("SkipLevel", &ActivityManager::SkipLevel);
  t.op("PlayLevel", &ActivityManager::PlayLevel);
  t.op("CurrentActivityFailed", &ActivityManager::CurrentActivityFailed);
}

}  // namespace hl
