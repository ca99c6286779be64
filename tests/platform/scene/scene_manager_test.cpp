// The scene table and asynchronous loads: several frames with progress, case-insensitive
// names, objects that survive, and a bad scene that leaves the current one in place.
#include "platform/scene/scene_manager.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

constexpr const char* kScene = R"({"format": 1, "objects": [
  {"id": "a", "name": "Alpha", "components": []},
  {"id": "b", "name": "Beta", "components": [], "children": [{"id": "c", "name": "Gamma", "components": []}]}
]})";

class SceneManagerTest : public test::EngineTest {
 protected:
  SceneManagerTest() {
    test::WriteFile(dir_ / "scenes/GamePlay.json", kScene);
    test::WriteFile(
        dir_ / "scenes/Broken.json",
        R"({"format": 1, "objects": [{"id": "x", "name": "X", "components": [{"type": "NoSuchType"}]}]})");
    EXPECT_TRUE(SceneManager::Get().ScanFolder(dir_ / "scenes"));
  }
};

TEST_F(SceneManagerTest, LoadTakesSeveralFramesWithProgressThenReplaces) {
  Ref<SceneObject> old = SceneObject::Create("Old");
  Ref<SceneObject> kept = SceneObject::Create("Kept");
  kept->DontDestroyOnLoad();
  auto op = SceneManager::Get().LoadSceneAsync("gameplay");  // any letter case
  std::vector<float> progress;
  int frames = 0;
  while (!op->isDone() && frames < 10) {
    EXPECT_TRUE(old);  // the old scene stays until the load is done
    progress.push_back(op->progress());
    Frames(1);
    ++frames;
  }
  EXPECT_GE(frames, 3);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LE(progress.back(), 0.9f);
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_FALSE(old);
  EXPECT_TRUE(kept);
  EXPECT_EQ(scene().name(), "GamePlay");
  EXPECT_NE(SceneObject::Find("Gamma"), nullptr);
  EXPECT_EQ(SceneManager::Get().CanonicalName("GAMEPLAY"), "GamePlay");
}

TEST_F(SceneManagerTest, UnknownOrBrokenScenesLeaveTheCurrentSceneAndSayWhy) {
  Ref<SceneObject> old = SceneObject::Create("Old");
  auto unknown = SceneManager::Get().LoadSceneAsync("Nowhere");
  EXPECT_TRUE(unknown->isDone());
  EXPECT_TRUE(unknown->failed());
  auto broken = SceneManager::Get().LoadSceneAsync("Broken");
  Frames(5);
  EXPECT_TRUE(broken->isDone());
  EXPECT_TRUE(broken->failed());
  EXPECT_TRUE(old);
  auto errors = log_.texts(LogLevel::Error);
  ASSERT_GE(errors.size(), 3u);
  EXPECT_EQ(errors[0], "Scene 'Nowhere' is not in the scene table");
  EXPECT_THAT(errors[1], ::testing::HasSubstr("NoSuchType"));
  EXPECT_EQ(errors.back(), "Scene 'Broken' was not loaded: 1 problem(s)");
}

TEST_F(SceneManagerTest, NamesDifferingOnlyInCaseAreRefused) {
  test::TempDir other;
  test::WriteFile(other / "Menu.json", kScene);
  test::WriteFile(other / "menu.json", kScene);
  EXPECT_FALSE(SceneManager::Get().ScanFolder(other.path()));
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
}

}  // namespace
}  // namespace hl
