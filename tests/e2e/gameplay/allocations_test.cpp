// A steady-state frame of the shipped gameplay scene allocates nothing: this binary counts
// every heap allocation (operator new is replaced below) while a window of frames runs.
#include "platform/core/paths.h"
#include "platform/core/transform.h"
#include "platform/fpc/first_person_controller.h"
#include "platform/input/input_script.h"
#include "platform/scene/scene_manager.h"
#include "tests/testkit/testkit.h"

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_count{0};
// Where the first few counted allocations came from, for the failure message.
constexpr int kTraced = 8;
constexpr int kDepth = 16;
void* g_traces[kTraced][kDepth];
int g_traceDepth[kTraced];

void Count() {
  if (!g_counting.load(std::memory_order_relaxed)) return;
  g_count.fetch_add(1, std::memory_order_relaxed);
  static int traced = 0;
  if (traced >= kTraced) return;
  g_counting = false;  // backtrace may allocate on its first call
  void* frames[kDepth];
  const int depth = backtrace(frames, kDepth);
  bool seen = false;  // one trace per place
  for (int t = 0; t < traced && !seen; ++t)
    seen = g_traceDepth[t] == depth && std::equal(frames, frames + depth, g_traces[t]);
  if (!seen) {
    std::copy(frames, frames + depth, g_traces[traced]);
    g_traceDepth[traced++] = depth;
  }
  g_counting = true;
}
}  // namespace

void* operator new(std::size_t n) {
  Count();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace hl {
namespace {

class FrameAllocationTest : public test::EngineTest {
 protected:
  FrameAllocationTest() { SetContentRoot(test::SourceDir() / "content"); }

  // Runs the frames with counting on; returns the count and describes where the first came from.
  uint64_t Counted(int frames, std::string& where) {
    g_count = 0;
    g_counting = true;
    for (int i = 0; i < frames; ++i) {
      engine().Frame(1.0f / 60.0f);
    }
    g_counting = false;
    const uint64_t n = g_count;
    for (int t = 0; t < kTraced && t < static_cast<int>(n); ++t) {
      char** names = backtrace_symbols(g_traces[t], g_traceDepth[t]);
      where += "allocation " + std::to_string(t + 1) + ":\n";
      for (int d = 1; names && d < g_traceDepth[t]; ++d) where += std::string("  ") + names[d] + "\n";
      std::free(names);
    }
    return n;
  }
};

TEST_F(FrameAllocationTest, SixHundredFramesOfTheGameplaySceneAfterWarmUpAllocateNothing) {
  ASSERT_TRUE(SceneManager::Get().LoadScene("GamePlay"));
  std::string error;
  // The player walks ahead and turns, so the controller's probes and the aiming rays hit things.
  auto walk = InputScript::Parse(
      R"([{"frame": 1, "axis": {"Vertical": 1, "Horizontal": 0.4, "Mouse X": 0.3}}])", "walk.json", error);
  ASSERT_TRUE(walk) << error;
  walk->Apply(engine(), 1);
  // Warm-up: the opening cutscene plays out and every per-frame buffer grows once.
  engine().RunFrames(900, 1.0f / 60.0f);
  auto* player = scene().FindFirst<FirstPersonController>();
  ASSERT_NE(player, nullptr);
  const glm::vec3 before = player->transform().position();
  std::string where;
  EXPECT_EQ(Counted(600, where), 0u) << where;
  EXPECT_GT(glm::length(player->transform().position() - before), 1.0f) << "the player did not walk";
}

}  // namespace
}  // namespace hl
