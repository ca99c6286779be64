// The level screens on tiny scenes: buttons following the unlock flags, starting and
// unlocking levels, the lock overlays with the development erase key, and the counted list.
#include "game/missions/level_selection.h"
#include "game/missions/level_lock_unlock.h"
#include "platform/ads/ad_service.h"
#include "platform/audio/audio_source.h"
#include "platform/core/paths.h"
#include "platform/input/input.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_manager.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace hl {
namespace {

using ::testing::ElementsAre;

// Runs the level screen, the lock overlays and the counted unlocker on objects built in code, with
// the stored settings as their shared state. Flags are stored first, then the objects are built
// and one frame runs, because the components read the flags as they start. The looks are folded
// into short strings, one letter per level, so a whole list is compared at once. Scene changes
// load small scene files written for the test.
constexpr const char* kEmptyScene = R"({"format": 1, "objects": [{"id": "o", "name": "Here"}]})";

class LevelSelectionTest : public test::EngineTest {
 protected:
  LevelSelectionTest() {
    SetContentRoot(test::SourceDir() / "content");
    // The screen loads these scenes by name, so both have to be registered; a single object is
    // enough for the load to succeed.
    for (const char* name : {"GamePlay", "MainMenu"}) {
      test::WriteFile(dir_ / (std::string(name) + ".json"), kEmptyScene);
      SceneManager::Get().AddScene(name, dir_ / (std::string(name) + ".json"));
    }
  }
  // Five level buttons under a panel; each has an image, a button, an unlocked and a locked look.
  void Build() {
    // Store the flags a test needs before calling this: the frame at the end starts the screen,
    // which sets the buttons from the settings.
    SceneObject* o = SceneObject::Create("Levels");
    o->AddComponent<AudioSource>();
    screen = o->AddComponent<LevelSelection>();
    SceneObject* panel = SceneObject::Create("LevelPanel");
    screen->LevelPanel = panel;
    for (int i = 0; i < 5; ++i) {
      SceneObject* b = SceneObject::Create("Level" + std::to_string(i), &panel->transform());
      // Switched off here so that Looks can tell that the screen turned it on.
      b->AddComponent<Image>()->SetEnabled(false);
      b->AddComponent<Button>();
      // Child order matters: Looks reads child 0 as the unlocked look and child 1 as the locked
      // one.
      SceneObject::Create("Unlocked", &b->transform());
      SceneObject::Create("Locked", &b->transform());
      screen->levels.push_back(&b->transform());
    }
    screen->loading = SceneObject::Create("Loading");
    screen->loading->SetActive(false);
    screen->LoadingText = SceneObject::Create("Percent", &screen->loading->transform())->AddComponent<Text>();
    Problems errors;
    screen->ButtonSound = {"click", AssetDatabase::Get().Load<AudioClip>("click", errors)};
    Frames(1);
  }
  // A button counts as open or locked only if its interactable flag and both child looks agree; a
  // half-switched one gives '?', which matches no expected string.
  std::string Looks() {
    std::string out;
    for (auto& t : screen->levels) {
      SceneObject& b = t->gameObject();
      bool open = b.GetComponent<Button>()->interactable() &&
                  b.transform().GetChild(0)->gameObject().activeSelf() &&
                  !b.transform().GetChild(1)->gameObject().activeSelf();
      bool locked = !b.GetComponent<Button>()->interactable() &&
                    !b.transform().GetChild(0)->gameObject().activeSelf() &&
                    b.transform().GetChild(1)->gameObject().activeSelf();
      EXPECT_TRUE(b.GetComponent<Image>()->enabled());
      out += open ? 'O' : locked ? 'L' : '?';
    }
    return out;
  }
  // Parses the file on disk and not the values in memory, so a value shows up here only after it
  // was flushed.
  nlohmann::json StoredFile() { return nlohmann::json::parse(std::ifstream(Settings().path())); }

  LevelSelection* screen = nullptr;
};

TEST_F(LevelSelectionTest, ButtonsFollowTheStoredFlagsWithLevelZeroAlwaysOpen) {
  // Flags 0 and 2 give "OLOLL": each level follows its own flag, so a gap stays locked. With no
  // flags level 0 is still open.
  struct Case {
    std::vector<int> flagged;
    const char* looks;
  } cases[] = {{{}, "OLLLL"}, {{0, 2}, "OLOLL"}, {{3, 4}, "OLLOO"}};
  for (const Case& c : cases) {
    Settings().DeleteAll();
    // The count is only logged here; levels 1 and 2 stay locked in the first case although it says
    // 2.
    Settings().SetInt("UnlockedLevels", 2);
    Settings().SetInt("LevelStatus1", 7);  // only 1 means unlocked
    for (int i : c.flagged) Settings().SetInt("LevelStatus" + std::to_string(i), 1);
    log_.Clear();
    Build();
    EXPECT_EQ(Looks(), c.looks);
    // Holds in the cases that did not store this flag too, so the screen writes it itself.
    EXPECT_EQ(Settings().GetInt("LevelStatus0"), 1);
    EXPECT_THAT(log_.texts(), ElementsAre("Unlocked Level : 2"));
    // The panel is a separate root object, so it has to be destroyed along with the screen before
    // the next case builds its own.
    Destroy(&screen->gameObject());
    Destroy(screen->LevelPanel.get());
  }
}

TEST_F(LevelSelectionTest, UnlockingALevelOpensItAtOnceClicksStoresAndAsksForARewardedAd) {
  Settings().SetInt("AmazonAds", 1);  // routes the request to the alternate store, without adapters
  Build();
  // Forgets earlier sounds, so that the single entry below can only come from the unlock.
  AudioSystem::Get().ClearPlayed();
  screen->UnlockSpecificLevel(4);
  EXPECT_EQ(Looks(), "OLLLO");
  EXPECT_EQ(Settings().GetInt("LevelStatus4"), 1);
  ASSERT_EQ(AudioSystem::Get().played().size(), 1u);
  EXPECT_EQ(AudioSystem::Get().played()[0].clip, "click");
  EXPECT_THAT(AdService::Get().alternateStore().calls(),
              testing::Contains(AdCall{"IsReady", "rewarded", "not ready"}));
}

TEST_F(LevelSelectionTest, PlayLevelStoresAndFlushesThenLoadsTheGameplaySceneWithProgress) {
  Build();
  screen->PlayLevel(2);
  EXPECT_EQ(Settings().GetInt("Activity"), 2);
  EXPECT_EQ(Settings().GetInt("CurrentActiveLevel"), 2);
  // Read from the file before any frame runs: PlayLevel has to flush by itself and not leave it to
  // a later save.
  EXPECT_EQ(StoredFile()["values"]["Activity"]["int"], 2) << StoredFile().dump();
  EXPECT_TRUE(screen->loading->activeSelf());
  Text* percent = screen->LoadingText.get();
  std::vector<std::string> shown;
  // The scene name is tested before the label is read, because the label goes away with the old
  // scene. The limit of ten frames keeps a stuck load from looping forever.
  for (int i = 0; i < 10 && scene().name() != "GamePlay"; ++i) {
    shown.push_back(percent->text());
    Frames(1);
  }
  EXPECT_EQ(scene().name(), "GamePlay");
  EXPECT_FALSE(shown.empty());
}

TEST_F(LevelSelectionTest, BackButtonLoadsTheMainMenu) {
  Build();
  screen->BackButton();
  EXPECT_TRUE(screen->loading->activeSelf());
  Frames(5);
  EXPECT_EQ(scene().name(), "MainMenu");
}

TEST_F(LevelSelectionTest, LockOverlaysFillFromTheContainerAsFarAsBothListsReach) {
  Settings().SetInt("LevelStatus3", 1);
  SceneObject* container = SceneObject::Create("Container");
  // Each container child carries its overlay as child 0, which is the object the component
  // switches.
  for (int i = 0; i < 5; ++i)
    SceneObject::Create("Lock",
                        &SceneObject::Create("L" + std::to_string(i), &container->transform())->transform());
  SceneObject* o = SceneObject::Create("Locks");
  // Kept inactive while it is wired, so the component does not start before levelContainer is set.
  o->SetActive(false);
  auto* locks = o->AddComponent<LevelLockUnlock>();
  EXPECT_EQ(locks->levels.size(), 8u);
  locks->levelContainer = container;
  o->SetActive(true);
  Frames(1);
  EXPECT_EQ(Settings().GetInt("LevelStatus0"), 1);
  std::string overlays;
  // Three states per slot: '-' for an empty slot, 'L' for a visible overlay and 'O' for a hidden
  // one.
  for (size_t i = 0; i < locks->levels.size(); ++i) {
    SceneObject* level = locks->levels[i].get();
    overlays += !level ? '-' : level->transform().GetChild(0)->gameObject().activeSelf() ? 'L' : 'O';
  }
  // Five children go into eight slots, so the last three stay empty, and this must log no error.
  // Levels 0 and 3 are open: 3 by the stored flag, 0 because the component stores its flag at
  // start.
  EXPECT_EQ(overlays, "OLLOL---");
  EXPECT_TRUE(log_.texts(LogLevel::Error).empty());

  // The erase key exists in development builds only.
  Settings().SetInt("Cash", 500);
  engine().system<Input>()->PressKey(Key::K);
  Frames(1);
#ifdef HL_DEV_TOOLS
  EXPECT_FALSE(Settings().HasKey("Cash"));
  // With the key erased, GetInt falls back to 0, the same as a locked level.
  EXPECT_EQ(Settings().GetInt("LevelStatus3"), 0);
  EXPECT_THAT(log_.texts(), ElementsAre("All stored settings were deleted"));
#else
  EXPECT_EQ(Settings().GetInt("Cash"), 500);
#endif
}

TEST_F(LevelSelectionTest, UnlockerCountOnlyGrows) {
  SceneObject* o = SceneObject::Create("Unlocker");
  o->SetActive(false);
  auto* unlocker = o->AddComponent<LevelUnlocker>();
  for (int i = 0; i < 5; ++i) {
    SceneObject* item = SceneObject::Create("Item" + std::to_string(i));
    // The frame only fills child 0, so that the locked look is child 1 and the open look child 2,
    // the positions read below.
    SceneObject::Create("Frame", &item->transform());
    SceneObject::Create("Locked", &item->transform());
    SceneObject::Create("Open", &item->transform())->SetActive(false);
    unlocker->Items.push_back(item);
  }
  auto shown = [&] {
    std::string out;
    for (auto& item : unlocker->Items)
      out += item->transform().GetChild(2)->gameObject().activeSelf() &&
                     !item->transform().GetChild(1)->gameObject().activeSelf()
                 ? 'O'
                 : 'L';
    return out;
  };
  o->SetActive(true);
  Frames(1);
  // Nothing was stored before, so the count starts at 1 and one item is open.
  EXPECT_EQ(Settings().GetInt("unlock"), 1);
  EXPECT_EQ(shown(), "OLLLL");
  // The argument is the index of the last item to open, so 3 raises the count to 4 and items 0 to
  // 3 open.
  unlocker->NextUnlock(3);
  EXPECT_EQ(Settings().GetInt("unlock"), 4);
  EXPECT_EQ(shown(), "OOOOL");
  // Index 1 would mean a count of 2, below the stored 4, so the larger one is kept.
  unlocker->NextUnlock(1);
  EXPECT_EQ(Settings().GetInt("unlock"), 4);
}

}  // namespace
}  // namespace hl
