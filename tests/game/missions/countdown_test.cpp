// The countdowns and the item counter: one value per second of scaled time, the end one
// second after 0, the clock and seconds-only texts, "there", negative lengths, and the
// "Items Left: " line with its reveal.
#include "game/interaction/event_sys.h"
#include "game/missions/countdowns.h"
#include "game/missions/task_manager.h"
#include "platform/core/scene_object.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::ElementsAre;

// Steps both countdown components and the item counter by hand-made frames and watches the one
// label they write to. The label starts as "--", and `shown` starts with the same text, so the log
// of texts has an entry to compare with from the outset. Run adds a text only when it differs from
// the last one, which lets a test compare the whole sequence. It looks after a frame has passed,
// so tests push the text written by the start call themselves before running.
class CountdownTest : public test::EngineTest {
 protected:
  CountdownTest() {
    label = SceneObject::Create("Clock")->AddComponent<Text>();
    label->setText("--");
    host = SceneObject::Create("Host");
  }
  // Runs `seconds` of game time in quarter-second frames, noting each new label text.
  void Run(float seconds) {
    // The product is cut to whole frames: 3.75 seconds gives 15. Quarter seconds are exact in
    // binary, so sums land on whole seconds without drift.
    for (int i = 0; i < static_cast<int>(seconds * 4); ++i) {
      Frames(1, 0.25f);
      if (label->text() != shown.back()) shown.push_back(label->text());
    }
  }
  Text* label = nullptr;
  SceneObject* host = nullptr;
  std::vector<std::string> shown{"--"};
};

TEST_F(CountdownTest, ClockCountdownShowsEachSecondAndEndsOneSecondAfterZero) {
  auto* t = host->AddComponent<timer>();
  t->timerText = label;
  t->Time = 3;
  int ends = 0;
  t->OnTimerEnd.AddListener([&] { ++ends; });
  t->StartTime();
  shown.push_back(label->text());
  // Three seconds down to 0 plus one second at 0 make 4; stopping at 3.75 leaves the end one frame
  // away.
  Run(3.75f);
  EXPECT_THAT(shown, ElementsAre("--", "00:03", "00:02", "00:01", "00:00"));
  EXPECT_EQ(ends, 0);
  Run(0.25f);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(label->text(), "00:00");

  // 59.6 has to show as a full 60 seconds, carried into the minutes, and not as 00:59 or 00:60.
  // Each pass starts the same component again and reads the text before any frame runs.
  for (auto [length, first] : {std::pair{90.0f, "01:30"}, {59.6f, "01:00"}}) {
    t->Time = length;
    t->StartTime();
    EXPECT_EQ(label->text(), first) << length;
  }
}

TEST_F(CountdownTest, SecondsCountdownHidesItsLabelSaysThereAndFiresTheEventSys) {
  auto* sys = SceneObject::Create("Goal")->AddComponent<EventSys>();
  int fired = 0;
  sys->Events.AddListener([&] { ++fired; });
  auto* t = host->AddComponent<Timer>();
  t->timerText = label;
  t->obj = sys;
  // Hidden first, so that the next check proves setTimer shows the label itself.
  label->gameObject().SetActive(false);
  t->setTimer(5);
  EXPECT_TRUE(label->gameObject().activeSelf());
  shown.push_back(label->text());
  Run(5.75f);
  EXPECT_THAT(shown, ElementsAre("--", "05", "04", "03", "02", "01", "00"));
  EXPECT_EQ(fired, 0);
  Run(0.25f);
  EXPECT_FALSE(label->gameObject().activeSelf());
  EXPECT_EQ(fired, 1);
  EXPECT_THAT(log_.texts(LogLevel::Info), ElementsAre("there"));

  // 75 seconds leave 15 after the whole minute is dropped.
  t->setTimer(75);
  EXPECT_EQ(label->text(), "15");  // no minutes shown
}

TEST_F(CountdownTest, SecondsCountdownWithoutTargetOnlyHidesItsLabel) {
  auto* t = host->AddComponent<Timer>();
  t->timerText = label;
  // Zero is a valid length: the label shows 00 for one second before it hides.
  t->setTimer(0);
  EXPECT_EQ(label->text(), "00");
  Run(1.0f);
  EXPECT_FALSE(label->gameObject().activeSelf());
  EXPECT_THAT(log_.texts(), ElementsAre());
}

TEST_F(CountdownTest, NegativeLengthsEndAtOnceAndAZeroTimeScaleHolds) {
  auto* clock = host->AddComponent<timer>();
  clock->timerText = label;
  clock->Time = -1;
  int ends = 0;
  clock->OnTimerEnd.AddListener([&] { ++ends; });
  clock->StartTime();
  auto* seconds = host->AddComponent<Timer>();
  seconds->timerText = label;
  // A fraction below zero counts as negative too; rounding it to 0 would have written "00" and
  // started a run.
  seconds->setTimer(-0.5f);
  EXPECT_EQ(seconds->runningRoutineCount() + clock->runningRoutineCount(), 0u);
  EXPECT_EQ(label->text(), "--");
  EXPECT_EQ(ends, 0);

  clock->Time = 1;
  clock->StartTime();
  // With the scale at 0, five seconds of frames add no game time; the countdown goes on once the
  // scale is back at 1.
  engine().setTimeScale(0.0f);
  Run(5.0f);
  EXPECT_EQ(ends, 0);
  engine().setTimeScale(1.0f);
  Run(2.0f);
  EXPECT_EQ(ends, 1);
}

TEST_F(CountdownTest, TaskCounterWritesItemsLeftAndRevealsOnReachingTheCount) {
  SceneObject* reward = SceneObject::Create("Reward");
  reward->SetActive(false);
  auto* tasks = host->AddComponent<TaskManager>();
  tasks->Task = reward;
  tasks->Items = label;
  tasks->RequiredTask = 3;
  Frames(1);
  EXPECT_EQ(label->text(), "--");  // the scene's text until the first item
  tasks->CurrentProgress();
  tasks->CurrentProgress();
  EXPECT_EQ(label->text(), "Items Left: 1");
  Frames(1);
  EXPECT_FALSE(reward->activeSelf());
  tasks->CurrentProgress();
  // The call writes the text at once, while the reveal waits for the next frame, so the label is
  // still active here.
  EXPECT_EQ(label->text(), "Items Left: 0");
  EXPECT_TRUE(label->gameObject().activeSelf());
  Frames(1);
  EXPECT_TRUE(reward->activeSelf());
  EXPECT_FALSE(label->gameObject().activeSelf());
  reward->SetActive(false);  // every frame while reached
  Frames(1);
  EXPECT_TRUE(reward->activeSelf());
}

TEST_F(CountdownTest, TaskCounterWithNothingRequiredRevealsOnTheFirstFrame) {
  SceneObject* reward = SceneObject::Create("Reward");
  reward->SetActive(false);
  auto* tasks = host->AddComponent<TaskManager>();
  tasks->Task = reward;
  tasks->Items = label;
  // RequiredTask keeps its default, so no call to CurrentProgress is needed to reach the count.
  Frames(1);
  EXPECT_TRUE(reward->activeSelf());
  EXPECT_FALSE(label->gameObject().activeSelf());
}

}  // namespace
}  // namespace hl
