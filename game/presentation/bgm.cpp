/*
 * Keeps the music object alive across scene loads and starts its clip when PlayAudio is called.
 * Awake only preserves the object; it starts no music.
 */
#include "game/presentation/bgm.h"

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {

void BGM::Awake() { gameObject().DontDestroyOnLoad(); }

void BGM::PlayAudio() {
  AudioSource* source = GetComponent<AudioSource>();
  if (!source) {
    LogErrorf("BGM.PlayAudio: '{}' has no audio source", gameObject().path());
    return;
  }
  // The sound toggle leaves this source muted, so the mute is cleared before playing. The clip is
  // assigned before Play, which starts the clip the source holds.
  source->setMute(false);
  source->clip = MainMenuBGM;
  source->Play();
  Log("playing");
}

HL_REGISTER(BGM, Behaviour) {
  t.field("MainMenuBGM", &BGM::MainMenuBGM);
  t.op("PlayAudio", &BGM::PlayAudio);
}

}  // namespace hl
