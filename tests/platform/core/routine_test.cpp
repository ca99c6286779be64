// Timed routines: run to the first wait at start, waits, time scale, stopping, ownership.
#include "platform/core/routine.h"
#include "platform/core/engine.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

class Runner : public Behaviour {
 public:
  std::vector<std::string> steps;
  Routine Seconds(float s) {
    steps.push_back("begin");
    co_await WaitForSeconds{s};
    steps.push_back("after " + std::to_string(Engine::current().time().frameCount));
  }
  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      steps.push_back("frame");
      co_await NextFrame{};
    }
  }
  Routine Until(bool* flag) {
    co_await WaitUntil{[flag] { return *flag; }};
    steps.push_back("flag");
  }
  Routine Parent() {
    steps.push_back("parent begin");
    co_await Seconds(0.1f);
    steps.push_back("parent end");
  }
  Routine Throws() {
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
  }
  Routine Forever() {
    while (true) co_await NextFrame{};
  }
  Routine DeactivatesItself() {
    steps.push_back("before");
    gameObject().SetActive(false);
    co_await NextFrame{};
    steps.push_back("never");
  }
};

class RoutineTest : public test::EngineTest {
 protected:
  Runner* r = SceneObject::Create("r")->AddComponent<Runner>();
};

using ::testing::ElementsAre;

TEST_F(RoutineTest, RunsToFirstWaitAtOnceAndZeroSecondsIsOneFrame) {
  r->StartRoutine(r->Seconds(0));
  EXPECT_THAT(r->steps, ElementsAre("begin"));
  Frames(1);
  EXPECT_THAT(r->steps, ElementsAre("begin", "after 1"));
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

TEST_F(RoutineTest, WaitsScaledSecondsAndTimeScaleZeroHolds) {
  r->StartRoutine(r->Seconds(1.0f));
  Frames(9, 0.1f);
  EXPECT_EQ(r->steps.size(), 1u);
  engine().setTimeScale(0);
  Frames(20, 0.1f);
  EXPECT_EQ(r->steps.size(), 1u);
  engine().setTimeScale(1);
  Frames(1, 0.1f);
  EXPECT_THAT(r->steps, ElementsAre("begin", "after 30"));
}

TEST_F(RoutineTest, WaitUntilAndAwaitingAnotherRoutine) {
  bool flag = false;
  r->StartRoutine(r->Until(&flag));
  r->StartRoutine(r->Parent());
  Frames(3, 0.02f);
  flag = true;
  Frames(5, 0.02f);
  EXPECT_THAT(r->steps, ElementsAre("parent begin", "begin", "flag", "after 5", "parent end"));
}

TEST_F(RoutineTest, StopOneStopAllAndDeactivationEndThemAndFreeTheirFrames) {
  auto h = r->StartRoutine(r->Forever());
  r->StartRoutine(r->Forever());
  r->StartRoutine(r->Frames(100));
  Frames(2);
  EXPECT_TRUE(h.running());
  r->StopRoutine(h);
  EXPECT_FALSE(h.running());
  EXPECT_EQ(engine().runningRoutineCount(), 2u);
  r->StopAllRoutines();
  EXPECT_EQ(engine().runningRoutineCount(), 0u);

  r->StartRoutine(r->Forever());
  r->gameObject().SetActive(false);
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
  r->gameObject().SetActive(true);
  r->StartRoutine(r->DeactivatesItself());
  Frames(2);
  EXPECT_THAT(r->steps.back(), "before");
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

TEST_F(RoutineTest, DueRoutinesResumeInStartOrderAndAStoppedTimerWakesNothing) {
  RoutineHandle late = r->StartRoutine(r->Seconds(0.05f));  // due at frame 3
  r->StartRoutine(r->Frames(3));
  r->StopRoutine(late);
  r->StartRoutine(r->Seconds(0.05f));  // may take the stopped one's place
  r->steps.clear();
  Frames(3);
  EXPECT_THAT(r->steps, ElementsAre("frame", "frame", "after 3"));
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutines) {
  r->StartRoutine(r->Forever());
  Destroy(&r->gameObject());
  Frames(1);
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

TEST_F(RoutineTest, StartOnInactiveObjectIsAnErrorAndNothingRuns) {
  r->gameObject().SetActive(false);
  auto h = r->StartRoutine(r->Seconds(0));
  EXPECT_FALSE(h);
  EXPECT_TRUE(r->steps.empty());
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineWithOneErrorLine) {
  r->StartRoutine(r->Throws());
  r->StartRoutine(r->Frames(3));
  Frames(4);
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_EQ(std::count(r->steps.begin(), r->steps.end(), "frame"), 3);
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

}  // namespace
}  // namespace hl
