// The window's cost per frame on the shipped gameplay scene (under a display; xvfb-run works):
// draw calls, triangles and heap allocations per frame, and the render path's CPU time against
// the game logic's, as a ratio (figures are means over the measured frames; the render time
// stops before glFinish, so the GPU's work is not in it). Run:
//   xvfb-run -a build/release/bench/render_bench
#include "frontend/scene_renderer.h"
#include "frontend/ui_renderer.h"
#include "frontend/window.h"
#include "platform/core/engine.h"
#include "platform/core/paths.h"
#include "platform/input/input.h"
#include "platform/scene/scene_manager.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>

// Every allocation of the program is counted while g_countAllocations is on.
#include "tests/testkit/allocation_count.h"
using hl::test::g_allocations;
using hl::test::g_countAllocations;

namespace hl {
namespace {

using Clock = std::chrono::steady_clock;

void BM_GameplayFrameInTheWindow(benchmark::State& state) {
  std::string error;
  WindowOptions wo;
  wo.vsync = false;
  auto window = Window::Open(wo, error);
  if (!window) return state.SkipWithError(("no window: " + error).c_str());
  auto scene = SceneRenderer::Create(error);
  auto ui = scene ? UiRenderer::Create(*window, HL_BENCH_FONT, error) : nullptr;
  if (!ui) return state.SkipWithError(error.c_str());

  SetContentRoot(std::filesystem::path(HL_SOURCE_DIR) / "content");
  EngineOptions o;
  o.settingsFolder = std::filesystem::temp_directory_path() / "homelife-render-bench";
  std::filesystem::remove_all(*o.settingsFolder);
  Engine engine(o);
  const glm::ivec2 size = window->drawableSize();
  engine.system<Input>()->SetScreenSize(size.x, size.y);
  if (!SceneManager::Get().LoadScene("GamePlay")) return state.SkipWithError("GamePlay did not load");

  double drawCalls = 0, triangles = 0, uiDrawCalls = 0, uiTriangles = 0;  // summed over the measured frames
  auto frame = [&](double& logic, double& render, long long& logicAllocs, long long& renderAllocs) {
    const auto t0 = Clock::now();
    g_allocations = 0;
    g_countAllocations = true;
    engine.Frame(1.0f / 60.0f);
    logicAllocs += g_allocations.exchange(0);
    const auto t1 = Clock::now();
    scene->Render(size);
    ui->BeginFrame();
    ui->DrawWidgets();
    ui->EndFrame();
    g_countAllocations = false;
    renderAllocs += g_allocations.exchange(0);
    const auto t2 = Clock::now();
    glFinish();  // the GPU's (llvmpipe's) work is not the render path's CPU time
    window->Swap();
    logic += std::chrono::duration<double>(t1 - t0).count();
    render += std::chrono::duration<double>(t2 - t1).count();
    drawCalls += scene->stats().drawCalls;
    triangles += static_cast<double>(scene->stats().triangles);
    uiDrawCalls += ui->drawCalls();
    uiTriangles += ui->triangles();
  };
  // Warm up: buffers grow to the scene's size, fonts and the level's first second settle.
  double logic = 0, render = 0;
  long long logicAllocs = 0, renderAllocs = 0;
  for (int i = 0; i < 120; ++i) frame(logic, render, logicAllocs, renderAllocs);
  logic = render = 0;
  logicAllocs = renderAllocs = 0;
  drawCalls = triangles = uiDrawCalls = uiTriangles = 0;
  long long frames = 0;
  for (auto _ : state) {
    frame(logic, render, logicAllocs, renderAllocs);
    ++frames;
  }
  const double n = static_cast<double>(frames);
  state.counters["scene_draw_calls"] = drawCalls / n;
  state.counters["scene_triangles"] = triangles / n;
  state.counters["ui_draw_calls"] = uiDrawCalls / n;
  state.counters["ui_triangles"] = uiTriangles / n;
  state.counters["render_allocs_per_frame"] = static_cast<double>(renderAllocs) / static_cast<double>(frames);
  state.counters["logic_allocs_per_frame"] = static_cast<double>(logicAllocs) / static_cast<double>(frames);
  state.counters["render_ms"] = render * 1000.0 / static_cast<double>(frames);
  state.counters["logic_ms"] = logic * 1000.0 / static_cast<double>(frames);
  state.counters["render_to_logic"] = logic > 0 ? render / logic : 0.0;
}
BENCHMARK(BM_GameplayFrameInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace hl

BENCHMARK_MAIN();
