#include "platform/core/engine.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"

#include <algorithm>
#include <stdexcept>

namespace hl {
namespace {
Engine* g_engine = nullptr;
constexpr double kTimeEpsilon = 1e-5;  // float frame times summed in double are not exact
}  // namespace

namespace detail {
double ScaledTimeNow() { return Engine::current().time().time; }
double UnscaledTimeNow() { return Engine::current().time().unscaledTime; }
uint64_t FrameNow() { return Engine::current().time().frameCount; }
}  // namespace detail

std::vector<Engine::SystemFactory>& Engine::SystemFactories() {
  static std::vector<SystemFactory> f;
  return f;
}

Engine::ServiceMakers& Engine::Services() {
  static ServiceMakers m;
  return m;
}

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
  if (g_engine) throw std::logic_error("only one Engine may exist at a time");
  const ServiceMakers& services = Services();
  if (!services.settings || !services.application)
    throw std::logic_error("the settings store and the application services are not linked in");
  g_engine = this;
  BumpFindEpoch();
  active_ = std::make_unique<Scene>("Untitled");
  active_->Activate();
  persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
  persistent_->Activate();
  settings_ = services.settings(options_);
  app_ = services.application(*this);
  auto factories = SystemFactories();
  std::stable_sort(factories.begin(), factories.end(), [](auto& a, auto& b) { return a.order < b.order; });
  for (auto& f : factories) systems_.push_back(f.make(*this));
}

Engine::~Engine() {
  // Scenes first (their hooks may still use systems), then systems, then the store flushes.
  active_->DestroyAll();
  persistent_->DestroyAll();
  FreeDestroyed();
  active_.reset();
  persistent_.reset();
  systems_.clear();
  settings_.reset();
  app_.reset();
  g_engine = nullptr;
}

Engine& Engine::current() {
  if (!g_engine) throw std::logic_error("no Engine exists");
  return *g_engine;
}

bool Engine::exists() { return g_engine != nullptr; }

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
  for (auto& c : o.components_) {
    if (c->isBehaviour()) static_cast<Behaviour*>(c.get())->StopAllRoutines();
    if (c->awake_ && !c->destroyedHookRun_ && !c->destroyed()) {
      c->destroyedHookRun_ = true;
      Guard(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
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
  if (scene->destroyingAll_) return;  // DestroyAll frees the destroyed objects in one pass
  if (auto owned = scene->Release(&o)) QueueFree(std::move(owned));
}

void Engine::QueueFree(std::unique_ptr<Object> o) { graveyard_.push_back(std::move(o)); }

void Engine::FreeDestroyed() {
  // Freeing may destroy more (a component's destructor); loop until quiet.
  while (!graveyard_.empty()) {
    auto batch = std::move(graveyard_);
    graveyard_.clear();
    batch.clear();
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
  for (auto& s : systems_) s->OnSceneUnloading(*active_);
  active_->DestroyAll();
  dyingScenes_.push_back(std::move(active_));
  active_ = std::move(scene);
  BumpFindEpoch();
  active_->Activate();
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
  while (!startQueue_.empty()) {
    auto batch = std::move(startQueue_);
    startQueue_.clear();
    for (auto& ref : batch) {
      Behaviour* b = ref.get();
      if (!b) continue;
      b->startQueued_ = false;
      if (b->started_ || !b->liveEnabled_) continue;  // re-queued on its next enable
      b->started_ = true;
      Guard(b, "Start", [&] { b->Start(); });
      if (b->liveEnabled_ && !b->destroyed()) AddToLists(*b);
    }
  }
}

// ---- routines ---------------------------------------------------------------------------

void Engine::AttachRoutine(std::coroutine_handle<RoutinePromise> h) {
  h.promise().engineIndex = static_cast<int32_t>(routines_.size());
  routines_.push_back(h);
  ++routineCount_;
}

void Engine::ResumeRoutine(std::coroutine_handle<RoutinePromise> h) {
  auto& p = h.promise();
  p.wait = RoutineWait::None;
  p.running = true;
  h.resume();  // exceptions end in unhandled_exception, then final suspend
  p.running = false;
  if (h.done() || p.stopRequested) FinishRoutine(h);
}

void Engine::FinishRoutine(std::coroutine_handle<RoutinePromise> h) {
  auto& p = h.promise();
  if (p.running) {
    p.stopRequested = true;
    return;
  }
  if (p.engineIndex >= 0) {
    routines_[static_cast<size_t>(p.engineIndex)] = nullptr;
    p.engineIndex = -1;
    routinesDirty_ = true;
    --routineCount_;
  }
  if (Behaviour* owner = p.owner) {
    auto& list = owner->routines_;
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
  }
  h.destroy();
}

void Engine::RunRoutines() {
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    auto h = routines_[i];
    if (!h) continue;
    auto& p = h.promise();
    bool due = false;
    switch (p.wait) {
      case RoutineWait::Seconds:
        due = time_.frameCount >= p.resumeFrame && time_.time + kTimeEpsilon >= p.resumeAt;
        break;
      case RoutineWait::Realtime:
        due = time_.frameCount >= p.resumeFrame && time_.unscaledTime + kTimeEpsilon >= p.resumeAt;
        break;
      case RoutineWait::Frames:
        due = time_.frameCount >= p.resumeFrame;
        break;
      case RoutineWait::Until:
        if (time_.frameCount >= p.resumeFrame) {
          bool ok = false;
          Guard(p.owner, "routine condition", [&] { ok = p.cond(p.condContext); });
          due = ok;
        }
        break;
      case RoutineWait::Routine:
        due = !RoutineHandle(p.awaitedOwner.get(), p.awaitedId).running();
        break;
      case RoutineWait::None:
        due = true;
        break;
    }
    if (due) ResumeRoutine(h);
  }
  if (routinesDirty_) {
    size_t w = 0;
    for (size_t r = 0; r < routines_.size(); ++r) {
      if (!routines_[r]) continue;
      routines_[r].promise().engineIndex = static_cast<int32_t>(w);
      routines_[w++] = routines_[r];
    }
    routines_.resize(w);
    routinesDirty_ = false;
  }
}

// ---- the frame ----------------------------------------------------------------------------

void Engine::Frame(float deltaTime) {
  if (!(deltaTime >= 0.0f)) deltaTime = 0.0f;
  time_.frameCount++;
  time_.unscaledDeltaTime = deltaTime;
  time_.deltaTime = deltaTime * time_.timeScale;
  time_.unscaledTime += deltaTime;
  time_.time += time_.deltaTime;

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
