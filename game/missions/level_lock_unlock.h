#pragma once
// Lock overlays on the levels of a container: child 0 of each level is shown while the level
// is locked. In development builds the K key erases the whole settings store (a debugging
// aid; a player's build has no such key, so a stray press cannot wipe their progress).
#include "platform/core/component.h"

#include <vector>

namespace hl {

class LevelLockUnlock : public Behaviour {
 public:
  Ref<SceneObject> levelContainer;
  // Filled from the container's children at start, as far as both reach.
  std::vector<Ref<SceneObject>> levels = std::vector<Ref<SceneObject>>(8);

  void OnEnable() override;
  void Start() override;
  // Always declared, so every build registers the same hooks; the erase key exists only in
  // development builds.
  void Update() override;

  void LockUnlockLevel(int index);
};

// Shows the first "unlock" entries of a list as unlocked: child 1 is an entry's locked look,
// child 2 its unlocked look. "unlock" only grows.
class LevelUnlocker : public Behaviour {
 public:
  std::vector<Ref<SceneObject>> Items;

  void Start() override;
  void OnLoadCheckPref();
  void LevelUnlock();
  void NextUnlock(int lvl);
};

}  // namespace hl
