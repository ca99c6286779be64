// The scene table and asynchronous loads: several frames with progress, case-insensitive
// names, objects that survive, and a bad scene that leaves the current one in place; a large
// scene read and built in slices, woken whole, abandoned for another or by quitting; assets
// read for the first time spread over frames.
#include "platform/scene/scene_manager.h"
#include "tests/platform/scene/scene_test_types.h"
#include "tests/testkit/testkit.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <set>

namespace hl {
namespace {

using ::testing::ElementsAre;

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

// ---- loads in slices -----------------------------------------------------------------------

// A scene of `n` top-level objects, each with a SceneTestWaker; `extra` goes after the last one.
std::string ManyObjects(int n, const std::string& extra = "") {
  std::string s = R"({"format": 1, "objects": [)";
  for (int i = 0; i < n; ++i)
    s += fmt::format(R"({}{{"id": "o{}", "name": "O{}", "components": [{{"type": "SceneTestWaker"}}]}})",
                     i ? ", " : "", i, i);
  return s + extra + "]}";
}

class SlicedLoadTest : public test::EngineTest {
 protected:
  static constexpr int kObjects = 2000;  // several build slices and more than one waking step
  SlicedLoadTest() {
    scene_test::SceneTestWaker::Reset();
    test::WriteFile(dir_ / "scenes/Big.json", ManyObjects(kObjects));
    test::WriteFile(dir_ / "scenes/Small.json", kScene);
    test::WriteFile(dir_ / "scenes/BadField.json",
                    ManyObjects(kObjects, R"(, {"id": "bad", "name": "Bad", "components": [
                      {"type": "SceneTestProbe", "Count": 99}]})"));
    EXPECT_TRUE(SceneManager::Get().ScanFolder(dir_ / "scenes"));
    old_ = SceneObject::Create("Old")->AddComponent<scene_test::SceneTestWaker>();
    Frames(1);
  }
  Ref<scene_test::SceneTestWaker> old_;
};

TEST_F(SlicedLoadTest, ProgressRisesInManyStepsAndTheSceneWakesWholeBeforeAnythingStarts) {
  auto op = SceneManager::Get().LoadSceneAsync("Big");
  std::vector<float> progress;
  int frames = 0, wakingFrames = 0;
  while (!op->isDone() && frames < 1000) {
    progress.push_back(op->progress());
    const uint64_t frame = engine().time().frameCount;
    const int awoken = scene_test::SceneTestWaker::awoken;
    Frames(1);
    ++frames;
    if (engine().activatingScene()) {
      // Held frames: no time passes and nothing of either scene updates or starts.
      ++wakingFrames;
      EXPECT_GT(scene_test::SceneTestWaker::awoken, awoken);
      EXPECT_LT(scene_test::SceneTestWaker::awoken, kObjects + 1);
      EXPECT_EQ(scene_test::SceneTestWaker::awokenAtStart.size(), 1u);
      if (wakingFrames > 1) {
        EXPECT_EQ(engine().time().frameCount, frame);
      }
    }
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_FALSE(op->failed());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_FLOAT_EQ(progress.front(), 0.0f);
  EXPECT_LE(progress.back(), 0.9f);
  EXPECT_GE(std::set<float>(progress.begin(), progress.end()).size(), 10u);
  // The build came in slices: it alone takes more frames than its share per frame allows.
  EXPECT_GE(frames, kObjects / static_cast<int>(SceneManager::kObjectsBuiltPerFrame));
  EXPECT_GE(wakingFrames, 1);
  EXPECT_EQ(scene().objectCount(), static_cast<size_t>(kObjects));
  EXPECT_EQ(scene_test::SceneTestWaker::awoken, kObjects + 1);
  Frames(1);
  const auto& seen = scene_test::SceneTestWaker::awokenAtStart;
  ASSERT_EQ(seen.size(), static_cast<size_t>(kObjects + 1));
  EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), kObjects + 1), kObjects);
}

TEST_F(SlicedLoadTest, ABadFieldNamesItsPlaceAndTheOldSceneGoesOn) {
  auto op = SceneManager::Get().LoadSceneAsync("BadField");
  for (int i = 0; i < 1000 && !op->isDone(); ++i) Frames(1);
  ASSERT_TRUE(op->isDone());
  EXPECT_TRUE(op->failed());
  ASSERT_TRUE(old_);
  const int updates = old_->updates;
  Frames(3);
  EXPECT_EQ(old_->updates, updates + 3);
  EXPECT_EQ(scene().FindObject("O1"), nullptr);
  auto errors = log_.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(
      errors[0],
      ::testing::MatchesRegex(
          ".*BadField.json:[0-9]+: /objects/2000/components/0/Count: Bad: SceneTestProbe.Count: 99 is "
          "out of range 0..10"));
  EXPECT_EQ(errors[1], "Scene 'BadField' was not loaded: 1 problem(s)");
}

TEST_F(SlicedLoadTest, ASecondLoadAbandonsTheFirstAndQuittingMidLoadLeavesNothingBehind) {
  auto big = SceneManager::Get().LoadSceneAsync("Big");
  Frames(3);  // reading and building
  ASSERT_FALSE(big->isDone());
  auto small = SceneManager::Get().LoadSceneAsync("Small");
  EXPECT_THAT(log_.texts(LogLevel::Warning),
              ElementsAre("Scene 'Small' replaces the load of 'Big' still in progress"));
  Frames(5);
  EXPECT_TRUE(small->isDone());
  EXPECT_FALSE(small->failed());
  EXPECT_FALSE(big->isDone());
  EXPECT_EQ(scene().name(), "Small");
  EXPECT_NE(SceneObject::Find("Gamma"), nullptr);
  EXPECT_EQ(scene_test::SceneTestWaker::awoken, 1);  // nothing of Big ever woke
  // The engine goes with a load half done: its loader stops and is joined.
  SceneManager::Get().LoadSceneAsync("Big");
  Frames(2);
}

// Each object names a clip of its own, read from its file on first use: a few assets per
// slice, so the load takes a frame per few clips, cached or not.
class AssetReadsTest : public scene_test::SceneTest {};

TEST_F(AssetReadsTest, AssetsReadForTheFirstTimeAreSpreadOverFrames) {
  constexpr int kClips = 40;
  std::string objects;
  for (int i = 0; i < kClips; ++i) {
    test::WriteFile(content_ / "audio" / fmt::format("clip{}.json", i),
                    fmt::format(R"({{"length": {}}})", i + 1));
    objects += fmt::format(
        R"({}{{"id": "o{}", "name": "O{}", "components": [{{"type": "SceneTestProbe", "Click": "clip{}"}}]}})",
        i ? ", " : "", i, i, i);
  }
  test::WriteFile(dir_ / "scenes/Clips.json", R"({"format": 1, "objects": [)" + objects + "]}");
  SceneManager::Get().AddScene("Clips", dir_ / "scenes/Clips.json");
  auto load = [&] {
    auto op = SceneManager::Get().LoadSceneAsync("Clips");
    int frames = 0;
    for (; !op->isDone() && frames < 1000; ++frames) Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    return frames;
  };
  const int first = load();
  EXPECT_GE(first, kClips / static_cast<int>(SceneManager::kAssetReadsPerFrame));
  EXPECT_EQ(load(), first);  // as many frames with the clips cached: loads replay frame for frame
  SceneObject* last = scene().FindObject("O39");
  ASSERT_NE(last, nullptr);
  auto* probe = last->GetComponent<scene_test::SceneTestProbe>();
  ASSERT_NE(probe, nullptr);
  ASSERT_NE(probe->Click.get(), nullptr);
  EXPECT_EQ(probe->Click->length, 40.0f);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace hl
