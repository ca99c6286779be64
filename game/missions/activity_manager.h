#pragma once
// The chain of activities: the children of one container, the child index being the level
// index stored under "Activity".
#include "game/core/instance_accessor.h"
#include "platform/core/component.h"

#include <vector>

namespace hl {

class Activity;
class SaveManager;

class ActivityManager : public Behaviour, public InstanceAccessor<ActivityManager> {
 public:
  bool InitFromGameManager = true;
  Ref<SceneObject> Activities;
  std::vector<Ref<SceneObject>> Activity;
  Ref<hl::Activity> CurrentACtivity;
  int currentActiveLevel = 0;
  Ref<SaveManager> saveManager;

  using InstanceAccessor<ActivityManager>::Instance;

  void Awake() override;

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
};

}  // namespace hl
