// Timed routines: run to the first wait at start, waits, time scale, stopping, ownership.
#include "platform/core/routine.h"
#include "platform/core/engine.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <functional>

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

TEST_F(RoutineTest, AHandleEndedOtherwiseBeforeItsFirstFrameStopsNothingLater) {
  // Ended while it still waits its first frame, by deactivation or a stop of all; the routine
  // started next takes its slot, and a stop with the old handle must leave that one alone.
  const std::function<void()> enders[] = {
      [&] {
        r->gameObject().SetActive(false);
        r->gameObject().SetActive(true);
      },
      [&] { r->StopAllRoutines(); },
  };
  for (const auto& end : enders) {
    r->steps.clear();
    RoutineHandle ended = r->StartRoutine(r->Forever());
    end();
    RoutineHandle next = r->StartRoutine(r->Seconds(0.05f));  // waits a time: filed apart
    r->StopRoutine(ended);
    EXPECT_TRUE(next.running());
    const uint64_t due = engine().time().frameCount + 3;
    Frames(3);
    EXPECT_THAT(r->steps, ElementsAre("begin", "after " + std::to_string(due)));
    EXPECT_EQ(engine().runningRoutineCount(), 0u);
  }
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

// Labelled routines for checking who resumes when, and in what order.
class Labels : public Behaviour {
 public:
  std::vector<std::string> log;
  RoutineHandle victim;  // stopped by Stopper
  Routine Ticks(std::string label, int n) {
    for (int i = 0; i < n; ++i) {
      co_await NextFrame{};
      log.push_back(label);
    }
  }
  Routine After(std::string label, float seconds) {
    co_await WaitForSeconds{seconds};
    log.push_back(label);
  }
  Routine AfterThenTicks(std::string label, float seconds, int n) {
    co_await WaitForSeconds{seconds};
    for (int i = 0; i < n; ++i) {
      log.push_back(label);
      co_await NextFrame{};
    }
  }
  Routine Stopper(std::string label) {
    co_await NextFrame{};
    log.push_back(label);
    StopRoutine(victim);
  }
  Routine StopsItself(RoutineHandle* self) {
    co_await NextFrame{};
    log.push_back("self");
    StopRoutine(*self);
    co_await NextFrame{};
    log.push_back("never");
  }
  Routine StartsAnother() {
    StartRoutine(Ticks("child", 2));  // filed before this one reaches its wait
    for (int i = 0; i < 2; ++i) {
      co_await NextFrame{};
      log.push_back("parent");
    }
  }
  Routine ForeignWait(std::string label) {  // an awaiter the engine does not know
    for (int i = 0; i < 100; ++i) {
      co_await std::suspend_always{};
      log.push_back(label);
    }
  }
  Routine UntilFlag(bool* flag) {
    co_await WaitUntil{[flag] { return *flag; }};
    log.push_back("until");
  }
  Routine AwaitOther(RoutineHandle other) {
    co_await other;
    log.push_back("awaited");
  }
};

class RoutineOrderTest : public test::EngineTest {
 protected:
  Labels* l = SceneObject::Create("l")->AddComponent<Labels>();
};

TEST_F(RoutineOrderTest, DueRoutinesResumeInStartOrderWhateverTheirWaitOrDueTime) {
  l->StartRoutine(l->After("a 0.06", 0.06f));
  l->StartRoutine(l->Ticks("tick", 3));
  l->StartRoutine(l->After("b 0.05", 0.05f));  // due earlier, started later
  l->StartRoutine(l->After("c 0.06", 0.06f));  // the same due time as a
  l->StartRoutine(l->StartsAnother());         // its child is filed first but started later
  Frames(2);
  l->log.clear();
  Frames(1);
  EXPECT_THAT(l->log, ElementsAre("a 0.06", "tick", "b 0.05", "c 0.06"));
  l->log.clear();
  l->StartRoutine(l->StartsAnother());
  Frames(1);
  EXPECT_THAT(l->log, ElementsAre("parent", "child"));
}

TEST_F(RoutineOrderTest, TimedRoutinesThatThenWaitFramesKeepTheirPlaceAndStayStoppable) {
  l->StartRoutine(l->Ticks("a", 4));
  RoutineHandle b = l->StartRoutine(l->AfterThenTicks("b", 0.03f, 3));  // due in frame 2
  l->StartRoutine(l->Ticks("c", 4));
  l->StartRoutine(l->AfterThenTicks("d", 0.03f, 3));
  l->StartRoutine(l->Ticks("e", 4));
  Frames(2);
  EXPECT_THAT(l->log, ElementsAre("a", "c", "e", "a", "b", "c", "d", "e"));
  l->log.clear();
  Frames(1);
  EXPECT_THAT(l->log, ElementsAre("a", "b", "c", "d", "e"));
  l->StopRoutine(b);
  l->log.clear();
  Frames(1);
  EXPECT_THAT(l->log, ElementsAre("a", "c", "d", "e"));
}

// Starts a routine from its first Update, before that frame's routines run.
class StartsInUpdate : public Behaviour {
 public:
  Labels* labels = nullptr;
  void Update() override {
    if (labels && !started_) {
      started_ = true;
      labels->StartRoutine(labels->Ticks("started in update", 1));
    }
  }

 private:
  bool started_ = false;
};

TEST_F(RoutineOrderTest, ARoutineStartedInUpdateFirstResumesInTheNextFrame) {
  SceneObject::Create("s")->AddComponent<StartsInUpdate>()->labels = l;
  Frames(1);
  EXPECT_TRUE(l->log.empty());
  Frames(2);
  EXPECT_THAT(l->log, ElementsAre("started in update"));
}

TEST_F(RoutineOrderTest, AStoppedRoutineNeverResumesWhateverItWaitsFor) {
  bool flag = false;
  RoutineHandle forever = l->StartRoutine(l->Ticks("forever", 100));
  std::vector<RoutineHandle> stopped = {
      l->StartRoutine(l->Ticks("frames", 100)),   l->StartRoutine(l->After("seconds", 0.1f)),
      l->StartRoutine(l->UntilFlag(&flag)),       l->StartRoutine(l->AwaitOther(forever)),
      l->StartRoutine(l->ForeignWait("foreign")),
  };
  Frames(1);
  EXPECT_EQ(std::count(l->log.begin(), l->log.end(), "foreign"), 1);  // it waited one frame
  for (const RoutineHandle& h : stopped) l->StopRoutine(h);
  flag = true;
  l->StopRoutine(forever);
  for (const RoutineHandle& h : stopped) EXPECT_FALSE(h.running());
  l->StartRoutine(l->Ticks("new", 1));  // may take a stopped one's slot
  l->log.clear();
  Frames(3);
  EXPECT_THAT(l->log, ElementsAre("new"));
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

TEST_F(RoutineOrderTest, StoppingFromInsideAPass) {
  // One stops a later one due in the same frame, one stops itself and then waits.
  l->StartRoutine(l->Ticks("early", 1));
  RoutineHandle self;
  self = l->StartRoutine(l->StopsItself(&self));
  l->StartRoutine(l->Stopper("stopper"));
  l->victim = l->StartRoutine(l->Ticks("victim", 5));
  Frames(3);
  EXPECT_THAT(l->log, ElementsAre("early", "self", "stopper"));
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

TEST_F(RoutineOrderTest, ManyStoppedBetweenFramesLeaveTheRestInOrderAndStoppable) {
  // Enough stopped out of order that the lists drop their entries in bulk; the survivors
  // must still resume in start order and still be found when stopped afterwards.
  std::vector<RoutineHandle> ticks, timers;
  for (int i = 0; i < 300; ++i) {
    ticks.push_back(l->StartRoutine(l->Ticks("t" + std::to_string(i), 2)));
    timers.push_back(l->StartRoutine(l->After("s" + std::to_string(i), 0.03f)));
  }
  for (int i = 0; i < 300; ++i)
    if (i % 100 != 42 && i % 100 != 7) {
      l->StopRoutine(ticks[static_cast<size_t>(i)]);
      l->StopRoutine(timers[static_cast<size_t>(i)]);
    }
  l->StopRoutine(ticks[207]);
  l->StopRoutine(timers[107]);
  Frames(2);
  EXPECT_THAT(l->log, ElementsAre("t7", "t42", "t107", "t142", "t242",  // frame 1
                                  "t7", "s7", "t42", "s42", "t107", "t142", "s142", "s207", "t242", "s242"));
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

TEST_F(RoutineOrderTest, RoutinesStartedAndStoppedBeforeTheNextFrameLeaveNoTrace) {
  // Each start takes the slot the last stop freed while that one's entry still waits for the
  // frame, and there are enough of them that the waiting entries are dropped in bulk.
  l->StartRoutine(l->Ticks("first", 1));
  for (int i = 0; i < 500; ++i) l->StopRoutine(l->StartRoutine(l->Ticks("stopped", 1)));
  l->StartRoutine(l->Ticks("last", 1));
  Frames(2);
  EXPECT_THAT(l->log, ElementsAre("first", "last"));
  EXPECT_EQ(engine().runningRoutineCount(), 0u);
}

}  // namespace
}  // namespace hl
