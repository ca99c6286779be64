// What object identity costs: every Object allocates a shared life token that its Refs hold.
// Set against a generation-counted handle table (a slot index and a generation; destroying
// bumps the generation, so references read empty at once), modelled here beside the real one:
// creating and releasing an identity, checking a Ref, copying a Ref, and the share of creating
// and destroying a whole scene object that the token takes. Each round times both one after
// the other; a figure is the median over the rounds.
// Prints one tab-separated line per figure: name, value, unit, goal, "ok" or "MISS".
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace hl {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 9;
constexpr int kObjects = 10000;
volatile uintptr_t g_sink = 0;

template <class F>
double Seconds(F&& f) {
  auto a = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Figure(const std::string& name, double value, const char* unit, const std::string& goal, bool ok) {
  std::printf("%s\t%.3g\t%s\t%s\t%s\n", name.c_str(), value, unit, goal.c_str(), ok ? "ok" : "MISS");
  std::fflush(stdout);
}

// The alternative: identity as a slot in one table.
class HandleTable {
 public:
  struct Handle {
    uint32_t index = 0, generation = 0;
  };
  Handle Acquire(Object* target) {
    if (free_ == kNone) {
      slots_.push_back({nullptr, 1, kNone});
      free_ = static_cast<uint32_t>(slots_.size() - 1);
    }
    const uint32_t i = free_;
    Slot& s = slots_[i];
    free_ = s.nextFree;
    s.target = target;
    return {i, s.generation};
  }
  void Release(Handle h) {
    Slot& s = slots_[h.index];
    s.target = nullptr;
    ++s.generation;
    s.nextFree = free_;
    free_ = h.index;
  }
  Object* Get(Handle h) const {
    const Slot& s = slots_[h.index];
    return s.generation == h.generation ? s.target : nullptr;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Slot {
    Object* target;
    uint32_t generation;
    uint32_t nextFree;
  };
  std::vector<Slot> slots_;
  uint32_t free_ = kNone;
};

// Real objects, each with its token, in a shuffled order so that the tokens lie spread over
// the heap as they do after a scene has lived a while.
struct Population {
  std::vector<std::unique_ptr<Object>> objects;
  std::vector<Ref<Object>> refs;
  HandleTable table;
  std::vector<HandleTable::Handle> handles;
  Population() {
    for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_unique<Object>());
    std::mt19937 rng(7);
    std::shuffle(objects.begin(), objects.end(), rng);
    for (auto& o : objects) {
      refs.emplace_back(o.get());
      handles.push_back(table.Acquire(o.get()));
    }
    // Handles of a table that has seen churn: slots in no particular order.
    std::shuffle(handles.begin(), handles.end(), rng);
  }
};

void CreateAndRelease() {
  std::vector<double> token, slot;
  std::vector<std::shared_ptr<LifeToken>> tokens(kObjects);
  std::vector<HandleTable::Handle> handles(kObjects);
  HandleTable table;
  for (int r = 0; r < kRounds; ++r) {
    token.push_back(Seconds([&] {
      for (auto& t : tokens) t = std::make_shared<LifeToken>(LifeToken{nullptr});
      for (auto& t : tokens) t.reset();
    }));
    slot.push_back(Seconds([&] {
      for (auto& h : handles) h = table.Acquire(nullptr);
      for (auto& h : handles) table.Release(h);
    }));
  }
  const double ns = 1e9 / kObjects;
  Figure("identity create + release, shared life token", Median(token) * ns, "ns", "-", true);
  Figure("identity create + release, handle table", Median(slot) * ns, "ns", "-", true);
}

// The token's share of making and destroying a scene object: when it is small, the table
// cannot make object creation clearly cheaper.
void ShareOfSceneObject() {
  SetLogConsole(false);
  EngineOptions options;
  options.settingsFolder = std::filesystem::temp_directory_path() / "homelife-bench-settings";
  Engine engine(options);
  constexpr int kMade = 1000;  // a scene's worth
  std::vector<SceneObject*> made(kMade);
  std::vector<std::shared_ptr<LifeToken>> tokens(kMade);
  std::vector<double> whole, token;
  for (int r = 0; r < kRounds; ++r) {
    whole.push_back(Seconds([&] {
      for (auto*& o : made) o = SceneObject::Create("Cup");
      for (SceneObject* o : made) Destroy(o);
      engine.Frame(0.02f);
    }));
    token.push_back(Seconds([&] {
      for (auto& t : tokens) t = std::make_shared<LifeToken>(LifeToken{nullptr});
      for (auto& t : tokens) t.reset();
    }));
  }
  // Each scene object has two identities: the object and its transform.
  const double share = 2.0 * Median(token) / Median(whole) * 100.0;
  Figure("scene object create + destroy", Median(whole) * 1e9 / kMade, "ns", "-", true);
  Figure("life tokens' share of scene object create + destroy", share, "%", "< 10%", share < 10.0);
}

void CheckAndCopy() {
  Population p;
  std::vector<double> tokenCheck, slotCheck, ratio, copy;
  std::vector<Ref<Object>> refCopies(kObjects);
  std::vector<HandleTable::Handle> handleCopies(kObjects);
  constexpr int kPasses = 10;
  for (int r = 0; r < kRounds; ++r) {
    uintptr_t a = 0, b = 0;
    const double ta = Seconds([&] {
      for (int k = 0; k < kPasses; ++k)
        for (const Ref<Object>& ref : p.refs) a += reinterpret_cast<uintptr_t>(ref.get());
    });
    const double tb = Seconds([&] {
      for (int k = 0; k < kPasses; ++k)
        for (HandleTable::Handle h : p.handles) b += reinterpret_cast<uintptr_t>(p.table.Get(h));
    });
    if (a != b) std::fprintf(stderr, "the checks disagree\n");
    g_sink = g_sink + a;
    tokenCheck.push_back(ta / (kPasses * kObjects));
    slotCheck.push_back(tb / (kPasses * kObjects));
    ratio.push_back(ta / tb);
    const double ca = Seconds([&] { std::copy(p.refs.begin(), p.refs.end(), refCopies.begin()); });
    const double cb = Seconds([&] { std::copy(p.handles.begin(), p.handles.end(), handleCopies.begin()); });
    copy.push_back(ca / cb);
  }
  Figure("Ref check, shared life token", Median(tokenCheck) * 1e9, "ns", "-", true);
  Figure("Ref check, handle table", Median(slotCheck) * 1e9, "ns", "-", true);
  Figure("Ref check, shared life token vs handle table", Median(ratio), "x", "-", true);
  Figure("Ref copy, shared life token vs handle table", Median(copy), "x", "-", true);
}

// A destroyed object's references read empty at once in both: no figure, a guard on the model.
bool SameSemantics() {
  HandleTable table;
  auto o = std::make_unique<Object>();
  auto h = table.Acquire(o.get());
  Ref<Object> ref(o.get());
  table.Release(h);
  o.reset();
  auto again = table.Acquire(nullptr);  // the slot comes back with a new generation
  return !ref && !table.Get(h) && again.index == h.index;
}

}  // namespace
}  // namespace hl

int main() {
  if (!hl::SameSemantics()) {
    std::fprintf(stderr, "the handle table model does not empty its references\n");
    return 1;
  }
  hl::CreateAndRelease();
  hl::ShareOfSceneObject();
  hl::CheckAndCopy();
  return 0;
}
