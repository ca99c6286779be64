#pragma once
// Audio sources and the global volume. What plays is recorded (tests read it) and handed to
// an output back end when the frontend installs one; headless runs stay silent.
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/scene/asset.h"
#include "platform/scene/audio_clip.h"

#include <memory>
#include <string>
#include <vector>

namespace hl {

// Where sounds go: the frontend's mixer. Ids name a source's looping/playing voice. Voice
// volumes are the source's own; the output applies the global volume on top of them, also to
// voices already playing.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void Play(uint64_t voice, const AudioClip& clip, float volume, bool loop) = 0;
  virtual void Stop(uint64_t voice) = 0;
  virtual void SetVolume(uint64_t voice, float volume) = 0;
  virtual void SetGlobalVolume(float volume) = 0;
};

class AudioSource : public Behaviour {
 public:
  Asset<AudioClip> clip;
  float volume = 1.0f;
  bool mute = false;
  bool loop = false;
  bool playOnAwake = false;

  void Awake() override;
  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }

  void Play();
  void Stop();
  // Plays a clip over whatever the source plays, once; not stopped by Stop().
  void PlayOneShot(const Asset<AudioClip>& oneShot, float volumeScale = 1.0f);
  bool isPlaying() const;
  void setMute(bool m);

 private:
  uint64_t voice_ = 0;
  double startedAt_ = -1.0;
};

class AudioSystem final : public EngineSystem {
 public:
  struct Played {
    std::string object;  // path of the source's scene object
    std::string clip;
    bool oneShot = false;
    bool muted = false;  // muted by the source or by a global volume of 0
    uint64_t frame = 0;
  };
  explicit AudioSystem(Engine&) {}
  static AudioSystem& Get();

  // The global volume 0..1 (the listener's).
  float volume() const { return volume_; }
  void setVolume(float v);

  const std::vector<Played>& played() const { return played_; }
  void ClearPlayed() { played_.clear(); }
  // The output is told the current global volume at once.
  void setOutput(std::shared_ptr<AudioOutput> out);
  AudioOutput* output() const { return output_.get(); }

  uint64_t NewVoice() { return ++voices_; }
  void Record(const AudioSource& source, const AudioClip& clip, bool oneShot);

 private:
  float volume_ = 1.0f;
  std::vector<Played> played_;
  std::shared_ptr<AudioOutput> output_;
  uint64_t voices_ = 0;
};

}  // namespace hl
