#pragma once
// The scene's sound-effect player. It sits on the hub's tick list while enabled, with an
// empty tick.
#include "game/core/callback_list.h"
#include "game/core/hub_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/asset.h"
#include "platform/scene/audio_clip.h"

namespace hl {

class AudioManager final : public HubManager<AudioManager>, public IUpdateOptimizer {
 public:
  Ref<GameManager> gameManager;
  Ref<AudioSource> _audioSource;
  Asset<AudioClip> MagicSpell;

  void Init();
  void InitOnStart() { Init(); }
  void OnEnable() override { AddUpdate(); }
  void OnDisable() override { RemoveUpdate(); }
  void AddUpdate() override;
  void RemoveUpdate() override;
  void TickUpdate() override {}

  // Plays over whatever the source is playing.
  void MagicSpellsfx();
};

}  // namespace hl
