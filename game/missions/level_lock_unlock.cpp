/*
 * Applies stored unlock state to level objects by switching their children on and off.
 * LevelLockUnlock asks Util for one status per level, while LevelUnlocker keeps a single count in
 * the settings, so the two track progress separately. Both apply it in Start; NextUnlock raises
 * the count and refreshes its list itself.
 */
#include "game/missions/level_lock_unlock.h"

#include "game/core/save_manager.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/input/touch_input.h"
#include "platform/math/math.h"
#include "platform/settings/settings_store.h"

#include <algorithm>

namespace hl {

void LevelLockUnlock::OnEnable() { Util::SetLevelStatus(0, 1); }

void LevelLockUnlock::Start() {
  if (SceneObject* container = levelContainer.get()) {
    Transform& c = container->transform();
    // The smaller count bounds the copy: 10 children fill all of 8 slots, while 5 children leave
    // slots 5 to 7 as the scene set them.
    const int n = std::min(c.childCount(), static_cast<int>(levels.size()));
    for (int i = 0; i < n; ++i) levels[static_cast<size_t>(i)] = &c.GetChild(i)->gameObject();
  } else {
    LogErrorf("LevelLockUnlock: '{}' has no levelContainer", gameObject().path());
  }
  // Empty slots are skipped here because LockUnlockLevel would log an error for each.
  for (size_t i = 0; i < levels.size(); ++i)
    if (levels[i]) LockUnlockLevel(static_cast<int>(i));
}

void LevelLockUnlock::Update() {
#ifdef HL_DEV_TOOLS
  if (!TouchInput::GetKeyDown(Key::K)) return;
  Settings().DeleteAll();
  Log("All stored settings were deleted");
#endif
}

void LevelLockUnlock::LockUnlockLevel(int index) {
  SceneObject* level = index >= 0 && index < static_cast<int>(levels.size()) ? levels[index].get() : nullptr;
  Transform* overlay = level ? level->transform().GetChild(0) : nullptr;
  if (!overlay) {
    LogErrorf("LevelLockUnlock.LockUnlockLevel: '{}' has no level {} with a lock overlay as child 0",
              gameObject().path(), index);
    return;
  }
  // Any status other than 1 counts as locked.
  overlay->gameObject().SetActive(Util::GetLevelStatus(index) != 1);
}

void LevelUnlocker::Start() {
  OnLoadCheckPref();
  LevelUnlock();
}

void LevelUnlocker::OnLoadCheckPref() {
  // Seeds the count so that LevelUnlock opens entry 0 on a first run; a stored value is left
  // alone.
  if (!Settings().HasKey("unlock")) Settings().SetInt("unlock", 1);
}

void LevelUnlocker::LevelUnlock() {
  const int u = Settings().GetInt("unlock", 0);
  // A count of 3 opens entries 0 to 2, and a count above the list size stops at its end. Entries
  // past the count are not touched and keep their scene look.
  for (int k = 0; k < u && k < static_cast<int>(Items.size()); ++k) {
    SceneObject* item = Items[k].get();
    Transform* locked = item ? item->transform().GetChild(1) : nullptr;
    Transform* open = item ? item->transform().GetChild(2) : nullptr;
    if (!locked || !open) {
      LogErrorf("LevelUnlocker: '{}' entry {} needs its locked and unlocked looks as children 1 and 2",
                gameObject().path(), k);
      continue;
    }
    locked->gameObject().SetActive(false);
    open->gameObject().SetActive(true);
  }
}

void LevelUnlocker::NextUnlock(int lvl) {
  // Turns an index into a count: lvl 3 asks for at least 4, which opens entries 0 to 3. The
  // saturating add keeps the largest int from wrapping to a negative count.
  const int next = SaturatingAdd(lvl, 1);
  if (Settings().GetInt("unlock", 0) < next) Settings().SetInt("unlock", next);
  LevelUnlock();
}

HL_REGISTER(LevelLockUnlock, Behaviour) {
  t.field("levelContainer", &LevelLockUnlock::levelContainer);
  t.field("levels", &LevelLockUnlock::levels);
  t.op("LockUnlockLevel", &LevelLockUnlock::LockUnlockLevel);
}

HL_REGISTER(LevelUnlocker, Behaviour) {
  t.field("Items", &LevelUnlocker::Items);
  t.op("LevelUnlock", &LevelUnlocker::LevelUnlock);
  t.op("NextUnlock", &LevelUnlocker::NextUnlock);
}

}  // namespace hl
