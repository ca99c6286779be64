// The hot paths side by side with their baselines, in one process: each round times the
// engine's path (A) and a bare baseline doing the same work (B) one after the other, and the
// figure is the median of the per-round ratios, so a noisy shared machine moves both alike.
// Prints one tab-separated line per figure: name, value, unit, goal, "ok" or "MISS".
// bench/run builds the release preset and formats these lines.
#include "game/core/game_manager.h"
#include "game/core/hub.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/world_impl.h"
#include "platform/scene/scene_manager.h"

#include <btBulletCollisionCommon.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

// Every heap allocation of the process is counted.
#include "tests/testkit/allocation_count.h"
using hl::test::g_allocations;

namespace hl {
namespace {

using Clock = std::chrono::steady_clock;
// Rounds per figure; --rounds=N replaces it and is held to at least 1, so the medians have a
// sample. The tick-list row doubles it, while disabling 100000 participants and the async load use
// 3 rounds whatever it says.
int g_rounds = 9;
bool g_quick = false;  // smaller sizes where the old paths are quadratic
// Volatile, so the compiler has to carry out each read and write and cannot drop or merge the tick
// bodies. It is written as g_work = g_work + 1 because C++20 deprecates ++ on a volatile.
volatile uint64_t g_work = 0;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Times one call of f, including whatever f builds and destroys itself. Setup therefore belongs
// outside the lambda.
template <class F>
double Measure(F&& f) {
  auto a = Clock::now();
  f();
  return Seconds(a, Clock::now());
}

// Takes a copy because sorting reorders it. With an even count it returns the upper of the two
// middle values: {1, 2, 3, 4} has size 4, so index 2 gives 3. An empty list gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The caller decides ok; the rows whose goal reads "linear" pass true and are there for
// information. The flush puts each line out as soon as its row is measured, which matters when a
// later row runs long.
void Figure(const std::string& name, double value, const char* unit, const std::string& goal, bool ok) {
  std::printf("%s\t%.3g\t%s\t%s\t%s\n", name.c_str(), value, unit, goal.c_str(), ok ? "ok" : "MISS");
  std::fflush(stdout);
}

// A median exactly on the goal passes. The ratio is path over baseline, so 1.2 means the engine's
// path took 20% longer.
void Ratio(const std::string& name, const std::vector<double>& ratios, double goal) {
  double m = Median(ratios);
  char g[32];
  std::snprintf(g, sizeof g, "<= %.3gx", goal);
  Figure(name, m, "x", g, m <= goal);
}

// Only whole thousands are shortened: 10000 becomes "10k", while 1500 stays "1500".
std::string SizeName(int n) {
  if (n % 1000 == 0) return std::to_string(n / 1000) + "k";
  return std::to_string(n);
}

EngineOptions Options() {
  EngineOptions o;
  o.settingsFolder = std::filesystem::temp_directory_path() / "homelife-bench-settings";
  return o;
}

// ---- the hub's tick list -------------------------------------------------------------------

class HubTicker final : public Behaviour, public IUpdateOptimizer {
 public:
  void OnEnable() override { AddUpdate(); }
  void OnDisable() override { RemoveUpdate(); }
  void AddUpdate() override { AddToTickList(this); }
  void RemoveUpdate() override { RemoveFromTickList(this); }
  void TickUpdate() override { g_work = g_work + 1; }
};

class HookTicker : public Behaviour {
 public:
  void Update() override { g_work = g_work + 1; }
};

// Calls the hub's list directly instead of running frames, so the rest of the frame does not
// dilute the ratio. The baseline calls the same objects in the order they were added, through
// member function pointers, so both sides touch the same memory.
void TickListVsRawLoop() {
  for (int n : {1000, 10000, 100000}) {
    Engine engine(Options());
    auto* hub = SceneObject::Create("hub")->AddComponent<GameManager>();
    struct Raw {
      HubTicker* object;
      void (HubTicker::*fn)();
    };
    std::vector<Raw> raw;
    for (int i = 0; i < n; ++i) {
      auto* t = SceneObject::Create("t")->AddComponent<HubTicker>();
      raw.push_back({t, &HubTicker::TickUpdate});
    }
    // Keeps a sample near two million ticks at each size: 1000 participants get 2000 repetitions
    // and 100000 get 20. The floor of 3 would only matter for larger sizes.
    const int reps = std::max(3, 2000000 / n);
    std::vector<double> ratios;
    for (int r = 0; r < g_rounds * 2; ++r) {
      double a = Measure([&] {
        for (int k = 0; k < reps; ++k) hub->m_TickUpdate.Run();
      });
      double b = Measure([&] {
        for (int k = 0; k < reps; ++k)
          for (const Raw& e : raw) (e.object->*e.fn)();
      });
      ratios.push_back(a / b);
    }
    Ratio("tick list vs raw loop, " + SizeName(n), ratios, 1.3);
  }
}

// Disabling every participant in the order they were added, against the engine's own hook list.
template <class T>
double DisableInOrder(int n) {
  Engine engine(Options());
  SceneObject::Create("hub")->AddComponent<GameManager>();
  std::vector<T*> all;
  for (int i = 0; i < n; ++i) all.push_back(SceneObject::Create("t")->template AddComponent<T>());
  // A frame passes before the clock starts, so the participants are past their first frame when
  // they are disabled.
  engine.Frame(0.02f);
  return Measure([&] {
    for (T* t : all) t->SetEnabled(false);
  });
}

// Disabling uses up the population, so each sample builds a new engine and n new objects. That
// setup dominates the run time, which is why the largest size gets 3 rounds and --quick leaves it
// out.
void DisableParticipants() {
  std::vector<int> sizes = g_quick ? std::vector<int>{1000, 10000} : std::vector<int>{1000, 10000, 100000};
  for (int n : sizes) {
    std::vector<double> ratios, times;
    const int rounds = n >= 100000 ? 3 : g_rounds;
    for (int r = 0; r < rounds; ++r) {
      double a = DisableInOrder<HubTicker>(n);
      double b = DisableInOrder<HookTicker>(n);
      ratios.push_back(a / b);
      times.push_back(a);
    }
    // The absolute time is printed for reading only; the verdict on this path comes from the ratio
    // below it.
    Figure("disable " + SizeName(n) + " tick-list participants in order (ms)", Median(times) * 1e3, "ms",
           "linear", true);
    Ratio("disable " + SizeName(n) + " in order vs the engine's hook list", ratios, 2.0);
  }
}

// ---- routines ------------------------------------------------------------------------------

class Owner : public Behaviour {};

// Loops without end, so the number of live routines stays the same over all the measured frames.
Routine EveryFrame() {
  for (;;) {
    co_await NextFrame{};
    g_work = g_work + 1;
  }
}

// Started with waits of 1000 s and more, while a run covers 203 frames of 0.02 s, about 4 s. These
// routines therefore stay asleep throughout, and what they cost is the cost of waiting.
Routine Timed(float seconds) {
  for (;;) {
    co_await WaitForSeconds{seconds};
    g_work = g_work + 1;
  }
}

// The same waits as records polled by one loop.
class Poller : public Behaviour {
 public:
  // With frames set, only the frame number gates the wait; otherwise the time in at must be
  // reached as well.
  struct Wait {
    bool frames;
    uint64_t frame;
    double at;
  };
  std::vector<Wait> waits;
  void Update() override {
    const auto& t = Time();
    for (Wait& w : waits) {
      if (t.frameCount < w.frame) continue;
      // The small slack lets a wait fire on its intended frame when the summed frame times fall
      // just short of it through rounding.
      if (!w.frames && t.time + 1e-5 < w.at) continue;
      g_work = g_work + 1;
      // Re-arms the wait for the next frame at the earliest. The new time matters only to timed
      // waits, since the test above skips it when frames is set.
      w.frame = t.frameCount + 1;
      w.at = t.time + 1000.0;
    }
  }
};

double FramesWithRoutines(int nextFrame, int timed, int frames) {
  Engine engine(Options());
  auto* owner = SceneObject::Create("owner")->AddComponent<Owner>();
  for (int i = 0; i < nextFrame; ++i) owner->StartRoutine(EveryFrame());
  for (int i = 0; i < timed; ++i) owner->StartRoutine(Timed(1000.0f + static_cast<float>(i)));
  // Three frames run untimed, so starting the routines and reaching their first waits are not part
  // of the figure. FramesWithPoller does the same to stay comparable.
  engine.RunFrames(3, 0.02f);
  return Measure([&] { engine.RunFrames(frames, 0.02f); });
}

double FramesWithPoller(int nextFrame, int timed, int frames) {
  Engine engine(Options());
  auto* p = SceneObject::Create("poller")->AddComponent<Poller>();
  for (int i = 0; i < nextFrame; ++i) p->waits.push_back({true, 1, 0.0});
  // Mirrors the timed routines: due from 1000 s upwards, one second apart, so the poller checks
  // them each frame and none comes due.
  for (int i = 0; i < timed; ++i) p->waits.push_back({false, 1, 1000.0 + i});
  engine.RunFrames(3, 0.02f);
  return Measure([&] { engine.RunFrames(frames, 0.02f); });
}

// Two ratios share the run a. Against the poller it shows the cost of 10000 live routines; against
// c, the same 5000 per-frame routines without the timed ones, it shows what sleepers add. The goal
// of 1.05 leaves them at most 5% of a frame.
void LiveRoutines() {
  std::vector<double> ratios, idle;
  for (int r = 0; r < g_rounds; ++r) {
    double a = FramesWithRoutines(5000, 5000, 200);
    double b = FramesWithPoller(5000, 5000, 200);
    double c = FramesWithRoutines(5000, 0, 200);
    ratios.push_back(a / b);
    idle.push_back(a / c);
  }
  Ratio("10k live routines vs a polling loop", ratios, 1.5);
  Ratio("5k timed waiters not yet due: frame with them vs without", idle, 1.05);
}

// A bare coroutine with its frames from a free list.
struct BareTask {
  struct promise_type {
    static inline std::vector<void*> pool;
    static inline size_t blockSize = 0;
    // BareWaiter is the only coroutine with this promise, so all frames have one size.
    // StartStopRoutine keeps one alive at a time: the first request goes to the heap and the later
    // ones take back the block that operator delete returned.
    static void* operator new(size_t n) {
      if (n <= blockSize && !pool.empty()) {
        void* p = pool.back();
        pool.pop_back();
        return p;
      }
      blockSize = std::max(blockSize, n);
      return ::operator new(blockSize);
    }
    static void operator delete(void* p, size_t) { pool.push_back(p); }
    BareTask get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
    // The body does not start until the handle is resumed, so the caller must resume once to bring
    // it to its first wait.
    std::suspend_always initial_suspend() noexcept { return {}; }
    // Suspending at the end leaves the frame alive for whoever holds the handle, so destroy() is
    // the one place that frees it.
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
  std::coroutine_handle<promise_type> h;
};

BareTask BareWaiter() {
  for (;;) co_await std::suspend_always{};
}

Routine Waiter() {
  for (;;) co_await NextFrame{};
}

void StartStopRoutine() {
  Engine engine(Options());
  auto* owner = SceneObject::Create("owner")->AddComponent<Owner>();
  // Room for the free list up front, so that returning a block does not grow the vector inside the
  // timed loop.
  BareTask::promise_type::pool.reserve(16);
  const int n = 200000;
  for (int k = 0; k < 100; ++k) owner->StopRoutine(owner->StartRoutine(Waiter()));  // warm-up
  std::vector<double> ratios;
  uint64_t allocs = 0;
  for (int r = 0; r < g_rounds; ++r) {
    // The counter is read right around the engine's side only, so allocations by the baseline or
    // by the ratios vector do not enter the figure.
    uint64_t before = g_allocations.load();
    double a = Measure([&] {
      for (int k = 0; k < n; ++k) owner->StopRoutine(owner->StartRoutine(Waiter()));
    });
    allocs = g_allocations.load() - before;
    double b = Measure([&] {
      for (int k = 0; k < n; ++k) {
        BareTask t = BareWaiter();
        // Runs the body to its first suspension; destroying the suspended coroutine then hands its
        // frame back to the pool.
        t.h.resume();
        t.h.destroy();
      }
    });
    ratios.push_back(a / b);
  }
  Ratio("start + stop one routine vs a pooled bare coroutine", ratios, 1.5);
  // The count is that of the last round. The goal is exactly zero: a single allocation in 200000
  // start and stop pairs gives 0.000005 and reads MISS.
  double per = static_cast<double>(allocs) / n;
  Figure("allocations per routine start + stop", per, "", "0", per == 0.0);
}

// ---- physics -------------------------------------------------------------------------------

struct BoxField {
  std::vector<glm::vec3> centres;
  glm::vec3 half{0.5f};
  float extent;
  // The extent grows with the square root of n, so density stays the same at all sizes. The field
  // is a square of side 6 * sqrt(n), which leaves 36 square units per box: n = 200 gives an extent
  // of about 42, n = 10000 gives 300. A larger field thus tests the search and not more hits per
  // ray.
  explicit BoxField(int n) : extent(std::sqrt(static_cast<float>(n)) * 3.0f) {
    // A fixed seed gives the engine and Bullet the same boxes, and repeated runs of one build the
    // same field.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> xz(-extent, extent), y(0.0f, 10.0f);
    for (int i = 0; i < n; ++i) centres.push_back({xz(rng), y(rng), xz(rng)});
  }
};

// The same boxes in a bare Bullet collision world.
struct BareWorld {
  // The order of these members matters: the dispatcher and the world are built from pointers to
  // the ones above them, and destruction runs the other way.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  // The half extents go straight to btBoxShape, which expects them. The vectors own the shape and
  // the object while Bullet keeps plain pointers, so the returned pointer is good for as long as
  // this BareWorld lives.
  btCollisionObject* Add(const glm::vec3& c, const glm::vec3& half) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shapes.back().get());
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
    world.addCollisionObject(o.get());
    objects.push_back(std::move(o));
    return objects.back().get();
  }
  // Objects must leave the world while both still exist; the vectors below the world are destroyed
  // before it.
  ~BareWorld() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
};

// Bullet's ray test against a box hits rays that pass up to a few millimetres outside it (its
// convex cast's tolerance); ours is exact. Only disagreements beyond that are reported.
void ReportRayDisagreements(const std::vector<glm::vec3>& origins, BareWorld& bare, const glm::vec3& half) {
  const glm::vec3 down(0, -1, 0);
  const float graze = 0.01f;
  int real = 0;
  for (const glm::vec3& o : origins) {
    RaycastHit hit;
    const bool ours = Physics::Raycast(o, down, hit, 100.0f);
    btVector3 from(o.x, o.y, o.z), to(o.x, o.y - 100.0f, o.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    bare.world.rayTest(from, to, cb);
    // Compares hit against miss only. Past this line exactly one side has a hit, and box below is
    // the centre of the box that side found.
    if (ours == cb.hasHit()) continue;
    const btVector3 b =
        cb.hasHit() ? cb.m_collisionObject->getWorldTransform().getOrigin() : btVector3(0, 0, 0);
    const glm::vec3 box = ours ? hit.transform->position() : glm::vec3(b.x(), b.y(), b.z());
    // How far the vertical ray lies beyond the nearest side face: positive outside, negative
    // inside. With half 0.5, a ray 0.503 from the centre gives 0.003 and counts as a graze; one at
    // 0.45 gives -0.05, a clear hit that one side missed, and is reported.
    const float outside = std::max(std::abs(o.x - box.x) - half.x, std::abs(o.z - box.z) - half.z);
    if (std::abs(outside) > graze) ++real;
  }
  if (real > 0) std::fprintf(stderr, "ray casts disagree on %d rays beyond Bullet's tolerance\n", real);
}

// With `bodies` every box is a kinematic body that stays put: a cast's sync has none to visit.
void RaycastVsBullet() {
  struct Size {
    int n;
    bool bodies;
  };
  for (Size size : {Size{200, false}, Size{2000, false}, Size{10000, false}, Size{2000, true}}) {
    const int n = size.n;
    BoxField field(n);
    Engine engine(Options());
    for (const glm::vec3& c : field.centres) {
      auto* o = SceneObject::Create("box");
      o->transform().setPosition(c);
      if (size.bodies) o->AddComponent<RigidBody>()->isKinematic = true;
      o->AddComponent<BoxCollider>();
    }
    BareWorld bare;
    for (const glm::vec3& c : field.centres) bare.Add(c, field.half);
    // The bare world is not stepped, so its bounds are brought up to date by hand before the rays
    // search them.
    bare.world.updateAabbs();
    engine.RunFrames(2, 0.02f);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> xz(-field.extent, field.extent);
    std::vector<glm::vec3> origins;
    // Rays start at height 20 and reach down to -80. Box centres lie between 0 and 10, so a ray
    // starts above all of them and passes through the full height of any box below it.
    for (int i = 0; i < 2000; ++i) origins.push_back({xz(rng), 20.0f, xz(rng)});
    const glm::vec3 down(0, -1, 0);
    std::vector<double> ratios;
    int hitsA = 0, hitsB = 0;
    for (int r = 0; r < g_rounds; ++r) {
      // Reset in each round, so that the counts compared after the loop come from a single pass
      // over the rays.
      hitsA = hitsB = 0;
      double a = Measure([&] {
        RaycastHit hit;
        for (const glm::vec3& o : origins) hitsA += Physics::Raycast(o, down, hit, 100.0f) ? 1 : 0;
      });
      double b = Measure([&] {
        for (const glm::vec3& o : origins) {
          btVector3 from(o.x, o.y, o.z), to(o.x, o.y - 100.0f, o.z);
          // A new callback for each ray, because it keeps the closest hit found so far and would
          // cut the next ray short.
          btCollisionWorld::ClosestRayResultCallback cb(from, to);
          bare.world.rayTest(from, to, cb);
          hitsB += cb.hasHit() ? 1 : 0;
        }
      });
      ratios.push_back(a / b);
    }
    // Equal totals skip the slower ray-by-ray comparison; it runs outside the timing either way.
    if (hitsA != hitsB) ReportRayDisagreements(origins, bare, field.half);
    Ratio("ray cast vs rayTest, " + std::to_string(n) + (size.bodies ? " kinematic bodies" : " boxes"),
          ratios, 1.2);
  }
}

// Kinematic bodies resting in trigger boxes: every pass finds the same overlaps.
void TriggerPassVsContactTest() {
  const int n = 500;
  Engine engine(Options());
  BareWorld bare;
  std::vector<btCollisionObject*> bareTriggers;
  for (int i = 0; i < n; ++i) {
    // A grid of 25 columns, 4 units apart: i = 26 lands at x = 4, z = 4. Zones are 2 units wide,
    // so neighbours stay 2 units apart, and a mover 0.3 off centre overlaps its own zone and no
    // other. That is why n contacts are expected.
    glm::vec3 c(static_cast<float>(i % 25) * 4.0f, 0.0f, static_cast<float>(i / 25) * 4.0f);
    auto* zone = SceneObject::Create("zone");
    zone->transform().setPosition(c);
    auto* trigger = zone->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = glm::vec3(2.0f);
    auto* mover = SceneObject::Create("mover");
    mover->transform().setPosition(c + glm::vec3(0.3f, 0.0f, 0.0f));
    mover->AddComponent<RigidBody>()->isKinematic = true;
    mover->AddComponent<BoxCollider>();
    // The same zone for Bullet: a size of 2 is a half extent of 1.
    bareTriggers.push_back(bare.Add(c, glm::vec3(1.0f)));
    bare.Add(c + glm::vec3(0.3f, 0.0f, 0.0f), glm::vec3(0.5f));
  }
  bare.world.updateAabbs();
  bare.world.computeOverlappingPairs();
  // Frames run first so that the overlaps are already known, and the timed passes find nothing
  // new.
  engine.RunFrames(5, 0.02f);
  auto& world = PhysicsWorld::Current().impl();
  // Only counts the points Bullet reports, so the baseline is the cost of the contact test itself.
  struct Count : btCollisionWorld::ContactResultCallback {
    int n = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      ++n;
      return 0;
    }
  };
  std::vector<double> ratios;
  uint64_t allocs = 0;
  const int passes = 50;
  for (int r = 0; r < g_rounds; ++r) {
    uint64_t before = g_allocations.load();
    double a = Measure([&] {
      // Runs the trigger pass alone, without a frame around it, to match the bare contact tests.
      for (int k = 0; k < passes; ++k) world.UpdateTriggers();
    });
    allocs = g_allocations.load() - before;
    double b = Measure([&] {
      for (int k = 0; k < passes; ++k)
        for (btCollisionObject* t : bareTriggers) {
          Count cb;
          bare.world.contactTest(t, cb);
        }
    });
    ratios.push_back(a / b);
  }
  // Guards the ratio against a pass that is quick because it finds too little. The warning goes to
  // stderr, which keeps stdout to figure lines.
  if (world.contactCount() != static_cast<size_t>(n))
    std::fprintf(stderr, "trigger pass found %zu contacts, not %d\n", world.contactCount(), n);
  Ratio("trigger pass vs contactTest, " + std::to_string(n) + " triggers", ratios, 1.2);
  double per = static_cast<double>(allocs) / passes;
  Figure("allocations per trigger pass", per, "", "0", per == 0.0);
}

// ---- scenes --------------------------------------------------------------------------------

// `copies` copies of a scene file in one file, every id (and every reference to one) suffixed.
// A reference into a prefab instance ("fridge/top") names the instance's id first: that part
// takes the suffix ("fridge_1/top"); the prefab's own ids stay as they are.
std::filesystem::path Copies(const std::string& scene, int copies) {
  std::ifstream in(std::filesystem::path(HL_SOURCE_DIR) / "content/scenes" / (scene + ".json"));
  nlohmann::json doc = nlohmann::json::parse(in);
  // A std::function because the lambda calls itself for nested objects and arrays.
  std::function<void(nlohmann::json&, const std::string&)> suffix = [&](nlohmann::json& j,
                                                                        const std::string& s) {
    if (j.is_object()) {
      for (auto& [k, v] : j.items()) {
        // Only strings under these four keys are renamed. Other values are walked into, so a plain
        // string elsewhere, such as a display name, stays the same in all copies.
        if (v.is_string() && (k == "id" || k == "ref" || k == "target" || k == "object")) {
          std::string id = v.get<std::string>();
          // Without a slash, find returns npos and min turns that into the end of the string:
          // "door" becomes "door_1". With a slash the suffix goes in just before the first one.
          v = id.insert(std::min(id.find('/'), id.size()), s);
        } else
          suffix(v, s);
      }
    } else if (j.is_array()) {
      for (auto& v : j) suffix(v, s);
    }
  };
  nlohmann::json objects = nlohmann::json::array();
  for (int k = 0; k < copies; ++k) {
    // Inserted rather than concatenated: GCC 12 warns falsely on "_" + std::to_string(k).
    std::string tag = std::to_string(k);
    tag.insert(tag.begin(), '_');
    for (const auto& o : doc["objects"]) {
      nlohmann::json c = o;
      // The first copy keeps its ids; later ones get "_1", "_2" and so on, which keeps ids
      // distinct and each copy's references within that copy.
      if (k > 0) suffix(c, tag);
      objects.push_back(std::move(c));
    }
  }
  doc["objects"] = std::move(objects);
  auto dir = std::filesystem::temp_directory_path() / "homelife-bench-scenes";
  std::filesystem::create_directories(dir);
  auto file = dir / (scene + "x" + std::to_string(copies) + ".json");
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(file) << doc.dump();
  return file;
}

// The copies pass the shipped file limits (8 MiB, 20000 objects, 500000 values) by design.
SceneLimits CopyLimits() {
  SceneLimits l;
  l.json.maxBytes = size_t{1} << 30;
  l.json.maxValues = size_t{1} << 30;
  l.maxObjects = size_t{1} << 30;
  return l;
}

void AllocationsPerFrame() {
  for (int copies : {1, 100}) {
    Engine engine(Options());
    auto& sm = SceneManager::Get();
    std::string name = "GamePlay";
    if (copies > 1) {
      name = "GamePlayx" + std::to_string(copies);
      // The enlarged scene is registered under a name of its own, so "GamePlay" still means the
      // shipped scene.
      sm.AddScene(name, Copies("GamePlay", copies), CopyLimits());
    }
    if (!sm.LoadScene(name)) {
      std::fprintf(stderr, "%s did not load\n", name.c_str());
      continue;
    }
    // Two seconds of game time pass first, so that buffers which grow early on have room before
    // counting starts.
    engine.RunFrames(120, 1.0f / 60.0f);
    const int frames = 600;
    uint64_t before = g_allocations.load();
    engine.RunFrames(frames, 1.0f / 60.0f);
    // Averaged over 600 frames but judged against exact zero: one allocation in the whole run
    // gives about 0.0017 and reads MISS.
    double per = static_cast<double>(g_allocations.load() - before) / frames;
    Figure(std::string("heap allocations per frame, gameplay scene") + (copies > 1 ? " x100" : ""), per, "",
           "0", per == 0.0);
  }
}

void AsyncLoadSlices() {
  for (int copies : {1, 100, 250}) {
    std::vector<double> longest;
    // Written once per size, ahead of the rounds, so building the file does not mix with the timed
    // frames.
    std::filesystem::path file = copies > 1 ? Copies("GamePlay", copies) : std::filesystem::path();
    int frames = 0;
    for (int r = 0; r < 3; ++r) {
      Engine engine(Options());
      auto& sm = SceneManager::Get();
      std::string name = "GamePlay";
      if (copies > 1) {
        name = "GamePlayx" + std::to_string(copies);
        sm.AddScene(name, file, CopyLimits());
      }
      auto op = sm.LoadSceneAsync(name);
      double worst = 0.0;
      frames = 0;
      // The frame limit ends the loop if the load does not finish.
      while (!op->isDone() && frames < 100000) {
        // Each frame is timed on its own and the worst one kept, since a single long frame is what
        // a player notices. The figure is the median of three such worst frames; the frame count
        // in its name is from the last round.
        worst = std::max(worst, Measure([&] { engine.Frame(1.0f / 60.0f); }));
        ++frames;
      }
      if (op->failed()) std::fprintf(stderr, "%s did not load\n", name.c_str());
      longest.push_back(worst);
    }
    double ms = Median(longest) * 1e3;
    Figure("longest main-thread slice of an async load, gameplay scene" +
               (copies > 1 ? " x" + std::to_string(copies) : std::string()) + " (" + std::to_string(frames) +
               " frames)",
           ms, "ms", "<= 4 ms", ms <= 4.0);
  }
}

// Teardown of a scene whose hub went first: every participant's disable asks for the hub.
double TeardownWithoutHub(int n) {
  Engine engine(Options());
  auto* hub = SceneObject::Create("hub")->AddComponent<GameManager>();
  for (int i = 0; i < n; ++i) SceneObject::Create("t")->AddComponent<HubTicker>();
  engine.Frame(0.02f);
  Destroy(&hub->gameObject());
  // The hub's removal is given a frame of its own, so that the timed part covers only the
  // participants looking for a hub that is gone.
  engine.Frame(0.02f);
  return Measure([&] { engine.activeScene().DestroyAll(); });
}

double DestroyScene(int n) {
  Engine engine(Options());
  for (int i = 0; i < n; ++i) SceneObject::Create("o")->AddComponent<Owner>();
  engine.Frame(0.02f);
  // The swap and the frame after it are timed together, so destruction put off until the frame is
  // counted too.
  return Measure([&] {
    engine.ReplaceActiveScene(std::make_unique<Scene>("Empty"));
    engine.Frame(0.02f);
  });
}

// Kinematic boxes on a grid, apart from each other: every object has a rigid body and a
// collider the physics world lets go of.
double DestroyBodies(int n) {
  Engine engine(Options());
  // The smallest square grid that holds n boxes: 4000 needs 64 per side, as 63 * 63 is only 3969.
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  for (int i = 0; i < n; ++i) {
    auto* o = SceneObject::Create("body");
    o->transform().setPosition(
        {3.0f * static_cast<float>(i % side), 0.0f, 3.0f * static_cast<float>(i / side)});
    o->AddComponent<RigidBody>()->isKinematic = true;
    o->AddComponent<BoxCollider>();
  }
  engine.Frame(0.02f);
  return Measure([&] {
    engine.ReplaceActiveScene(std::make_unique<Scene>("Empty"));
    engine.Frame(0.02f);
  });
}

// Each round times every size once, so a burst of load on the machine falls on one round's
// sizes alike; the growth is the median of the rounds' largest-to-smallest ratios.
void Scaling(const char* what, double (*run)(int), std::vector<int> sizes, double goal) {
  // One list of times per size, in the order of sizes. That list must not be empty and must run
  // from smallest to largest, because the growth compares its last entry with its first.
  std::vector<std::vector<double>> times(sizes.size());
  std::vector<double> growths;
  for (int r = 0; r < g_rounds; ++r) {
    for (size_t i = 0; i < sizes.size(); ++i) times[i].push_back(run(sizes[i]));
    // The last entries are this round's times, so both ends of the ratio were measured close
    // together.
    growths.push_back(times.back().back() / times.front().back());
  }
  for (size_t i = 0; i < sizes.size(); ++i)
    Figure(std::string(what) + ", " + SizeName(sizes[i]) + " (ms)", Median(times[i]) * 1e3, "ms", "linear",
           true);
  double growth = Median(growths);
  char g[48];
  // Names the growth in objects beside the goal. Teardown from 1000 to 8000 is 8 times the objects
  // against a goal of 10; a quadratic path would come out near 64.
  std::snprintf(g, sizeof g, "<= %.3gx for %.3gx the objects", goal,
                static_cast<double>(sizes.back()) / sizes.front());
  Figure(std::string(what) + ", " + SizeName(sizes.back()) + " vs " + SizeName(sizes.front()), growth, "x", g,
         growth <= goal);
}

}  // namespace
}  // namespace hl

int main(int argc, char** argv) {
  using namespace hl;
  std::vector<std::string> only;
  // Anything that is not one of the two options is taken as a row name. A --rounds= value that is
  // not a number reads as 0 and becomes 1.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--quick")
      g_quick = true;
    else if (a.rfind("--rounds=", 0) == 0)
      g_rounds = std::max(1, std::atoi(a.c_str() + 9));
    else
      only.push_back(a);
  }
  SetLogConsole(false);
  SetContentRoot(std::filesystem::path(HL_SOURCE_DIR) / "content");
  struct Row {
    const char* name;
    std::function<void()> run;
  };
  const Row rows[] = {
      {"ticklist", TickListVsRawLoop},
      {"disable", DisableParticipants},
      {"routines", LiveRoutines},
      {"startstop", StartStopRoutine},
      {"raycast", RaycastVsBullet},
      {"triggers", TriggerPassVsContactTest},
      {"allocations", AllocationsPerFrame},
      {"load", AsyncLoadSlices},
      {"teardown",
       [] {
         // The quick sizes span a factor of 4 instead of 8 while the goal stays at 10, so a
         // quadratic path, near 16, would still miss it.
         std::vector<int> s =
             g_quick ? std::vector<int>{1000, 2000, 4000} : std::vector<int>{1000, 4000, 8000};
         Scaling("teardown without a hub", TeardownWithoutHub, s, 10.0);
       }},
      {"destroy",
       [] {
         std::vector<int> s =
             g_quick ? std::vector<int>{4000, 8000, 16000} : std::vector<int>{4000, 16000, 40000};
         Scaling("destroying a scene", DestroyScene, s, 12.0);
         Scaling("destroying a scene of rigid bodies", DestroyBodies, s, 12.0);
       }},
  };
  // Rows run in table order whatever the order of the arguments, and a name given twice runs once.
  // With no names all rows run; a name that matches no row is passed over silently.
  for (const Row& row : rows)
    if (only.empty() || std::find(only.begin(), only.end(), row.name) != only.end()) row.run();
  // A MISS does not change the exit status; the verdicts are in the printed lines.
  return 0;
}
