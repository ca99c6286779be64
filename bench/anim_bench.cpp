// Twenty characters of the default avatar in one frame: sampling their clips, cross-fading
// and solving IK (arms, look, feet on the ground), against the same figures sampling only.
// Prints the time per character, the ratio of the two and the allocations per frame.
#include "platform/anim/animation_controller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/ik/full_body_ik.h"
#include "platform/physics/collider.h"
#include "platform/render/mannequin_builder.h"
#include "platform/scene/assets.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <vector>

// Every allocation of the program is counted.
#include "tests/testkit/allocation_count.h"
using hl::test::g_allocations;

namespace hl {
namespace {

constexpr int kCharacters = 20;

// Holds plain pointers to components it does not delete; they are used only while the engine in
// RunCrowd is alive.
struct Crowd {
  std::vector<AnimationController*> controllers;
  std::vector<Behaviour*> solvers;  // in the order they run after animation
};

// Builds the same figures, clips and floor either way. Only with ik do they also get a target and
// three solvers, so the two benchmarks differ by the work being compared.
Crowd MakeCrowd(bool ik) {
  Problems errors;
  auto avatar = AssetDatabase::Get().Load<Avatar>("Default", errors);
  auto controller = AssetDatabase::Get().Load<AnimatorControllerAsset>("Townsfolk", errors);
  // Without both assets there is nothing to measure, so the whole program stops.
  if (!avatar || !controller) {
    fmt::print(stderr, "{}\n", errors.Text());
    std::exit(1);
  }
  SceneObject* floor = SceneObject::Create("Floor");
  floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
  // The box is 1 high and centred at -0.5, which puts its top at y = 0, where the figures stand
  // and the feet look for ground.
  floor->transform().setPosition({0, -0.5f, 0});
  Crowd crowd;
  for (int i = 0; i < kCharacters; ++i) {
    SceneObject* o = SceneObject::Create(fmt::format("Person{}", i));
    // Rows of five, 2 units apart: figure 7 has column 2 and row 1, so it stands at (4, 0, 2). The
    // division i / 5 must stay an integer one.
    o->transform().setPosition({static_cast<float>(i % 5) * 2.0f, 0, static_cast<float>(i / 5) * 2.0f});
    auto* b = o->AddComponent<MannequinBuilder>();
    b->avatar = Asset<Avatar>("Default", avatar);
    // Heights run from 1.5 to 1.88, so the figures do not all share one set of proportions.
    b->height = 1.5f + 0.02f * static_cast<float>(i);
    // Called by hand so that the builder has run before the solvers below, which refer to bones by
    // name, are started.
    b->Awake();
    auto* c = o->AddComponent<AnimationController>();
    c->controller = Asset<AnimatorControllerAsset>("Townsfolk", controller);
    c->avatar = b->avatar;
    crowd.controllers.push_back(c);
    if (!ik) continue;
    // A child of the figure, so the offset below is the same relative reach wherever the figure
    // stands.
    Transform* target = &SceneObject::Create("Cup", &o->transform())->transform();
    target->setLocalPosition({0.25f, 1.0f, 0.35f});
    auto* g = o->AddComponent<Grounder>();
    g->leftFootBone = "LeftFoot";
    g->rightFootBone = "RightFoot";
    auto* body = o->AddComponent<FullBodyIK>();
    body->leftHandBone = "LeftHand";
    body->rightHandBone = "RightHand";
    body->rightHand = {target, 1.0f, 0.5f};
    body->leftHand = {target, 0.5f, 0.0f};
    auto* look = o->AddComponent<LookAtIK>();
    look->headBone = "Head";
    look->target = target;
    look->weight = 1.0f;
    // This order is kept in solvers and repeated in each frame: feet, then body and hands, then
    // head.
    for (Behaviour* s :
         {static_cast<Behaviour*>(g), static_cast<Behaviour*>(body), static_cast<Behaviour*>(look)}) {
      s->Start();
      crowd.solvers.push_back(s);
    }
  }
  return crowd;
}

// Drives the components directly instead of through the engine, which keeps physics and the rest
// of a game frame out of the timing.
void Frame(Crowd& crowd, bool fade, int frame) {
  for (size_t i = 0; i < crowd.controllers.size(); ++i) {
    // The clip alternates by figure and by half second: at frame 0 figure 0 gets Idle and figure 1
    // Walk, at frame 30 they swap. A fade of 0.5 s lasts about 30 frames, so the next one usually
    // goes to the other clip.
    AnimationController* c = crowd.controllers[i];
    // Always in a cross-fade: a new one starts as soon as the last ends.
    if (fade && !c->IsInTransition(0)) c->CrossFadeInFixedTime((frame / 30 + i) % 2 ? "Walk" : "Idle", 0.5f);
    c->Evaluate(1.0f / 60.0f);
  }
  // Runs after every controller has been evaluated, since the solvers adjust the pose that
  // sampling produced.
  for (Behaviour* s : crowd.solvers) s->LateUpdate();
}

// The benchmark library may call this several times while it settles on an iteration count; each
// call builds its own engine and crowd outside the timed loop.
void RunCrowd(benchmark::State& state, bool full) {
  SetLogConsole(false);
  SetContentRoot(std::filesystem::path(HL_SOURCE_DIR) / "content");
  EngineOptions options;
  options.settingsFolder = std::filesystem::temp_directory_path() / "homelife-bench-settings";
  Engine engine(options);
  Crowd crowd = MakeCrowd(full);
  engine.Frame(0.02f);  // physics bodies in the world
  int frame = 0;
  // 120 frames are 2 seconds, or about four cross-fades for each figure.
  for (int i = 0; i < 120; ++i) Frame(crowd, full, frame++);  // bound, warmed up, buffers sized
  // Read after the warm-up, so the counter shows only what the timed frames allocate.
  const uint64_t before = g_allocations.load();
  for (auto _ : state) Frame(crowd, full, frame++);
  state.counters["allocs_per_frame"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
  state.counters["characters"] = kCharacters;
}

void BM_CrowdSampleFadeAndIK(benchmark::State& s) { RunCrowd(s, true); }
void BM_CrowdSampleOnly(benchmark::State& s) { RunCrowd(s, false); }
// The microsecond unit matters beyond display: the adjusted time that Collect stores comes in this
// unit, and the summary prints it as us.
BENCHMARK(BM_CrowdSampleFadeAndIK)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdSampleOnly)->Unit(benchmark::kMicrosecond);

// Keeps each run's time so that the ratio can be printed at the end.
class Collect : public benchmark::ConsoleReporter {
 public:
  // Keyed by the full benchmark name; a name reported again overwrites the earlier time.
  std::map<std::string, double> micros;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) micros[r.benchmark_name()] = r.GetAdjustedRealTime();
    // Passes the runs on so that the usual console table still appears.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace
}  // namespace hl

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  hl::Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto full = reporter.micros.find("BM_CrowdSampleFadeAndIK");
  auto sample = reporter.micros.find("BM_CrowdSampleOnly");
  // Either one can be absent, for example when a benchmark filter skips it; the summary is then
  // left out.
  if (full != reporter.micros.end() && sample != reporter.micros.end()) {
    fmt::print(
        "{} characters: sample + cross-fade + IK {:.2f} us per character ({:.1f} us all), sampling only "
        "{:.2f} us per character; ratio {:.2f} (goal: <= 50 us for all)\n",
        hl::kCharacters, full->second / hl::kCharacters, full->second, sample->second / hl::kCharacters,
        full->second / sample->second);
  }
  benchmark::Shutdown();
  return 0;
}
