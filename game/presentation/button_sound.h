#pragma once
// The click of the screens' buttons: the clip played once on the audio source of the screen's
// own scene object. No clip is silence; a missing source is one error line naming `who`.
#include "platform/core/component.h"
#include "platform/scene/asset.h"
#include "platform/scene/audio_clip.h"

#include <string_view>

namespace hl {
void PlayButtonSound(const Component& screen, const Asset<AudioClip>& sound, std::string_view who);
}  // namespace hl
