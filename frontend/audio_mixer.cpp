/*
 * Plays sound clips through SDL2_mixer and lets the caller steer a running sound by its voice id.
 * Play fetches the clip from a cache of loaded chunks, takes a free channel and records the
 * pairing in two maps, voice to channel and channel to voice, which have to change together. Stop
 * and SetVolume look the voice up there and do nothing when it is unknown.
 */
#include "frontend/audio_mixer.h"

#include "platform/core/log.h"
#include "platform/core/paths.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace hl {
namespace {
constexpr int kChannels = 32;

// Scales 0..1 to the mixer's 0..128, rounding to nearest: 0.3 gives 38.4, so 38. Input outside the
// range is clamped first.
int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

std::shared_ptr<MixerOutput> MixerOutput::Open(std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = fmt::format("no sound: SDL audio did not start ({})", SDL_GetError());
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    why = fmt::format("no sound device ({}); playing silent", Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(kChannels);
  return std::shared_ptr<MixerOutput>(new MixerOutput());
}

// Playback stops before the chunks are freed, since a channel may still be reading one, and the
// chunks go before the device closes.
MixerOutput::~MixerOutput() {
  Mix_HaltChannel(-1);
  for (auto& [name, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerOutput::Chunk(const AudioClip& clip) {
  auto it = chunks_.find(clip.name);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  std::error_code ec;
  for (const char* ext : {".wav", ".ogg"}) {
    const std::filesystem::path file = ContentRoot() / "audio" / (clip.name + ext);
    if (!std::filesystem::exists(file, ec)) continue;
    chunk = Mix_LoadWAV(file.string().c_str());
    if (!chunk)
      LogErrorf("Audio: sound '{}' could not be read ({}); it is skipped", file.string(), Mix_GetError());
    break;
  }
  // A null result is cached too, so a missing or unreadable file is looked for, and its error
  // logged, once per clip name.
  chunks_.emplace(clip.name, chunk);
  return chunk;
}

void MixerOutput::Play(uint64_t voice, const AudioClip& clip, float volume, bool loop) {
  // Frees the voice's old channel first, so that one id does not end up owning two.
  Stop(voice);
  Mix_Chunk* chunk = Chunk(clip);
  if (!chunk) return;
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0) return;  // every channel busy: this one is dropped
  // A channel reused for a new voice belongs to it now.
  if (auto old = voiceOn_.find(channel); old != voiceOn_.end()) voices_.erase(old->second);
  Mix_Volume(channel, MixVolume(volume * global_));
  voices_[voice] = {channel, volume};
  voiceOn_[channel] = voice;
}

void MixerOutput::Stop(uint64_t voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  Mix_HaltChannel(it->second.channel);
  voiceOn_.erase(it->second.channel);
  voices_.erase(it);
}

void MixerOutput::SetVolume(uint64_t voice, float volume) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  it->second.volume = volume;
  Mix_Volume(it->second.channel, MixVolume(volume * global_));
}

void MixerOutput::SetGlobalVolume(float volume) {
  // Each voice keeps its own unscaled volume, so the global one can go down and up without loss:
  // 0.8 at global 0.5 plays at 51, and at 102 again once global is back to 1.
  global_ = std::clamp(volume, 0.0f, 1.0f);
  for (const auto& [id, v] : voices_) Mix_Volume(v.channel, MixVolume(v.volume * global_));
}

}  // namespace hl
