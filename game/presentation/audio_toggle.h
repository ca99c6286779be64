#pragma once
// The sound on/off switch: sets the global volume and mutes the music tagged "BGM". It starts
// "on" in every scene, whatever volume an earlier scene left; only BGM.PlayAudio unmutes the
// music again.
#include "platform/core/component.h"
#include "platform/ui/button.h"

#include <string>
#include <vector>

namespace hl {

class AudioToggle : public Behaviour {
 public:
  Ref<Button> ToggleButton;
  // 0: shown when sound is off; 1: when it is on.
  std::vector<std::string> ToggleButtonSprite;
  bool soundToggle = true;

  void Start() override;
  void Toggle();
};

}  // namespace hl
