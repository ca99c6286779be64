/*
 * Switches the game's sound between full and silent and keeps the button picture in step. Toggle
 * works from the old value of soundToggle and flips it only after the picture and the volume are
 * set. The volume goes to exactly 0 or 1, so a level in between is not restored.
 */
#include "game/presentation/audio_toggle.h"

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/ui/image.h"

namespace hl {

void AudioToggle::Start() {
  if (ToggleButtonSprite.size() < 2)
    LogErrorf("AudioToggle: '{}' has {} ToggleButtonSprite entries; it needs 2 (off, on)",
              gameObject().path(), ToggleButtonSprite.size());
}

void AudioToggle::Toggle() {
  // soundToggle still holds the state being left: true means the sound is going off, so sprite 0
  // is picked.
  const size_t shown = soundToggle ? 0 : 1;
  Image* image = ToggleButton ? ToggleButton->GetComponent<Image>() : nullptr;
  // Too few sprites was reported at start; the volume still toggles.
  if (image && shown < ToggleButtonSprite.size()) image->setSprite(ToggleButtonSprite[shown]);
  AudioSystem::Get().setVolume(soundToggle ? 0.0f : 1.0f);
  soundToggle = !soundToggle;
  if (SceneObject* music = SceneObject::FindWithTag("BGM"))
    if (AudioSource* source = music->GetComponent<AudioSource>()) source->setMute(true);
}

HL_REGISTER(AudioToggle, Behaviour) {
  t.field("ToggleButton", &AudioToggle::ToggleButton);
  t.field("ToggleButtonSprite", &AudioToggle::ToggleButtonSprite);
  t.field("soundToggle", &AudioToggle::soundToggle);
  t.op("Toggle", &AudioToggle::Toggle);
}

}  // namespace hl
