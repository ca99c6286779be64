// The sound-effect player, the surviving menu music and the sound switch.
#include "game/core/game_manager.h"
#include "game/presentation/audio_manager.h"
#include "game/presentation/audio_toggle.h"
#include "game/presentation/bgm.h"
#include "platform/audio/audio_source.h"
#include "platform/core/paths.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::ElementsAre;

// The tests press the sound switch, restart the music and play one-shot sounds, then read the
// volume, the list of played clips, the sprite and the log. The first three use the scene below,
// which the fixture writes to disk and registers as "Menu"; the last two build their objects by
// hand. Music and volume outlive a scene load while the switch is made anew, so after a second
// load a fresh switch meets the old sound state.
constexpr const char* kMenuScene = R"({"format": 1, "objects": [
  {"id": "music", "name": "Music", "tag": "BGM", "components": [
    {"type": "AudioSource", "clip": "menu_music"}, {"type": "BGM", "MainMenuBGM": "menu_music"}]},
  {"id": "switch", "name": "Switch", "components": [
    {"type": "Image"}, {"type": "Button"},
    {"type": "AudioToggle", "ToggleButton": {"ref": "switch"}, "ToggleButtonSprite": ["sound_off", "sound_on"]}]}]})";

// The accessors look their objects up on each call, because a load replaces the switch and a kept
// pointer would belong to the old scene.
class AudioTest : public test::EngineTest {
 protected:
  AudioTest() {
    SetContentRoot(test::SourceDir() / "content");
    test::WriteFile(dir_ / "Menu.json", kMenuScene);
    SceneManager::Get().AddScene("Menu", dir_ / "Menu.json");
  }
  // A failed ASSERT_TRUE leaves only this helper, not the test that called it. The frame lets the
  // scene's components start before a test uses them.
  void LoadMenu() {
    ASSERT_TRUE(SceneManager::Get().LoadScene("Menu"));
    Frames(1);
  }
  AudioToggle* Switch() { return scene().FindObject("Switch", true)->GetComponent<AudioToggle>(); }
  AudioSource* Music() { return SceneObject::FindWithTag("BGM")->GetComponent<AudioSource>(); }
  std::string Sprite() { return scene().FindObject("Switch", true)->GetComponent<Image>()->sprite(); }
  float Volume() { return AudioSystem::Get().volume(); }
};

TEST_F(AudioTest, ToggleOffThenOnLeavesFullVolumeAndTheMusicMuted) {
  LoadMenu();
  // Unmuted first, so that the mute seen after the press is the switch's doing.
  SceneObject::FindWithTag("BGM")->GetComponent<BGM>()->PlayAudio();
  Switch()->Toggle();
  EXPECT_EQ(Volume(), 0.0f);
  EXPECT_EQ(Sprite(), "sound_off");
  EXPECT_TRUE(Music()->mute);
  Switch()->Toggle();
  EXPECT_EQ(Volume(), 1.0f);
  EXPECT_EQ(Sprite(), "sound_on");
  EXPECT_TRUE(Music()->mute);  // only PlayAudio unmutes the music

  // A new scene's switch starts on, whatever the volume: its first press turns sound off.
  Switch()->Toggle();
  LoadMenu();
  EXPECT_EQ(Volume(), 0.0f);
  EXPECT_TRUE(Switch()->soundToggle);
  Switch()->Toggle();
  EXPECT_EQ(Volume(), 0.0f);
  EXPECT_FALSE(Switch()->soundToggle);
}

TEST_F(AudioTest, PlayAudioUnmutesRestartsAndLogs) {
  LoadMenu();
  BGM* bgm = SceneObject::FindWithTag("BGM")->GetComponent<BGM>();
  bgm->PlayAudio();
  Frames(20, 0.1f);
  Music()->setMute(true);
  // The first start and its log line are dropped, so the single entries expected below can come
  // only from the second PlayAudio.
  AudioSystem::Get().ClearPlayed();
  log_.Clear();
  bgm->PlayAudio();
  EXPECT_FALSE(Music()->mute);
  EXPECT_TRUE(Music()->isPlaying());
  ASSERT_EQ(AudioSystem::Get().played().size(), 1u);  // started again from the beginning
  EXPECT_EQ(AudioSystem::Get().played()[0].clip, "menu_music");
  EXPECT_THAT(log_.texts(), ElementsAre("playing"));
  Frames(38, 0.1f);
  EXPECT_TRUE(Music()->isPlaying());
}

TEST_F(AudioTest, MusicSurvivesSceneLoadsAndEachLoadOfItsSceneAddsOneMore) {
  LoadMenu();
  LoadMenu();
  // The first load's music survived and the second load brought its own; nothing removes the
  // duplicate.
  EXPECT_EQ(SceneObject::FindObjectsWithTag("BGM").size(), 2u);
  EXPECT_EQ(engine().persistentScene().FindWithTag("BGM") != nullptr, true);
}

TEST_F(AudioTest, WithoutMusicOrWithTooFewSpritesTheSwitchStillSetsTheVolume) {
  SceneObject* o = SceneObject::Create("Switch");
  o->AddComponent<Image>()->setSprite("start");
  auto* toggle = o->AddComponent<AudioToggle>();
  toggle->ToggleButton = o->AddComponent<Button>();
  // Entry 0 is the off sprite and entry 1 the on sprite, so a single entry can show only the off
  // state.
  toggle->ToggleButtonSprite = {"sound_off"};
  Frames(1);
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ElementsAre("AudioToggle: 'Switch' has 1 ToggleButtonSprite entries; it needs 2 (off, on)"));
  toggle->Toggle();
  EXPECT_EQ(Volume(), 0.0f);
  EXPECT_EQ(o->GetComponent<Image>()->sprite(), "sound_off");
  toggle->Toggle();
  EXPECT_EQ(Volume(), 1.0f);
  EXPECT_EQ(o->GetComponent<Image>()->sprite(), "sound_off");  // no "on" sprite to show
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
}

TEST_F(AudioTest, MagicSpellPlaysOverWhatIsPlayingAndTheManagerTicksFromTheHub) {
  SceneObject* o = SceneObject::Create("Managers");
  auto* hub = o->AddComponent<GameManager>();
  auto* source = o->AddComponent<AudioSource>();
  auto* audio = o->AddComponent<AudioManager>();
  Problems errors;
  audio->_audioSource = source;
  audio->MagicSpell = {"magic_spell", AssetDatabase::Get().Load<AudioClip>("magic_spell", errors)};
  Frames(1);
  EXPECT_EQ(audio->gameManager.get(), hub);
  EXPECT_EQ(hub->m_TickUpdate.size(), 1u);
  audio->MagicSpellsfx();
  audio->MagicSpellsfx();
  // Both calls fall in the same frame, and the second gets its own entry instead of replacing the
  // first.
  ASSERT_EQ(AudioSystem::Get().played().size(), 2u);
  EXPECT_TRUE(AudioSystem::Get().played()[1].oneShot);
  // Disabling takes the manager off the hub's tick list again.
  audio->SetEnabled(false);
  EXPECT_EQ(hub->m_TickUpdate.size(), 0u);
}

}  // namespace
}  // namespace hl
