// A steady-state frame of the shipped gameplay scene allocates nothing: this binary counts
// every heap allocation (tests/testkit/allocation_count.h replaces operator new) while a window of frames
// runs.
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/transform.h"
#include "platform/fpc/first_person_controller.h"
#include "platform/input/touch_input.h"
#include "platform/scene/scene_manager.h"
#include "tests/testkit/allocation_count.h"
#include "tests/testkit/testkit.h"

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
using hl::test::g_allocations;
using hl::test::g_countAllocations;
// Where the first few counted allocations came from, for the failure message.
constexpr int kTraced = 8;
constexpr int kDepth = 16;
void* g_traces[kTraced][kDepth];
int g_traceDepth[kTraced];

void Trace() {
  static int traced = 0;
  if (traced >= kTraced) return;
  g_countAllocations = false;  // backtrace may allocate on its first call
  void* frames[kDepth];
  const int depth = backtrace(frames, kDepth);
  bool seen = false;  // one trace per place
  for (int t = 0; t < traced && !seen; ++t)
    seen = g_traceDepth[t] == depth && std::equal(frames, frames + depth, g_traces[t]);
  if (!seen) {
    std::copy(frames, frames + depth, g_traces[traced]);
    g_traceDepth[traced++] = depth;
  }
  g_countAllocations = true;
}
}  // namespace

namespace hl {
namespace {

class FrameAllocationTest : public test::EngineTest {
 protected:
  FrameAllocationTest() { SetContentRoot(test::SourceDir() / "content"); }

  // Where the first counted allocations came from.
  static std::string Where() {
    std::string where;
    for (int t = 0; t < kTraced && g_traceDepth[t] > 0; ++t) {
      char** names = backtrace_symbols(g_traces[t], g_traceDepth[t]);
      where += "allocation " + std::to_string(t + 1) + ":\n";
      for (int d = 1; names && d < g_traceDepth[t]; ++d) where += std::string("  ") + names[d] + "\n";
      std::free(names);
    }
    return where;
  }
};

TEST_F(FrameAllocationTest, SixHundredFramesOfTheGameplaySceneAfterWarmUpAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocations are counted through a replaced operator new, which the sanitizer owns";
#endif
  ASSERT_TRUE(SceneManager::Get().LoadScene("GamePlay"));
  // The player paces a second ahead and a second back, turning a little, so the controller's
  // probes and the aiming rays hit the floor and the walls every frame; the warm-up has walked
  // the same ground already, and the pacing reaches no trigger that starts a story event.
  auto* player = scene().FindFirst<FirstPersonController>();
  ASSERT_NE(player, nullptr);
  auto paceFrames = [&](int frames) {
    float walked = 0.0f;
    for (int i = 0; i < frames; ++i) {
      const float way = i % 120 < 60 ? 1.0f : -1.0f;
      TouchInput::SetAxis("Vertical", way);
      TouchInput::SetAxis("Horizontal", 0.2f * way);
      TouchInput::SetAxis("Mouse X", 0.2f * way);
      const glm::vec3 before = player->transform().position();
      engine().Frame(1.0f / 60.0f);
      walked += glm::length(player->transform().position() - before);
    }
    return walked;
  };
  paceFrames(900);  // the opening cutscene plays out; every per-frame list grows once
  g_allocations = 0;
  hl::test::g_onAllocation = Trace;
  g_countAllocations = true;
  const float walked = paceFrames(600);
  g_countAllocations = false;
  EXPECT_EQ(g_allocations.load(), 0u) << Where();
  EXPECT_GT(walked, 2.0f) << "the player did not walk";
}

TEST_F(FrameAllocationTest, TheOpeningCutsceneEndingAfterWarmUpAllocatesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocations are counted through a replaced operator new, which the sanitizer owns";
#endif
  ASSERT_TRUE(SceneManager::Get().LoadScene("GamePlay"));
  // Two seconds in the cutscene is playing; its end switches on colliders inactive since load,
  // hands the player's controller asset back and logs "Null Animator".
  engine().RunFrames(120, 1.0f / 60.0f);
  // The fixture's capture keeps every line: room for the window's lines, made beforehand.
  for (int i = 0; i < 64; ++i) Log("-");
  log_.Clear();
  g_allocations = 0;
  hl::test::g_onAllocation = Trace;
  g_countAllocations = true;
  engine().RunFrames(600, 1.0f / 60.0f);
  g_countAllocations = false;
  EXPECT_EQ(g_allocations.load(), 0u) << Where();
}

}  // namespace
}  // namespace hl
