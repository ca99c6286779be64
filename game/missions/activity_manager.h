#pragma once
// The chain of activities: the children of one container, the child index being the level
// index stored under "Activity".
#include "game/core/hub_manager.h"

#include <vector>

namespace hl {

class Activity;
class SaveManager;

class ActivityManager : public HubManager<ActivityManager> {
 public:
  Ref<SceneObject> Activities;
  std::vector<Ref<SceneObject>> Activity;
  Ref<hl::Activity> CurrentACtivity;
  int currentActiveLevel = 0;
  Ref<SaveManager> saveManager;

  void Init();
  void GetRefferences();
  void GetActivites();
  void NextActivity();
  void NextActivityLoad();
  void NextActvityPref();
  void RandomLevel();
  void NexActivityUnlock();
  void NexActivityUnlock(int index);
  void SkipLevel();
  void PlayLevel(int lvl);
  void CurrentActivityFailed();

 private:
  // Checks an index against the list; one error line when outside it.
  bool InRange(int index, const char* operation) const;
  void ActivateStored();
  void RecoverStoredActivity();
};

}  // namespace hl
