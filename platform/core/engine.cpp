#include "platform/core/engine.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hl {
namespace {
constexpr double kTimeEpsilon = 1e-5;  // float frame times summed in double are not exact
}  // namespace

// ---- routine frames ----------------------------------------------------------------------

namespace detail {
// Frames of a size class are cut from cache-line aligned slabs, so the frames of routines
// started together lie side by side and a small frame takes one line.
FreeFrame* CutFrameSlab(size_t c) {
  constexpr size_t kSlabBytes = 16 * 1024;
  const size_t block = c * kFrameGrain, count = std::max<size_t>(1, kSlabBytes / block);
  auto* slab = static_cast<char*>(::operator new (block* count, std::align_val_t{kFrameGrain}));
  FreeFrame* head = nullptr;
  for (size_t i = count; i-- > 0;) {  // handed out from the low address up
    auto* f = reinterpret_cast<FreeFrame*>(slab + i * block);
    f->next = head;
    head = f;
  }
  return head;
}
}  // namespace detail

std::vector<Engine::SystemFactory>& Engine::SystemFactories() {
  static std::vector<SystemFactory> f;
  return f;
}

Engine::ServiceMakers& Engine::Services() {
  static ServiceMakers m;
  return m;
}

uint64_t Engine::systemsEpoch_ = 0;

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
  if (instance_) throw std::logic_error("only one Engine may exist at a time");
#if defined(__GLIBC__)
  // No fast bins: small blocks are merged as they are freed, not all at once on a later large
  // request, which after a load or a teardown can be a million blocks in one frame.
  mallopt(M_MXFAST, 0);
#endif
  const ServiceMakers& services = Services();
  if (!services.settings || !services.application)
    throw std::logic_error("the settings store and the application services are not linked in");
  instance_ = this;
  detail::g_routineClock = {&time_.time, &time_.unscaledTime};
  BumpFindEpoch();
  active_ = std::make_unique<Scene>("Untitled");
  active_->Activate();
  persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
  persistent_->Activate();
  settings_ = services.settings(options_);
  app_ = services.application(*this);
  auto factories = SystemFactories();
  std::stable_sort(factories.begin(), factories.end(), [](auto& a, auto& b) { return a.order < b.order; });
  for (auto& f : factories) {
    systems_.push_back(f.make(*this));
    ++systemsEpoch_;
  }
}

Engine::~Engine() {
  // Scenes first (their hooks may still use systems), then systems, then the store flushes.
  active_->DestroyAll();
  persistent_->DestroyAll();
  FreeDestroyed();
  active_.reset();
  persistent_.reset();
  for (auto& s : systems_) {  // a system going may still ask for the others
    ++systemsEpoch_;
    s.reset();
  }
  ++systemsEpoch_;
  systems_.clear();
  settings_.reset();
  app_.reset();
  instance_ = nullptr;
  detail::g_routineClock = {};
}

void Engine::NoEngine() { throw std::logic_error("no Engine exists"); }

SettingsStore& Settings() { return Engine::current().settings(); }
Application& App() { return Engine::current().application(); }

void Engine::setTimeScale(float s) {
  if (!(s >= 0.0f)) {
    LogErrorf("Time scale {} is not allowed; it must be 0 or more", s);
    return;
  }
  time_.timeScale = s;
}

void Engine::ReportException(const Component* c, const char* hook, const char* what) noexcept {
  try {
    if (c && !c->destroyed())
      LogErrorf("Exception in {}.{} on '{}': {}", c->typeName().empty() ? "component" : c->typeName(), hook,
                c->gameObject().path(), what);
    else
      LogErrorf("Exception in {}: {}", hook, what);
  } catch (...) {
  }
}

// ---- lifecycle ------------------------------------------------------------------------

void Engine::Wake(Component& c) {
  if (c.awake_) return;
  c.awake_ = true;
  Guard(&c, "Awake", [&] { c.Awake(); });
}

void Engine::EnableBehaviour(Behaviour& b) {
  if (b.liveEnabled_ || b.destroyed()) return;
  b.liveEnabled_ = true;
  Guard(&b, "OnEnable", [&] { b.OnEnable(); });
  if (!b.liveEnabled_) return;  // disabled from inside OnEnable
  if (b.started_)
    AddToLists(b);
  else if (!b.startQueued_) {
    b.startQueued_ = true;
    startQueue_.emplace_back(&b);
  }
}

void Engine::DisableBehaviour(Behaviour& b) {
  if (!b.liveEnabled_) return;
  b.liveEnabled_ = false;
  RemoveFromLists(b);
  Guard(&b, "OnDisable", [&] { b.OnDisable(); });
}

void Engine::DestroyComponent(Component& c) {
  if (c.destroyed()) return;
  if (c.isBehaviour()) {
    auto& b = static_cast<Behaviour&>(c);
    DisableBehaviour(b);
    b.StopAllRoutines();
  }
  if (c.awake_ && !c.destroyedHookRun_) {
    c.destroyedHookRun_ = true;
    Guard(&c, "OnDestroy", [&] { c.OnDestroy(); });
  }
  c.MarkDestroyed();
  auto& list = c.object_->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
  if (it != list.end()) {
    QueueFree(std::move(*it));
    list.erase(it);
  }
}

void Engine::DestroyObject(SceneObject& o) {
  if (o.destroyed()) return;
  if (o.activeInHierarchy_) o.PropagateActive(false);
  std::vector<Transform*> kids = o.transform_.children();
  o.destroying_ = true;
  for (Transform* t : kids) DestroyObject(t->gameObject());
  auto& own = o.transform_.children_;  // the children left it in one pass, not one by one
  own.erase(std::remove_if(own.begin(), own.end(), [](Transform* t) { return t->destroyed(); }), own.end());
  for (size_t i = 0; i < o.components_.size(); ++i) {  // OnDestroy may add components
    Component* c = o.components_[i].get();
    if (c->isBehaviour()) static_cast<Behaviour*>(c)->StopAllRoutines();
    if (c->awake_ && !c->destroyedHookRun_ && !c->destroyed()) {
      c->destroyedHookRun_ = true;
      Guard(c, "OnDestroy", [&] { c->OnDestroy(); });
    }
    c->MarkDestroyed();
  }
  o.transform_.MarkDestroyed();
  o.MarkDestroyed();
  Scene* scene = o.scene_;
  if (Transform* p = o.transform_.parent_) {
    if (!p->gameObject().destroying_) {
      auto& list = p->children_;
      list.erase(std::remove(list.begin(), list.end(), &o.transform_), list.end());
    }
    o.transform_.parent_ = nullptr;
    o.transform_.MarkWorldDirty();
  } else if (!scene->destroyingAll_) {
    scene->RemoveRoot(&o);
  }
  if (scene->destroyingAll_) {  // DestroyAll frees the destroyed objects in one pass
    ++scene->destroyedInTeardown_;
    return;
  }
  if (auto owned = scene->Release(&o)) QueueFree(std::move(owned));
}

void Engine::QueueFree(std::unique_ptr<Object> o) { graveyard_.push_back(std::move(o)); }

void Engine::QueueFree(std::vector<std::unique_ptr<SceneObject>>& objects) {
  if (deadObjects_.empty()) {
    deadObjects_.swap(objects);  // a whole scene's list, handed over without a copy
    return;
  }
  deadObjects_.insert(deadObjects_.end(), std::make_move_iterator(objects.begin()),
                      std::make_move_iterator(objects.end()));
  objects.clear();
}

void Engine::FreeDestroyed() {
  // Freeing may destroy more (a component's destructor); loop until quiet.
  while (!graveyard_.empty() || !deadObjects_.empty()) {
    auto batch = std::move(graveyard_);
    graveyard_.clear();
    batch.clear();
    auto objects = std::move(deadObjects_);
    deadObjects_.clear();
    objects.clear();
  }
  dyingScenes_.clear();
}

void Engine::NotifyPause(bool paused) {
  for (Scene* s : {active_.get(), persistent_.get()})
    for (SceneObject* o : s->objects())
      if (!o->destroyed() && o->activeInHierarchy())
        for (auto& c : o->components_)
          if (c->isActiveAndEnabled())
            Guard(c.get(), "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void Engine::ReplaceActiveScene(std::unique_ptr<Scene> scene) {
  ReplaceActiveSceneInSteps(std::move(scene), SIZE_MAX);
}

void Engine::ReplaceActiveSceneInSteps(std::unique_ptr<Scene> scene, size_t objectsPerFrame) {
  for (auto& s : systems_) s->OnSceneUnloading(*active_);
  active_->DestroyAll();
  dyingScenes_.push_back(std::move(active_));
  active_ = std::move(scene);
  BumpFindEpoch();
  wakeStep_ = std::max<size_t>(objectsPerFrame, 1);
  ContinueActivation();
}

void Engine::ContinueActivation() {
  if (!active_->ActivateSome(wakeStep_)) return;
  wakeStep_ = 0;
  for (auto& s : systems_) s->OnSceneActivated(*active_);
}

Component* Engine::FindFirst(const TypeInfo* type) const {
  if (auto* c = active_->FindFirst(type)) return c;
  return persistent_->FindFirst(type);
}

// ---- per-frame lists --------------------------------------------------------------------

namespace {
constexpr uint32_t kListBits[] = {kHookUpdate, kHookFixedUpdate, kHookLateUpdate, kHookOnGUI};
}

void Engine::AddToLists(Behaviour& b) {
  for (int l = 0; l < kListCount; ++l) {
    if (!(b.hookMask_ & kListBits[l]) || b.listIndex_[l] >= 0) continue;
    b.listIndex_[l] = static_cast<int32_t>(lists_[l].size());
    lists_[l].push_back(&b);
  }
}

void Engine::RemoveFromLists(Behaviour& b) {
  for (int l = 0; l < kListCount; ++l) {
    if (b.listIndex_[l] < 0) continue;
    lists_[l][static_cast<size_t>(b.listIndex_[l])] = nullptr;
    b.listIndex_[l] = -1;
    listDirty_[l] = true;
  }
}

size_t Engine::frameListSize(int list) const {
  return static_cast<size_t>(
      std::count_if(lists_[list].begin(), lists_[list].end(), [](auto* p) { return p; }));
}

void Engine::RunList(int l, const char* hook, void (Component::*fn)()) {
  auto& list = lists_[l];
  const size_t n = list.size();  // entries added during the run wait for the next one
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    if (!b) continue;
    Guard(b, hook, [&] { (b->*fn)(); });
  }
  if (listDirty_[l]) {
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
      if (!list[r]) continue;
      list[r]->listIndex_[l] = static_cast<int32_t>(w);
      list[w++] = list[r];
    }
    list.resize(w);
    listDirty_[l] = false;
  }
}

void Engine::RunStarts() {
  // Starting may enable more behaviours; run until the queue is empty.
  // The two buffers trade places, so both keep their room from frame to frame.
  while (!startQueue_.empty()) {
    std::vector<Ref<Behaviour>>& batch = startBatch_;
    batch.swap(startQueue_);
    for (auto& ref : batch) {
      Behaviour* b = ref.get();
      if (!b) continue;
      b->startQueued_ = false;
      if (b->started_ || !b->liveEnabled_) continue;  // re-queued on its next enable
      b->started_ = true;
      Guard(b, "Start", [&] { b->Start(); });
      if (b->liveEnabled_ && !b->destroyed()) AddToLists(*b);
    }
    batch.clear();
  }
}

// ---- routines ---------------------------------------------------------------------------

void Behaviour::RefuseRoutine() const {
  LogErrorf("Routine couldn't be started because the scene object '{}' is inactive", name());
}

// A started routine that does not simply wait a frame as the last one filed.
void Engine::FileStarted(std::coroutine_handle<RoutinePromise> h, uint64_t id) {
  auto& p = h.promise();
  if (p.wait == RoutineWait::Running) p.wait = RoutineWait::Frames;
  if (p.wait >= RoutineWait::Frames && !p.stopRequested)
    FileWatched(h, id);
  else
    Refile({h, id});
}

// Doubles the table; the new slots join the free list lowest first.
void Engine::GrowRoutineSlots() {
  const size_t n = routineSlots_.size(), grown = std::max<size_t>(64, n * 2);
  routineSlots_.resize(grown);
  for (size_t i = grown; i-- > n;) {
    routineSlots_[i].next = freeRoutineSlot_;
    freeRoutineSlot_ = static_cast<int32_t>(i);
  }
  // Room to file every routine of the table since the frame began, and as many stopped ones:
  // a start then grows nothing until the table grows.
  if (pending_.capacity() < 2 * grown) pending_.reserve(2 * grown);
}

void Engine::StopAllRoutines(Behaviour& owner) {
  // Finishing one runs its frame's destructors, which may stop others: walk again from the
  // first after each. Those running are only marked, and at most a few are running at once.
  int32_t s = owner.firstRoutine_;
  while (s >= 0) {
    const RoutineSlot& slot = routineSlots_[static_cast<size_t>(s)];
    auto& p = slot.handle.promise();
    if (p.running()) {
      p.stopRequested = true;
      s = slot.next;
      continue;
    }
    FinishRoutine(slot.handle);
    s = owner.firstRoutine_;
  }
}

void Engine::FreeRoutines(Behaviour& owner) {
  while (owner.firstRoutine_ >= 0) {
    auto h = routineSlots_[static_cast<size_t>(owner.firstRoutine_)].handle;
    if (h.promise().running()) h.promise().wait = RoutineWait::None;
    FinishRoutine(h);
  }
}

void Engine::FileWatched(std::coroutine_handle<RoutinePromise> h, uint64_t id) {
  auto& p = h.promise();
  p.waitList = kPending;
  FileLastStarted();
  FilePending({id, p.engineIndex});
}

// Files a routine started since the frame began, in start order. Entries come in order but
// for a parent filed after the child it started, so the walk back is short.
void Engine::FilePending(const RoutineEntry e) {
  if (pending_.size() == pending_.capacity()) MakePendingRoom();
  pending_.push_back(e);
  size_t i = pending_.size() - 1;
  for (; i > 0 && pending_[i - 1].id > e.id; --i) pending_[i] = pending_[i - 1];
  pending_[i] = e;
}

// Full: drops the entries of routines stopped since the frame began, and grows only when
// more than half are live, so starting and stopping many between frames stays in place.
void Engine::MakePendingRoom() {
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const RoutineEntry& e) { return !RoutineLive(e.slot, e.id); }),
                 pending_.end());
  if (pending_.size() * 2 >= pending_.capacity())
    pending_.reserve(std::max<size_t>(64, pending_.capacity() * 2));
}

// A stopped routine's watch entry: dropped at once when it is the last one, otherwise marked
// for the next pass or purge.
void Engine::DropWatched(RoutinePromise& p) {
  if (p.waitIndex < 0) return;
  auto& list = p.waitList == kWatching ? watch_ : refiled_;
  const auto i = static_cast<size_t>(p.waitIndex);
  const bool walking = inPass_ && p.waitList == kWatching;  // the pass holds its data
  if (i + 1 == list.size() && !walking) {
    list.pop_back();
  } else {
    list[i].handle = {};
    if (p.waitList == kWatching && !inPass_) ++deadWatched_;
  }
  p.waitIndex = -1;
}

// When a frame begins: what was filed since the last one is due in it, after all in watch_.
void Engine::AdoptPending() {
  FileLastStarted();
  for (const RoutineEntry& e : pending_) {
    if (!RoutineLive(e.slot, e.id)) continue;  // stopped since
    const auto h = routineSlots_[static_cast<size_t>(e.slot)].handle;
    auto& p = h.promise();
    p.waitList = kWatching;
    p.waitIndex = static_cast<int32_t>(watch_.size());
    watch_.push_back({h, e.id});
  }
  pending_.clear();
}

// Files a suspended routine where its wait will find it due.
void Engine::File(std::coroutine_handle<RoutinePromise> h, uint64_t id) {
  auto& p = h.promise();
  switch (p.wait) {
    case RoutineWait::Seconds:
    case RoutineWait::Realtime: {
      auto& heap = timers_[p.wait == RoutineWait::Realtime ? 1 : 0];
      heap.push_back({p.resumeAt, time_.frameCount + 1, id, p.engineIndex});
      std::push_heap(heap.begin(), heap.end(), std::greater<>());
      return;
    }
    default:
      FileWatched(h, id);
      return;
  }
}

void Engine::FinishRoutine(std::coroutine_handle<RoutinePromise> h) {
  auto& p = h.promise();
  switch (p.wait) {
    case RoutineWait::None:
      break;
    case RoutineWait::Running:
      p.stopRequested = true;
      return;
    case RoutineWait::Seconds:
    case RoutineWait::Realtime:
      ++staleTimers_;
      break;
    default:
      if (p.waitList != kPending) DropWatched(p);  // a pending entry is voided by the slot's next id
      break;
  }
  p.wait = RoutineWait::None;
  if (lastStarted_.id != 0 && lastStarted_.slot == p.engineIndex) lastStarted_.id = 0;
  if (p.engineIndex >= 0) ReleaseRoutineSlot(p.engineIndex);
  h.destroy();  // the frame goes back to its free list
  if (staleTimers_ > 64 || deadWatched_ > 64) PurgeStale();
}

// Entries of stopped routines linger; drop them once they are half of their list, so the
// lists stay within twice what is waiting however many start and stop between frames.
void Engine::PurgeStale() {
  if (staleTimers_ > 64 && staleTimers_ * 2 > timers_[0].size() + timers_[1].size()) {
    for (auto& heap : timers_) {
      heap.erase(std::remove_if(heap.begin(), heap.end(),
                                [&](const RoutineTimer& t) { return !RoutineLive(t.slot, t.id); }),
                 heap.end());
      std::make_heap(heap.begin(), heap.end(), std::greater<>());
    }
    staleTimers_ = 0;
  }
  if (!inPass_ && deadWatched_ > 64 && deadWatched_ * 2 > watch_.size()) {
    size_t w = 0;
    for (const WatchEntry& e : watch_) {
      if (!e.handle) continue;
      e.handle.promise().waitIndex = static_cast<int32_t>(w);
      watch_[w++] = e;
    }
    watch_.resize(w);
    deadWatched_ = 0;
  }
}

size_t Engine::runningRoutineCount() const {
  return static_cast<size_t>(std::count_if(routineSlots_.begin(), routineSlots_.end(),
                                           [](const RoutineSlot& s) { return s.id != 0; }));
}

size_t Engine::RoutineCountOf(const Behaviour& owner) const {
  size_t n = 0;
  for (int32_t s = owner.firstRoutine_; s >= 0; s = routineSlots_[static_cast<size_t>(s)].next) ++n;
  return n;
}

// Resumes the watched routines in [i, end) that are due and keeps those still watching in
// place, from `kept` on; returns the new end of the kept ones. Only the next entries, and the
// routine that runs, are touched: a routine waiting a frame costs its resume and two stores.
size_t Engine::RunWatched(size_t i, size_t end, size_t kept) {
  WatchEntry* list = watch_.data();  // nothing is added to watch_ during a pass
  const auto keep = [&](RoutinePromise& p, const WatchEntry& e) {
    if (kept != i) {  // something before it left: move it up
      p.waitIndex = static_cast<int32_t>(kept);
      list[kept] = e;
    }
    ++kept;
  };
  for (; i < end; ++i) {
    const WatchEntry e = list[i];
    if (!e.handle) continue;  // stopped while waiting, or by one resumed before it
    auto& p = e.handle.promise();
    if (p.wait != RoutineWait::Frames) [[unlikely]] {
      bool ready = true;
      if (p.wait == RoutineWait::Until) {
        Guard(RoutineOwner(p), "routine condition", [&] { ready = p.cond(p.condContext); });
        if (!list[i].handle) continue;  // the condition stopped it
      } else if (p.wait == RoutineWait::Routine) {
        ready = !RoutineRunning(p.awaitedSlot, p.awaitedId);
      }
      if (!ready) {
        keep(p, e);
        continue;
      }
    }
    p.wait = RoutineWait::Running;
    p.stopRequested = false;  // already: one asked to stop is not waiting; stored with `wait`
    e.handle.resume();
    if (p.WaitsAFrameUnstopped()) [[likely]] {
      p.wait = RoutineWait::Frames;
      keep(p, e);
    } else if (p.wait >= RoutineWait::Frames && !p.stopRequested) {
      keep(p, e);
    } else {
      p.waitIndex = -1;
      Refile(e);
    }
  }
  return kept;
}

// A routine resumed in a pass that ended, was stopped or waits for a time next.
void Engine::Refile(const WatchEntry& e) {
  auto& p = e.handle.promise();
  if (p.wait == RoutineWait::None || p.stopRequested) {
    p.wait = RoutineWait::None;
    FinishRoutine(e.handle);
  } else {
    File(e.handle, e.id);
  }
}

// A due timer's routine, resumed between the watched routines it follows in start order.
void Engine::ResumeDue(const RoutineEntry& t) {
  auto h = RoutineAt(t.slot, t.id);
  if (!h) return;
  auto& p = h.promise();
  p.wait = RoutineWait::Running;
  h.resume();
  if (p.wait == RoutineWait::Running) p.wait = RoutineWait::Frames;
  if (p.wait >= RoutineWait::Frames && !p.stopRequested) {
    p.waitList = kRefiled;
    p.waitIndex = static_cast<int32_t>(refiled_.size());
    refiled_.push_back({h, t.id});
  } else {
    Refile({h, t.id});
  }
}

// Timers' routines that watch next go into watch_ in start order: a merge from the back,
// which moves only the entries started after the first of them.
void Engine::MergeRefiled() {
  const size_t live = static_cast<size_t>(
      std::count_if(refiled_.begin(), refiled_.end(), [](const WatchEntry& e) { return bool(e.handle); }));
  size_t a = watch_.size(), out = a + live;
  watch_.resize(out);
  for (size_t b = refiled_.size(); b-- > 0;) {
    const WatchEntry r = refiled_[b];
    if (!r.handle) continue;
    while (a > 0 && watch_[a - 1].id > r.id) {
      watch_[--out] = watch_[--a];
      if (watch_[out].handle) watch_[out].handle.promise().waitIndex = static_cast<int32_t>(out);
    }
    watch_[--out] = r;
    r.handle.promise().waitList = kWatching;
    r.handle.promise().waitIndex = static_cast<int32_t>(out);
  }
  refiled_.clear();
}

void Engine::RunRoutines() {
  // Timers due now, in start order: only the due ones are touched.
  dueTimers_.clear();
  for (int k = 0; k < 2; ++k) {
    auto& heap = timers_[k];
    const double now = (k == 0 ? time_.time : time_.unscaledTime) + kTimeEpsilon;
    if (heap.empty() || heap.front().at > now) continue;
    deferred_.clear();
    while (!heap.empty() && heap.front().at <= now) {
      std::pop_heap(heap.begin(), heap.end(), std::greater<>());
      RoutineTimer t = heap.back();
      heap.pop_back();
      if (!RoutineLive(t.slot, t.id)) {
        if (staleTimers_ > 0) --staleTimers_;
        continue;
      }
      if (time_.frameCount < t.frame)
        deferred_.push_back(t);
      else
        dueTimers_.push_back({t.id, t.slot});
    }
    for (const RoutineTimer& t : deferred_) {
      heap.push_back(t);
      std::push_heap(heap.begin(), heap.end(), std::greater<>());
    }
  }
  if (dueTimers_.size() > 1)
    std::sort(dueTimers_.begin(), dueTimers_.end(), [](auto& a, auto& b) { return a.id < b.id; });

  // One walk over the watch list merged with the due timers, in start order, as one pass over
  // every routine would go. Routines started during the pass are filed in pending_ and first
  // looked at in the next frame.
  inPass_ = true;
  const size_t n = watch_.size();
  size_t i = 0, kept = 0;
  for (const RoutineEntry& t : dueTimers_) {
    const WatchEntry* at = std::lower_bound(watch_.data() + i, watch_.data() + n, t.id,
                                            [](const WatchEntry& e, uint64_t id) { return e.id < id; });
    const auto end = static_cast<size_t>(at - watch_.data());
    kept = RunWatched(i, end, kept);
    i = end;
    ResumeDue(t);
  }
  kept = RunWatched(i, n, kept);
  watch_.resize(kept);
  if (!refiled_.empty()) MergeRefiled();
  inPass_ = false;
  deadWatched_ = 0;  // the walk dropped them; any marked since are dropped by the next
  PurgeStale();
}

// ---- the frame ----------------------------------------------------------------------------

void Engine::Frame(float deltaTime) {
  if (activatingScene()) {
    ContinueActivation();
    FreeDestroyed();
    return;
  }
  if (!(deltaTime >= 0.0f)) deltaTime = 0.0f;
  time_.frameCount++;
  time_.unscaledDeltaTime = deltaTime;
  time_.deltaTime = deltaTime * time_.timeScale;
  time_.unscaledTime += deltaTime;
  time_.time += time_.deltaTime;
  if (!pending_.empty() || lastStarted_.id != 0) AdoptPending();

  for (auto& s : systems_) s->OnFrameBegin();

  // Physics catches up with scaled time in fixed steps, at most maximumDeltaTime per frame.
  double limit = std::min(time_.time, time_.fixedTime + time_.maximumDeltaTime);
  while (time_.fixedTime + time_.fixedDeltaTime <= limit + kTimeEpsilon) {
    time_.fixedTime += time_.fixedDeltaTime;
    time_.inFixedStep = true;
    float frameDelta = time_.deltaTime;
    time_.deltaTime = time_.fixedDeltaTime;
    RunList(kFixed, "FixedUpdate", &Component::FixedUpdate);
    for (auto& s : systems_) s->OnPhysicsStep(time_.fixedDeltaTime);
    time_.deltaTime = frameDelta;
    time_.inFixedStep = false;
  }
  if (time_.fixedTime + time_.fixedDeltaTime <= time_.time) time_.fixedTime = time_.time;  // dropped steps

  RunStarts();
  RunList(kUpdate, "Update", &Component::Update);
  RunRoutines();
  for (auto& s : systems_) s->OnAnimate(time_.deltaTime);
  RunStarts();
  RunList(kLate, "LateUpdate", &Component::LateUpdate);
  for (auto& s : systems_) s->OnAfterLateUpdate();
  for (auto& s : systems_) s->OnDraw();
  RunList(kGui, "OnGUI", &Component::OnGUI);
  for (auto& s : systems_) s->OnFrameEnd();
  FreeDestroyed();
}

void Engine::RunFrames(int count, float deltaTime) {
  for (int i = 0; i < count; ++i) Frame(deltaTime);
}

}  // namespace hl
