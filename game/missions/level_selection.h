#pragma once
// The level-selection screen: one button per level, locked or unlocked by the "LevelStatus"
// flags; starts a level in the gameplay scene, unlocks one against a rewarded advertisement,
// or goes back to the main menu. A level button has an image and a button; child 0 is its
// unlocked look and child 1 its locked look.
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/scene/asset.h"
#include "platform/scene/audio_clip.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

#include <string>
#include <vector>

namespace hl {

class LevelSelection : public Behaviour {
 public:
  Ref<SceneObject> loading;
  Ref<Text> LoadingText;
  Ref<Slider> loadingSlider;
  std::vector<Ref<Transform>> levels;
  Ref<SceneObject> LevelPanel;
  Asset<AudioClip> ButtonSound;

  void Start() override;

  void LockUnlockLevel(int index);
  void PressButton();
  void PlayLevel(int lvl);
  void SetCurrentActiveLevel(int index);
  // The level is unlocked before the advertisement is asked for, whatever it shows.
  void UnlockSpecificLevel(int index);
  void BackButton();
  Routine Loading(std::string levelName);

 private:
  Transform* Level(int index, const char* op);
};

// Shows a button's unlocked or locked look: image on, interactable, child 0 / child 1.
void ShowLevelButton(Transform& button, bool unlocked);

}  // namespace hl
