#pragma once
// The menu music: its object (tagged "BGM") survives scene loads, so the music carries on
// from scene to scene. Loading its scene again adds another one; nothing removes the first.
#include "platform/core/component.h"
#include "platform/scene/asset.h"
#include "platform/scene/audio_clip.h"

namespace hl {

class BGM : public Behaviour {
 public:
  Asset<AudioClip> MainMenuBGM;

  void Awake() override;
  // Unmutes the object's source and starts the music from the beginning.
  void PlayAudio();
};

}  // namespace hl
