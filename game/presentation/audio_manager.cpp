/*
 * Ties the sound player to the hub and plays the spell effect on request. Init stores the game
 * manager, enabling and disabling join and leave the tick list, and MagicSpellsfx works
 * independently of both.
 */
#include "game/presentation/audio_manager.h"

#include "game/core/hub.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace hl {

void AudioManager::Init() { gameManager = GameManager::Instance(); }
void AudioManager::AddUpdate() { AddToTickList(this); }
void AudioManager::RemoveUpdate() { RemoveFromTickList(this); }

void AudioManager::MagicSpellsfx() {
  // The source has to be assigned in the field; a component on the same object is not looked up as
  // a substitute. An empty field costs one error line and no sound.
  AudioSource* source = _audioSource.get();
  if (!source) {
    LogErrorf("AudioManager.MagicSpellsfx: '{}' has no _audioSource", gameObject().path());
    return;
  }
  source->PlayOneShot(MagicSpell);
}

HL_REGISTER(AudioManager, Behaviour) {
  t.field("InitFromGameManager", &AudioManager::InitFromGameManager);
  t.field("_audioSource", &AudioManager::_audioSource);
  t.field("MagicSpell", &AudioManager::MagicSpell);
  t.op("MagicSpellsfx", &AudioManager::MagicSpellsfx);
}

}  // namespace hl
