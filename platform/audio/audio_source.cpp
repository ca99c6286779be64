/*
 * Turns a source's requests into numbered voices, logs each start and forwards it to the output
 * when one is installed. A source keeps the id of its latest voice, with 0 for none, and uses it
 * to stop or mute that voice later. Whether it is playing is worked out from the engine's unscaled
 * clock, so the answer needs no output.
 */
#include "platform/audio/audio_source.h"

#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/math/math.h"

namespace hl {

HL_ENGINE_SYSTEM(AudioSystem, 80);

AudioSystem& AudioSystem::Get() { return *Engine::current().system<AudioSystem>(); }

void AudioSystem::setVolume(float v) {
  volume_ = Clamp01(v);
  if (output_) output_->SetGlobalVolume(volume_);
}

void AudioSystem::setOutput(std::shared_ptr<AudioOutput> out) {
  output_ = std::move(out);
  if (output_) output_->SetGlobalVolume(volume_);
}

void AudioSystem::Record(const AudioSource& source, const AudioClip& clip, bool oneShot) {
  played_.push_back({source.gameObject().path(), clip.name, oneShot, source.mute || volume_ <= 0.0f,
                     Engine::current().time().frameCount});
}

void AudioSource::Awake() {
  if (playOnAwake && clip) Play();
}

void AudioSource::Play() {
  const AudioClip* c = clip.get();
  if (!c) return;
  auto& sys = AudioSystem::Get();
  // Must come before the new id is stored: voice_ is the source's only handle on the old sound.
  if (voice_ && sys.output()) sys.output()->Stop(voice_);
  voice_ = sys.NewVoice();
  startedAt_ = Engine::current().time().unscaledTime;
  sys.Record(*this, *c, false);
  if (sys.output()) sys.output()->Play(voice_, *c, mute ? 0.0f : volume, loop);
}

void AudioSource::Stop() {
  if (!voice_) return;
  // Does not go through Get(), which dereferences the system unchecked; here the engine, the
  // system or the output may be absent.
  if (Engine::exists())
    if (auto* sys = Engine::current().system<AudioSystem>(); sys && sys->output())
      sys->output()->Stop(voice_);
  voice_ = 0;
  startedAt_ = -1.0;
}

void AudioSource::PlayOneShot(const Asset<AudioClip>& oneShot, float volumeScale) {
  const AudioClip* c = oneShot.get();
  if (!c) return;
  auto& sys = AudioSystem::Get();
  sys.Record(*this, *c, true);
  // The new id is not kept, so setMute() cannot reach this sound either.
  if (sys.output()) sys.output()->Play(sys.NewVoice(), *c, mute ? 0.0f : volume * volumeScale, false);
}

bool AudioSource::isPlaying() const {
  if (!voice_ || !clip) return false;
  if (loop) return true;
  // A 2 second clip started at 10.0 counts as playing until 12.0; voice_ stays set after that.
  return Engine::current().time().unscaledTime - startedAt_ < clip.get()->length;
}

void AudioSource::setMute(bool m) {
  mute = m;
  auto& sys = AudioSystem::Get();
  if (voice_ && sys.output()) sys.output()->SetVolume(voice_, mute ? 0.0f : volume);
}

HL_REGISTER(AudioSource, Behaviour) {
  t.field("clip", &AudioSource::clip);
  t.field("volume", &AudioSource::volume).range(0, 1);
  t.field("mute", &AudioSource::mute);
  t.field("loop", &AudioSource::loop);
  t.field("playOnAwake", &AudioSource::playOnAwake);
  t.op("Play", &AudioSource::Play);
  t.op("Stop", &AudioSource::Stop);
  t.op("setMute", &AudioSource::setMute);
}

}  // namespace hl
