// The cost of a frame: the hub's tick list against per-component hooks, and loading the
// gameplay scene.
#include "game/core/game_manager.h"
#include "game/core/hub.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/scene/scene_manager.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace hl {
namespace {

// Both tickers do this same increment, so the two frame benchmarks differ in how the tick reaches
// a component and not in the work it does.
int g_work = 0;

class HubTicker : public Behaviour, public IUpdateOptimizer {
 public:
  void OnEnable() override { AddUpdate(); }
  void OnDisable() override { RemoveUpdate(); }
  void AddUpdate() override { AddToTickList(this); }
  void RemoveUpdate() override { RemoveFromTickList(this); }
  void TickUpdate() override { ++g_work; }
};

class HookTicker : public Behaviour {
 public:
  void Update() override { ++g_work; }
};

EngineOptions BenchOptions() {
  EngineOptions o;
  o.settingsFolder = std::filesystem::temp_directory_path() / "homelife-bench-settings";
  return o;
}

template <class T>
void FrameWith(benchmark::State& state) {
  SetLogConsole(false);
  Engine engine(BenchOptions());
  // The hub goes in before the tickers, because HubTicker joins the tick list from its OnEnable.
  SceneObject::Create("hub")->AddComponent<GameManager>();
  for (int i = 0; i < state.range(0); ++i) SceneObject::Create("t")->AddComponent<T>();
  // One frame runs untimed, so that first-frame work for the new components stays out of the loop.
  engine.Frame(0.02f);
  for (auto _ : state) engine.Frame(0.02f);
  // The rate comes out per component: 50 iterations with Arg(1000) count as 50000 items.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FrameTickList(benchmark::State& s) { FrameWith<HubTicker>(s); }
void BM_FramePerComponentHook(benchmark::State& s) { FrameWith<HookTicker>(s); }
BENCHMARK(BM_FrameTickList)->Arg(100)->Arg(1000);
BENCHMARK(BM_FramePerComponentHook)->Arg(100)->Arg(1000);

void BM_LoadGameplayScene(benchmark::State& state) {
  SetLogConsole(false);
  // Set ahead of the load, so that the scene name resolves against the content folder of the
  // source tree.
  SetContentRoot(std::filesystem::path(HL_SOURCE_DIR) / "content");
  Engine engine(BenchOptions());
  for (auto _ : state) {
    if (!SceneManager::Get().LoadScene("GamePlay")) state.SkipWithError("GamePlay did not load");
  }
}
BENCHMARK(BM_LoadGameplayScene);

}  // namespace
}  // namespace hl

BENCHMARK_MAIN();
