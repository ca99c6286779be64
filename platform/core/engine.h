#pragma once
// The engine: owns the scenes, the per-frame lists, the running routines and the platform
// systems, and runs one frame in a fixed order:
//   input; physics steps of 0.02 s of scaled time (physics-step hooks, simulation, triggers);
//   start of components not yet started; per-frame hooks; routines due; animation with
//   root motion; late-frame hooks; scene-load progress; drawing and immediate GUI; then
//   destroyed objects are freed.
#include "platform/core/macros.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace hl {

class SettingsStore;
class Application;

struct TimeState {
  float deltaTime = 0.0f;  // scaled frame time (the fixed step inside physics hooks)
  float unscaledDeltaTime = 0.0f;
  double time = 0.0;  // scaled time at the start of this frame
  double unscaledTime = 0.0;
  float timeScale = 1.0f;
  uint64_t frameCount = 0;
  float fixedDeltaTime = 0.02f;
  double fixedTime = 0.0;
  float maximumDeltaTime = 1.0f / 3.0f;  // caps physics catch-up per frame
  bool inFixedStep = false;
};

// A platform service that takes part in the frame (physics, animation, input, ...).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void OnFrameBegin() {}               // input
  virtual void OnPhysicsStep(float /*dt*/) {}  // after physics-step hooks: simulate, triggers
  virtual void OnAnimate(float /*dt*/) {}      // after routines
  virtual void OnAfterLateUpdate() {}          // scene-load progress
  virtual void OnDraw() {}                     // drawing, before the immediate GUI pass
  virtual void OnFrameEnd() {}
  // Before the objects of a scene are destroyed.
  virtual void OnSceneUnloading(Scene& /*scene*/) {}
  virtual void OnSceneActivated(Scene& /*scene*/) {}
};

struct EngineOptions {
  std::optional<std::filesystem::path> settingsFolder;  // default: the user's data folder
  std::string applicationName = "homelife";
  std::string identifier = "com.homelife.game";
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this process; one at a time.
  static Engine& current() {
    if (!instance_) NoEngine();
    return *instance_;
  }
  static bool exists() { return instance_ != nullptr; }

  void Frame(float deltaTime);
  void RunFrames(int count, float deltaTime);

  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  void setTimeScale(float s);

  // The scene being played (never null; an empty "Untitled" scene at first).
  Scene& activeScene() { return *active_; }
  // Holds the objects that survive scene loads.
  Scene& persistentScene() { return *persistent_; }
  // Replaces the active scene with a built (not yet live) one and activates it.
  void ReplaceActiveScene(std::unique_ptr<Scene> scene);
  // The same, waking at most `objectsPerFrame` objects in this and each following frame. Until
  // the whole scene is awake a frame does only that: no time passes and no other hook runs, so
  // to the game the scene still wakes in one instant. Systems hear OnSceneActivated at the end.
  void ReplaceActiveSceneInSteps(std::unique_ptr<Scene> scene, size_t objectsPerFrame);
  bool activatingScene() const { return wakeStep_ > 0; }
  // Looks in the active scene, then the persistent one.
  Component* FindFirst(const TypeInfo* type) const;
  template <class T>
  T* FindFirst() const {
    if (auto* c = active_->FindFirst<T>()) return c;
    return persistent_->FindFirst<T>();
  }

  SettingsStore& settings() { return *settings_; }
  Application& application() { return *app_; }
  const EngineOptions& options() const { return options_; }

  // Found once per engine: the search casts to every system, and a renderer asks on each enable.
  template <class T>
  T* system() const {
    static uint64_t seen = 0;
    static T* found = nullptr;
    if (seen != systemsEpoch_) {
      found = nullptr;
      for (auto& s : systems_)
        if ((found = dynamic_cast<T*>(s.get()))) break;
      seen = systemsEpoch_;
    }
    return found;
  }
  const std::vector<std::unique_ptr<EngineSystem>>& systems() const { return systems_; }

  // Calls f, catching anything it throws as one error line naming the component and hook.
  template <class F>
  static void Guard(Component* c, const char* hook, F&& f) noexcept;
  static void ReportException(const Component* c, const char* hook, const char* what) noexcept;

  // Lifecycle plumbing used by SceneObject/Behaviour.
  void Wake(Component& c);
  void EnableBehaviour(Behaviour& b);
  void DisableBehaviour(Behaviour& b);
  void DestroyObject(SceneObject& o);
  void DestroyComponent(Component& c);
  void QueueFree(std::unique_ptr<Object> o);
  // The same for a whole list at once (a scene's teardown); the list is left empty.
  void QueueFree(std::vector<std::unique_ptr<SceneObject>>& objects);
  void NotifyPause(bool paused);

  // Routines. Starting and stopping one that waits a frame are inline: they are most of the
  // cost of a short routine.
  RoutineHandle StartRoutine(Behaviour& owner, std::coroutine_handle<RoutinePromise> h);
  // The handle must not be empty (Behaviour::StopRoutine sees to it): id 0 is "none started".
  void StopRoutine(Behaviour& owner, const RoutineHandle& handle);
  void FinishRoutine(std::coroutine_handle<RoutinePromise> h);
  // Stops every routine of `owner`; one running is asked to stop and freed at its next wait.
  void StopAllRoutines(Behaviour& owner);
  // Frees every routine of a behaviour being deleted, running or not.
  void FreeRoutines(Behaviour& owner);
  // Whether the routine table's slot still holds the routine with this id.
  bool RoutineLive(int32_t slot, uint64_t id) const {
    return static_cast<uint32_t>(slot) < routineSlots_.size() &&
           routineSlots_[static_cast<uint32_t>(slot)].id == id;
  }
  // The live routine with this id in this slot, or null.
  std::coroutine_handle<RoutinePromise> RoutineAt(int32_t slot, uint64_t id) const {
    return RoutineLive(slot, id) ? routineSlots_[static_cast<size_t>(slot)].handle
                                 : std::coroutine_handle<RoutinePromise>();
  }
  // The behaviour a started routine belongs to.
  Behaviour* RoutineOwner(const RoutinePromise& p) const {
    return p.engineIndex >= 0 ? routineSlots_[static_cast<size_t>(p.engineIndex)].owner : nullptr;
  }
  // Live and not asked to stop.
  bool RoutineRunning(int32_t slot, uint64_t id) const {
    auto h = RoutineAt(slot, id);
    return h && !h.done() && !h.promise().stopRequested;
  }
  // Counted on asking (tests, tools): nothing is counted per start and stop.
  size_t runningRoutineCount() const;
  size_t RoutineCountOf(const Behaviour& owner) const;
  // Calls f(handle, owner) for each running routine (tools).
  template <class F>
  void ForEachRoutine(F&& f) const {
    for (const RoutineSlot& s : routineSlots_)
      if (s.id) f(s.handle, s.owner);
  }

  size_t frameListSize(int list) const;

  // Moves whenever a component may have become findable (one was added, a scene replaced the
  // active one, an engine started): a lookup that found nothing stays valid until it moves.
  static uint64_t findEpoch() { return findEpoch_; }
  static void BumpFindEpoch() { ++findEpoch_; }

  // A factory per system type, filled by HL_ENGINE_SYSTEM; systems are built in order of
  // `order` when an engine is created.
  struct SystemFactory {
    int order;
    std::function<std::unique_ptr<EngineSystem>(Engine&)> make;
  };
  static std::vector<SystemFactory>& SystemFactories();

  // The settings store and the application services live in folders above core; each installs
  // its maker here from a static initialiser (in settings_store.cpp and application.cpp).
  struct ServiceMakers {
    std::function<std::shared_ptr<SettingsStore>(const EngineOptions&)> settings;
    std::function<std::shared_ptr<Application>(Engine&)> application;
  };
  static ServiceMakers& Services();

 private:
  enum List { kUpdate, kFixed, kLate, kGui, kListCount };
  void AddToLists(Behaviour& b);
  void RemoveFromLists(Behaviour& b);
  void RunList(int list, const char* hook, void (Component::*fn)());
  void RunStarts();
  void RunRoutines();
  void File(std::coroutine_handle<RoutinePromise> h, uint64_t id);
  void FreeDestroyed();
  void ContinueActivation();

  EngineOptions options_;
  TimeState time_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::shared_ptr<SettingsStore> settings_;
  std::shared_ptr<Application> app_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::vector<Behaviour*> lists_[kListCount];
  bool listDirty_[kListCount] = {};
  std::vector<Ref<Behaviour>> startQueue_;
  std::vector<Ref<Behaviour>> startBatch_;  // the queue being started
  // A free slot keeps its last handle and owner; only `id` says it is free.
  struct RoutineSlot {
    std::coroutine_handle<RoutinePromise> handle;
    uint64_t id = 0;  // 0: free
    Behaviour* owner = nullptr;
    int32_t next = -1;  // the owner's next routine; while free, the next free slot
    int32_t prev = -1;  // the owner's previous routine; -1: the owner's first
  };
  struct RoutineEntry {  // a due timer, or a routine filed since the frame began
    uint64_t id;
    int32_t slot;
  };
  struct WatchEntry {
    std::coroutine_handle<RoutinePromise> handle;  // null: stopped while waiting
    uint64_t id;
  };
  struct RoutineTimer {
    double at;
    uint64_t frame;
    uint64_t id;
    int32_t slot;
    bool operator>(const RoutineTimer& o) const { return at != o.at ? at > o.at : id > o.id; }
  };
  // The lists a watched routine can be in (its `waitList`).
  enum WatchListTag : uint8_t { kWatching, kPending, kRefiled };
  void FileWatched(std::coroutine_handle<RoutinePromise> h, uint64_t id);
  void FileLastStarted();  // files the routine started last, if one waits apart
  void FilePending(RoutineEntry e);
  void FileStarted(std::coroutine_handle<RoutinePromise> h, uint64_t id);
  void MakePendingRoom();
  void GrowRoutineSlots();
  void ReleaseRoutineSlot(int32_t s);
  void DropWatched(RoutinePromise& p);
  void AdoptPending();
  size_t RunWatched(size_t from, size_t end, size_t kept);
  void Refile(const WatchEntry& e);
  void ResumeDue(const RoutineEntry& t);
  void MergeRefiled();
  void PurgeStale();
  std::vector<RoutineSlot> routineSlots_;
  // A slot kept apart from the free ones, which are linked through `next`: a start takes it
  // while it is free, a stop frees into it once it is taken, so a start after a stop takes
  // back the slot just freed without a store to either. -1 until the first stop.
  int32_t spareRoutineSlot_ = -1;
  int32_t freeRoutineSlot_ = -1;
  // Waits checked every frame (frames, a condition, another routine), in start order; all due
  // in this frame's pass, which walks them and keeps those still waiting in place. Stopped
  // entries are marked and dropped by the next pass or a purge.
  std::vector<WatchEntry> watch_;
  // Filed since this frame began (started, or started by a routine in the pass): joined to
  // watch_ when the next frame begins. Their ids are higher than any in watch_. A routine
  // stopped meanwhile leaves its entry, which its slot's new id marks as gone.
  std::vector<RoutineEntry> pending_;
  // The routine started last, when it waits a frame: joins pending_ when another starts or the
  // frame begins, so one started and stopped before then is filed nowhere. id 0: none. It may
  // be older than pending_'s last (a parent after the child it started). Cleared by whatever
  // ends it first: a nonzero id always names a live routine waiting its first frame.
  RoutineEntry lastStarted_{0, -1};
  std::vector<WatchEntry> refiled_;      // scratch of a pass: timers due that wait per frame next
  std::vector<RoutineTimer> timers_[2];  // min-heaps of due times: scaled, unscaled
  std::vector<RoutineEntry> dueTimers_;  // scratch of a pass
  std::vector<RoutineTimer> deferred_;   // scratch: time reached, frame not yet
  size_t staleTimers_ = 0;
  size_t deadWatched_ = 0;
  bool inPass_ = false;
  static inline uint64_t routineIds_ = 0;
  [[noreturn]] static void NoEngine();
  static inline Engine* instance_ = nullptr;
  std::vector<std::unique_ptr<Object>> graveyard_;
  std::vector<std::unique_ptr<SceneObject>> deadObjects_;  // whole scenes' worth, freed in order
  std::vector<std::unique_ptr<Scene>> dyingScenes_;
  size_t wakeStep_ = 0;  // objects woken per frame while a replacing scene wakes; 0: none is
  static inline uint64_t findEpoch_ = 0;
  static uint64_t systemsEpoch_;  // moves whenever the list of systems changes
};

template <class F>
void Engine::Guard(Component* c, const char* hook, F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    ReportException(c, hook, e.what());
  } catch (...) {
    ReportException(c, hook, "unknown exception");
  }
}

// ---- the inline routine paths --------------------------------------------------------------

inline RoutineHandle Engine::StartRoutine(Behaviour& owner, std::coroutine_handle<RoutinePromise> h) {
  int32_t s = spareRoutineSlot_;
  if (s < 0 || routineSlots_[static_cast<size_t>(s)].id != 0) [[unlikely]] {
    if (freeRoutineSlot_ < 0) [[unlikely]]
      GrowRoutineSlots();
    s = freeRoutineSlot_;
    freeRoutineSlot_ = routineSlots_[static_cast<size_t>(s)].next;
  }
  const uint64_t id = ++routineIds_;
  RoutineSlot& slot = routineSlots_[static_cast<size_t>(s)];
  const int32_t first = owner.firstRoutine_;
  slot = {h, id, &owner, first, -1};
  if (first >= 0) routineSlots_[static_cast<size_t>(first)].prev = s;
  owner.firstRoutine_ = s;
  auto& p = h.promise();
  p.engineIndex = s;
  p.waitIndex = -1;
  p.wait = RoutineWait::Running;
  p.stopRequested = false;
  // Where it goes if it waits a frame; read only once it waits so.
  p.waitList = kPending;
  h.resume();  // exceptions end in unhandled_exception, then final suspend; `slot` may have moved
  // Waiting a frame: the common case. One it started meanwhile is filed after it, in order.
  if (p.WaitsAFrameUnstopped()) [[likely]] {
    p.wait = RoutineWait::Frames;
    FileLastStarted();
    lastStarted_ = {id, s};
  } else {
    FileStarted(h, id);
  }
  return {id, s, h.address()};
}

inline void Engine::StopRoutine(Behaviour& owner, const RoutineHandle& handle) {
  if (handle.id() == lastStarted_.id) [[likely]] {
    // Waits its first frame and is filed nowhere yet. The handle's slot and frame are its own:
    // ids are never reused.
    if (routineSlots_[static_cast<size_t>(handle.slot())].owner != &owner) [[unlikely]]
      return;
    lastStarted_.id = 0;
    ReleaseRoutineSlot(handle.slot());
    std::coroutine_handle<RoutinePromise>::from_address(handle.frame()).destroy();
    return;
  }
  if (!RoutineLive(handle.slot(), handle.id())) return;
  if (routineSlots_[static_cast<size_t>(handle.slot())].owner != &owner) return;
  const auto h = std::coroutine_handle<RoutinePromise>::from_address(handle.frame());
  const RoutinePromise& p = h.promise();
  if (p.waitList == kPending && p.wait >= RoutineWait::Frames) [[likely]] {
    // Filed since the frame began: only that entry points at it, and the slot's next id voids it.
    ReleaseRoutineSlot(handle.slot());
    h.destroy();  // the frame goes back to its free list
  } else {
    FinishRoutine(h);  // one running is freed at its next wait
  }
}

inline void Engine::FileLastStarted() {
  if (lastStarted_.id == 0) return;
  FilePending(lastStarted_);
  lastStarted_.id = 0;
}

inline void Engine::ReleaseRoutineSlot(int32_t s) {
  RoutineSlot& slot = routineSlots_[static_cast<size_t>(s)];
  Behaviour& owner = *slot.owner;
  if (slot.prev < 0) [[likely]]  // the owner's newest
    owner.firstRoutine_ = slot.next;
  else
    routineSlots_[static_cast<size_t>(slot.prev)].next = slot.next;
  if (slot.next >= 0) routineSlots_[static_cast<size_t>(slot.next)].prev = slot.prev;
  slot.id = 0;
  // The spare stays where it is while it is free; the next start takes it back.
  const int32_t spare = spareRoutineSlot_;
  if (spare == s) [[likely]]
    return;
  if (spare >= 0 && routineSlots_[static_cast<size_t>(spare)].id == 0) {
    slot.next = freeRoutineSlot_;
    freeRoutineSlot_ = s;
  } else {
    spareRoutineSlot_ = s;
  }
}

inline RoutineHandle Behaviour::StartRoutine(Routine routine) {
  if (!routine) return {};
  if (destroyed() || !gameObject().activeInHierarchy()) [[unlikely]] {
    RefuseRoutine();
    return {};  // the Routine's destructor frees the frame
  }
  return Engine::current().StartRoutine(*this, routine.release());
}

inline void Behaviour::StopRoutine(const RoutineHandle& handle) {
  if (handle && Engine::exists()) Engine::current().StopRoutine(*this, handle);
}

// Shorthands for the running engine.
inline TimeState& Time() { return Engine::current().time(); }
SettingsStore& Settings();
Application& App();

// Registers a platform system built for every engine, e.g. HL_ENGINE_SYSTEM(PhysicsWorld, 10).
#define HL_ENGINE_SYSTEM(Type, Order)                                                               \
  static const bool HL_CONCAT(hl_system_reg_, __LINE__) = [] {                                      \
    ::hl::Engine::SystemFactories().push_back(                                                      \
        {Order, [](::hl::Engine& e) { return std::unique_ptr<::hl::EngineSystem>(new Type(e)); }}); \
    return true;                                                                                    \
  }()

}  // namespace hl
