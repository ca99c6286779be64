// Audio sources against the shipped sound files: lengths from the file headers, playing that
// ends with the clip, one-shots over the music, and the global volume reaching the output.
#include "platform/audio/audio_source.h"
#include "platform/core/paths.h"
#include "platform/core/scene_object.h"
#include "platform/scene/assets.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::ElementsAre;

// Plays shipped clips through AudioSource and checks how long they play and what the output is
// told. FakeOutput turns each call into a short text, so order, voice numbers and volumes can be
// compared as one list. Time moves only as the tests step Frames, and volume and output are set on
// the shared AudioSystem.
struct FakeOutput : AudioOutput {
  std::vector<std::string> events;
  void Play(uint64_t voice, const AudioClip& clip, float volume, bool loop) override {
    // One decimal is enough for the volumes used here and hides float rounding.
    events.push_back(fmt::format("play {} {} {:.1f}{}", voice, clip.name, volume, loop ? " loop" : ""));
  }
  void Stop(uint64_t voice) override { events.push_back(fmt::format("stop {}", voice)); }
  void SetVolume(uint64_t voice, float volume) override {
    events.push_back(fmt::format("volume {} {:.1f}", voice, volume));
  }
  void SetGlobalVolume(float volume) override { events.push_back(fmt::format("global {:.1f}", volume)); }
};

class AudioSourceTest : public test::EngineTest {
 protected:
  AudioSourceTest() { SetContentRoot(test::SourceDir() / "content"); }
  Asset<AudioClip> Clip(const std::string& name) {
    // Loading problems are collected here so that a failed check can show them next to the clip
    // name.
    Problems errors;
    auto clip = AssetDatabase::Get().Load<AudioClip>(name, errors);
    EXPECT_TRUE(clip) << name << ": " << errors.Text();
    return {name, clip};
  }
};

TEST_F(AudioSourceTest, ShippedClipsAreSoundFilesWhoseLengthEndsPlaying) {
  // Lengths from the WAV and the Ogg headers (scripts/make-sounds writes them).
  EXPECT_NEAR(Clip("click")->length, 0.025f, 0.001f);
  EXPECT_NEAR(Clip("menu_music")->length, 16.0f, 0.001f);
  auto* source = SceneObject::Create("Music")->AddComponent<AudioSource>();
  source->clip = Clip("menu_music");
  source->Play();
  // 155 frames of 0.1 s make 15.5 s, just short of the 16 s clip; the 10 frames below bring it to
  // 16.5 s, past the end.
  Frames(155, 0.1f);
  EXPECT_TRUE(source->isPlaying());
  Frames(10, 0.1f);
  EXPECT_FALSE(source->isPlaying());
  source->loop = true;
  source->Play();
  Frames(100, 0.1f);
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, OutputHearsVoicesOneShotsMuteAndTheGlobalVolume) {
  auto out = std::make_shared<FakeOutput>();
  // Set before the output is attached: the first event, "global 0.5", shows that a new output is
  // told the current volume.
  AudioSystem::Get().setVolume(0.5f);
  AudioSystem::Get().setOutput(out);
  auto* source = SceneObject::Create("Music")->AddComponent<AudioSource>();
  source->clip = Clip("menu_music");
  source->volume = 0.8f;
  source->Play();
  // The one-shot gets voice 2 at the source's volume and leaves voice 1 playing.
  source->PlayOneShot(Clip("click"));
  // Muting sends volume 0 to voice 1 instead of stopping it; the one-shot's voice gets no event.
  source->setMute(true);
  AudioSystem::Get().setVolume(0.0f);
  // The source is still muted, so the new voice starts at 0.0. It is voice 3, as the number 1 is
  // not used again.
  source->Play();  // restarts its voice
  EXPECT_THAT(out->events, ElementsAre("global 0.5", "play 1 menu_music 0.8", "play 2 click 0.8",
                                       "volume 1 0.0", "global 0.0", "stop 1", "play 3 menu_music 0.0"));
  EXPECT_TRUE(AudioSystem::Get().played().back().muted);
}

}  // namespace
}  // namespace hl
