/*
 * Plays a screen's button click, or logs an error if the screen's object has no audio source.
 */
#include "game/presentation/button_sound.h"

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace hl {

void PlayButtonSound(const Component& screen, const Asset<AudioClip>& sound, std::string_view who) {
  // Tested before the source is looked up, so a screen with no sound assigned needs no audio
  // source and logs nothing.
  if (!sound) return;
  if (AudioSource* source = screen.GetComponent<AudioSource>()) {
    source->PlayOneShot(sound);
  } else {
    LogErrorf("{}.PressButton: '{}' has no audio source for the button sound", who,
              screen.gameObject().path());
  }
}

}  // namespace hl
