#pragma once
// Sound through SDL2_mixer: the audio sources' clips (content/audio/<name>.wav or .ogg) on
// mixer channels, one per voice, with the source's volume (mute and the global volume are
// already in it). No sound device is not an error: the game runs silent. A clip whose file
// cannot be read is skipped with one error line; a clip with only a length (a .json stand-in)
// plays silently.
#include "platform/audio/audio_source.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

struct Mix_Chunk;

namespace hl {

class MixerOutput final : public AudioOutput {
 public:
  // The output, or null (with the reason in `why`) when there is no sound device.
  static std::shared_ptr<MixerOutput> Open(std::string& why);
  ~MixerOutput() override;

  void Play(uint64_t voice, const AudioClip& clip, float volume, bool loop) override;
  void Stop(uint64_t voice) override;
  void SetVolume(uint64_t voice, float volume) override;
  void SetGlobalVolume(float volume) override;

 private:
  MixerOutput() = default;
  Mix_Chunk* Chunk(const AudioClip& clip);

  std::map<std::string, Mix_Chunk*, std::less<>> chunks_;  // null: no file or unreadable
  struct Voice {
    int channel = -1;
    float volume = 1.0f;  // the source's own
  };
  std::unordered_map<uint64_t, Voice> voices_;  // voice -> its channel
  std::unordered_map<int, uint64_t> voiceOn_;   // channel -> voice
  float global_ = 1.0f;
};

}  // namespace hl
