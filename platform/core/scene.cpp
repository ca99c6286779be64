/*
 * Holds a scene's objects in an owning list and a separate list of roots, and wakes, searches and
 * tears them down. Waking walks the tree with its own stack, so it can stop after a given number
 * of objects and carry on in the next call. Hooks may create, move or destroy objects during these
 * passes, so they work on copies of the lists and check each object again before using it.
 */
#include "platform/core/scene.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace hl {
namespace {
// Root 20 has its own lines requested at step 8 and its components at step 14, because finding the
// components means reading the object first.
constexpr size_t kPrefetchObjectsAhead = 12, kPrefetchComponentsAhead = 6;
}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
  // Objects still here were never destroyed through the engine (engine shutdown):
  // their memory goes without hooks.
  roots_.clear();
  objects_.clear();
}

SceneObject* Scene::CreateObject(std::string name, Transform* parent) {
  auto owned = std::unique_ptr<SceneObject>(new SceneObject(this, std::move(name)));
  SceneObject* o = owned.get();
  objects_.push_back(std::move(owned));
  if (parent) {
    o->transform_.parent_ = parent;
    parent->children_.push_back(&o->transform_);
  } else {
    roots_.push_back(o);
  }
  // A new object has no components to wake, so its flag is set directly. Before the scene is live
  // the flag is left to ActivateSome.
  if (live_) {
    const Transform* p = o->transform_.parent();
    o->activeInHierarchy_ = p ? p->gameObject().activeInHierarchy() : true;
  }
  return o;
}

std::vector<SceneObject*> Scene::objects() const {
  std::vector<SceneObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_) out.push_back(o.get());
  return out;
}

void Scene::Activate() { ActivateSome(SIZE_MAX); }

// The walk PropagateActive(true) makes from each root, kept between calls.
bool Scene::ActivateSome(size_t objects) {
  // Live with an empty stack means the walk has finished; live with levels left means it stopped
  // at its limit.
  if (live_ && waking_.empty()) return true;
  Engine& engine = Engine::current();
  if (!live_) {
    live_ = true;
    wakingKids_.assign(roots_.begin(), roots_.end());
    waking_.push_back({nullptr, 0, 0, wakingKids_.size()});
  }
  size_t woken = 0;
  while (!waking_.empty()) {
    WakeLevel& level = waking_.back();
    const bool root = waking_.size() == 1;
    SceneObject* parent = level.object.get();
    // A level also ends early when a hook destroyed or deactivated its object. Ranges are stacked:
    // with three roots, the first having two children, the levels hold 0..3 and 3..5, and dropping
    // the second cuts the list back to 3.
    if (level.next == level.end || (!root && (!parent || !parent->activeInHierarchy_))) {
      wakingKids_.resize(level.begin);
      waking_.pop_back();
      continue;
    }
    SceneObject* o = wakingKids_[level.next].get();
    if (!o || !o->activeSelf_ || o->activeInHierarchy_ ||
        (!root && o->transform_.parent() != &parent->transform_)) {
      ++level.next;
      continue;
    }
    // Tested before `next` advances, so the object refused here is the first one looked at in the
    // next call. With a limit of 2 and just two objects to wake, the first call already returns
    // true.
    if (woken == objects) return false;
    ++level.next;
    ++woken;
    o->ActivateOwnComponents(engine);
    if (!o->activeInHierarchy_) continue;
    // Read after the object's hooks ran, so children they added are woken too. The push below may
    // move the stack, after which `level` must not be used.
    const size_t begin = wakingKids_.size();
    for (Transform* t : o->transform_.children()) wakingKids_.emplace_back(&t->gameObject());
    waking_.push_back({o, begin, begin, wakingKids_.size()});
  }
  for (auto& o : std::exchange(persistOnActivate_, {}))
    if (o && o->scene() == this) o->DontDestroyOnLoad();
  return true;
}

Component* Scene::FindFirst(const TypeInfo* type) const {
  for (auto& o : objects_) {
    if (o->destroyed()) continue;
    for (auto& c : o->components_)
      if (!c->destroyed() && c->type() && c->type()->IsA(type)) return c.get();
  }
  return nullptr;
}

SceneObject* Scene::FindObject(std::string_view name, bool includeInactive) const {
  for (auto& o : objects_)
    if (!o->destroyed() && o->name() == name && (includeInactive || o->activeInHierarchy())) return o.get();
  return nullptr;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (!o->destroyed() && o->activeInHierarchy() && o->tag() == tag) return o.get();
  return nullptr;
}

void Scene::DestroyAll() {
  if (destroyingAll_) return;
  destroyingAll_ = true;
  destroyedInTeardown_ = 0;
  Engine& engine = Engine::current();
  // A copy, because hooks may add roots while this loop runs.
  const std::vector<SceneObject*> roots = roots_;
  for (size_t i = 0; i < roots.size(); ++i) {
    // A large scene is first touched here, one object after another from all over memory:
    // each is asked for some roots ahead, its components once its own lines have come.
    if (i + kPrefetchObjectsAhead < roots.size()) roots[i + kPrefetchObjectsAhead]->Prefetch();
    if (i + kPrefetchComponentsAhead < roots.size())
      roots[i + kPrefetchComponentsAhead]->PrefetchComponents();
    if (!roots[i]->destroyed()) engine.DestroyObject(*roots[i]);
  }
  destroyingAll_ = false;
  if (destroyedInTeardown_ == objects_.size()) {  // all gone: no object needs looking at again
    roots_.clear();
    engine.QueueFree(objects_);
    return;
  }
  // Objects made by hooks during the teardown stay, as they would after single destroys.
  roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](SceneObject* o) { return o->destroyed(); }),
               roots_.end());
  // Closes the gaps in place and keeps the order: with the first and third of four destroyed, the
  // second and fourth move to slots 0 and 1 and the list shrinks to 2.
  size_t w = 0;
  for (auto& o : objects_) {
    if (o->destroyed())
      engine.QueueFree(std::move(o));
    else
      objects_[w++] = std::move(o);
  }
  objects_.resize(w);
}

void Scene::AddRoot(SceneObject* o, int index) {
  if (index < 0 || index > static_cast<int>(roots_.size()))
    roots_.push_back(o);
  else
    roots_.insert(roots_.begin() + index, o);
}

void Scene::RemoveRoot(SceneObject* o) {
  roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end());
}

// Leaves roots_ and the object's scene pointer alone; the caller updates both. Null when the
// object is not in this scene.
std::unique_ptr<SceneObject> Scene::Release(SceneObject* o) {
  auto it = std::find_if(objects_.begin(), objects_.end(), [&](auto& p) { return p.get() == o; });
  if (it == objects_.end()) return nullptr;
  auto owned = std::move(*it);
  objects_.erase(it);
  return owned;
}

void Scene::Adopt(std::unique_ptr<SceneObject> o) { objects_.push_back(std::move(o)); }

}  // namespace hl
