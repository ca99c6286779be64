// The watch a headless run prints: a line per object on the frames its visible state changes.
#include "platform/ui/object_watch.h"

#include "platform/core/scene_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ObjectWatchTest : public EngineTest {
 protected:
  // The list is new for each call, so an expectation sees the lines of one sample only. What was
  // printed before is remembered in the watch itself, which is why a test keeps using the same
  // one.
  std::vector<std::string> Sample(ObjectWatch& w, uint64_t frame) {
    std::vector<std::string> lines;
    w.Sample(frame, lines);
    return lines;
  }
};

TEST_F(ObjectWatchTest, PrintsAnObjectOnTheFramesItsStateChanges) {
  SceneObject* panel = SceneObject::Create("Panel");
  auto* group = panel->AddComponent<CanvasGroup>();
  SceneObject* reward = SceneObject::Create("Reward", &panel->transform());
  reward->AddComponent<Text>()->setText("X150");
  ObjectWatch watch({"Panel", "Panel/Reward", "Later"});

  // The frame number is just what the caller passes: this test labels samples 1 to 5 but runs the
  // engine for a single frame.
  EXPECT_THAT(Sample(watch, 1),
              ElementsAre("frame 1: Panel: active alpha=1.00 position=(0.00, 0.00, 0.00)",
                          "frame 1: Panel/Reward: active text=\"X150\" position=(0.00, 0.00, 0.00)",
                          "frame 1: Later: missing"));
  // A path that is still missing counts as unchanged too, so Later isn't reported again.
  EXPECT_THAT(Sample(watch, 2), IsEmpty());

  group->setAlpha(0.5f);
  reward->GetComponent<Text>()->setText("X300");
  // Only the panel moves, yet the line for Reward shows (1, 2, 3) as well: the printed position
  // includes the parent's.
  panel->transform().setPosition({1, 2, 3});
  EXPECT_THAT(Sample(watch, 3),
              ElementsAre("frame 3: Panel: active alpha=0.50 position=(1.00, 2.00, 3.00)",
                          "frame 3: Panel/Reward: active text=\"X300\" position=(1.00, 2.00, 3.00)"));

  // Reward is never switched off itself. It prints as inactive because its parent is.
  panel->SetActive(false);
  SceneObject::Create("Later");
  EXPECT_THAT(Sample(watch, 4),
              ElementsAre("frame 4: Panel: inactive alpha=0.50 position=(1.00, 2.00, 3.00)",
                          "frame 4: Panel/Reward: inactive text=\"X300\" position=(1.00, 2.00, 3.00)",
                          "frame 4: Later: active position=(0.00, 0.00, 0.00)"));

  Destroy(reward);
  // The sample waits for a frame after Destroy, so the test doesn't depend on the object vanishing
  // at once. The reward pointer must not be used from here on.
  Frames(1);
  EXPECT_THAT(Sample(watch, 5), ElementsAre("frame 5: Panel/Reward: missing"));
}

TEST_F(ObjectWatchTest, APathMatchingSeveralObjectsSaysSo) {
  for (const char* parent : {"A", "B"})
    SceneObject::Create("Label", &SceneObject::Create(parent)->transform());
  // A path may start below the root: "Label" alone fits both children, and adding the parent's
  // name singles one out.
  ObjectWatch watch({"Label", "B/Label"});
  EXPECT_THAT(Sample(watch, 1),
              ElementsAre("frame 1: Label: matches 2 objects (A/Label, B/Label); give a longer path",
                          "frame 1: B/Label: active position=(0.00, 0.00, 0.00)"));
}

}  // namespace
}  // namespace hl::test
