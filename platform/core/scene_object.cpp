/*
 * Switches objects on and off through the hierarchy, attaches components, moves objects to the
 * persistent scene and looks them up by name, tag or path. Each object has its own active flag and
 * an effective one that also depends on its parent: SetActive changes the first,
 * UpdateActiveFromParent works out the second, and PropagateActive carries a change down the tree.
 * Hooks run in the middle of this and may change the same state, so the loops read the flags again
 * as they go.
 */
#include "platform/core/scene_object.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

#include <algorithm>

namespace hl {

SceneObject::SceneObject(Scene* scene, std::string name) : scene_(scene), name_(std::move(name)) {
  transform_.object_ = this;
}

// The components go first, while the transform and the names they may read still stand.
SceneObject::~SceneObject() { components_.clear(); }

// A child is created in its parent's scene, so that one scene owns both; without a parent the
// active scene takes the object.
SceneObject* SceneObject::Create(std::string name, Transform* parent) {
  Scene* scene = parent ? parent->gameObject().scene() : &Engine::current().activeScene();
  return scene->CreateObject(std::move(name), parent);
}

namespace {
void PrefetchLines(const void* p, size_t bytes) {
  for (size_t b = 0; b < bytes; b += 64) __builtin_prefetch(static_cast<const char*>(p) + b, 1);
}
}  // namespace

void SceneObject::Prefetch() const { PrefetchLines(this, sizeof(SceneObject)); }

// Reads the component list itself, so it pays off only once the lines asked for by Prefetch have
// arrived. The fixed 128 bytes are two steps of 64 for each component, whatever its real size.
void SceneObject::PrefetchComponents() const {
  for (auto& c : components_) PrefetchLines(c.get(), 128);
}

void SceneObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) {
    LogErrorf("Layer {} of '{}' is outside 0..31", layer, name_);
    // The bad value is still applied after clamping: 40 becomes 31 and -1 becomes 0. An object
    // already on layer 31 that is given 40 logs the error but does not notify the watcher.
    layer = std::clamp(layer, 0, 31);
  }
  if (layer == layer_) return;
  layer_ = layer;
  transform_.NotifyWatcher();
}

std::string SceneObject::path() const {
  std::string p = name_;
  // Builds from the leaf upwards: "C", then "B/C", then "A/B/C".
  for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
  return p;
}

void SceneObject::SetActive(bool active) {
  if (destroyed() || activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActiveFromParent();
}

// Recomputes the effective state after a change of the own flag or of the parent.
void SceneObject::UpdateActiveFromParent() {
  // Before the scene is live only the own flag is recorded; Scene::ActivateSome reads it when it
  // reaches the object.
  if (!scene_ || !scene_->live()) return;
  const Transform* p = transform_.parent();
  bool should = activeSelf_ && (p ? p->gameObject().activeInHierarchy_ : true);
  if (should != activeInHierarchy_) PropagateActive(should);
}

namespace {
// The children as they were when a propagation began (hooks may change them), in a list kept
// per nesting level so that switching objects on and off allocates nothing once warm.
std::vector<std::unique_ptr<std::vector<Transform*>>> g_childLists;
size_t g_childDepth = 0;
// Works as a stack: the outermost propagation takes list 0, one nested inside it takes list 1, and
// each destructor gives its level back. The lists are held by pointer, so an outer `list`
// reference stays valid when a deeper level makes g_childLists grow.
struct ChildrenCopy {
  std::vector<Transform*>& list;
  explicit ChildrenCopy(const std::vector<Transform*>& children) : list(Take()) {
    list.assign(children.begin(), children.end());
  }
  ~ChildrenCopy() { --g_childDepth; }
  static std::vector<Transform*>& Take() {
    if (g_childLists.size() <= g_childDepth)
      g_childLists.push_back(std::make_unique<std::vector<Transform*>>());
    return *g_childLists[g_childDepth++];
  }
};
}  // namespace

void SceneObject::ActivateOwnComponents(Engine& engine) {
  // Set before any hook runs, so a component that a hook adds to this object is woken by
  // AddComponent at once.
  activeInHierarchy_ = true;
  // Index loops: a hook may add components or children, or deactivate us again.
  for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
    Component* c = components_[i].get();
    if (c->destroyed()) continue;
    // Waking happens once per component; when the object is switched on again, only the enabling
    // below is repeated.
    if (!c->awake_) engine.Wake(*c);
    if (!activeInHierarchy_ || c->destroyed()) break;
    if (c->isBehaviour()) {
      auto* b = static_cast<Behaviour*>(c);
      if (b->enabled_) engine.EnableBehaviour(*b);
    }
  }
}

void SceneObject::PropagateActive(bool active) {
  Engine& engine = Engine::current();
  activeInHierarchy_ = active;
  if (active) {
    ActivateOwnComponents(engine);
    // Taken after the object's own hooks, so children they added are included. Later changes are
    // caught in the loop, which skips children that were destroyed or moved to another parent.
    ChildrenCopy kids(transform_.children());
    for (Transform* t : kids.list) {
      if (!activeInHierarchy_) break;
      SceneObject& child = t->gameObject();
      if (child.destroyed() || child.transform_.parent() != &transform_) continue;
      // A child switched off by its own flag stays off together with everything below it.
      if (child.activeSelf_ && !child.activeInHierarchy_) child.PropagateActive(true);
    }
  } else {
    for (size_t i = 0; i < components_.size() && !activeInHierarchy_; ++i) {
      Component* c = components_[i].get();
      if (c->destroyed() || !c->isBehaviour()) continue;
      auto* b = static_cast<Behaviour*>(c);
      engine.DisableBehaviour(*b);
      // Routines end here rather than pause: the activating branch does not start them again.
      b->StopAllRoutines();
    }
    ChildrenCopy kids(transform_.children());
    for (Transform* t : kids.list) {
      if (activeInHierarchy_) break;
      SceneObject& child = t->gameObject();
      if (child.destroyed() || child.transform_.parent() != &transform_) continue;
      if (child.activeInHierarchy_) child.PropagateActive(false);
    }
  }
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> c, const TypeInfo* type, uint32_t hookMask) {
  c->object_ = this;
  c->type_ = type;
  c->hookMask_ = hookMask;
  Component* raw = c.get();
  // Attached before waking, so the component is already in the object's list when its hooks run.
  // `raw` stays valid if the list grows, since only the owning pointers move.
  components_.push_back(std::move(c));
  Engine::BumpFindEpoch();
  if (activeInHierarchy_) {
    Engine& engine = Engine::current();
    engine.Wake(*raw);
    // Checked again because waking may have deactivated the object or destroyed the component. On
    // an inactive object neither step runs here; ActivateOwnComponents does both later.
    if (raw->isBehaviour() && activeInHierarchy_ && !raw->destroyed()) {
      auto* b = static_cast<Behaviour*>(raw);
      if (b->enabled_) engine.EnableBehaviour(*b);
    }
  }
  return raw;
}

void SceneObject::DontDestroyOnLoad() {
  if (transform_.parent()) {
    LogWarningf("DontDestroyOnLoad only works for top-level objects ('{}')", name_);
    return;
  }
  Engine& engine = Engine::current();
  Scene& target = engine.persistentScene();
  if (scene_ == &target) return;
  // Move the whole subtree's ownership to the persistent scene.
  std::vector<SceneObject*> subtree;
  // The subtree is collected before anything moves. With children A and B the order is this
  // object, B, A, and they are appended to the persistent scene's list in that order.
  std::vector<SceneObject*> stack{this};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    subtree.push_back(o);
    for (Transform* t : o->transform_.children()) stack.push_back(&t->gameObject());
  }
  Scene* from = scene_;
  from->RemoveRoot(this);
  // Each object changes owner and scene pointer, but only the top one is in a root list. The
  // active flags are left as they are and parent links stay intact.
  for (SceneObject* o : subtree) {
    auto owned = from->Release(o);
    o->scene_ = &target;
    target.Adopt(std::move(owned));
  }
  target.AddRoot(this);
}

// The active scene wins over the persistent one when both have the name, and inactive objects are
// not found.
SceneObject* SceneObject::Find(std::string_view name) {
  Engine& e = Engine::current();
  if (auto* o = e.activeScene().FindObject(name)) return o;
  return e.persistentScene().FindObject(name);
}

SceneObject* SceneObject::FindWithTag(std::string_view tag) {
  Engine& e = Engine::current();
  if (auto* o = e.activeScene().FindWithTag(tag)) return o;
  return e.persistentScene().FindWithTag(tag);
}

std::vector<SceneObject*> SceneObject::FindObjectsWithTag(std::string_view tag) {
  std::vector<SceneObject*> out;
  Engine& e = Engine::current();
  for (Scene* s : {&e.activeScene(), &e.persistentScene()})
    for (SceneObject* o : s->objects())
      if (!o->destroyed() && o->activeInHierarchy() && o->tag() == tag) out.push_back(o);
  return out;
}

// The path is matched from its end, so it need not start at a root: "A/B" finds each B directly
// under an A, however deep that A lies. A leading slash does not tie it to the top either, since
// the empty part before it ends the comparison.
std::vector<SceneObject*> SceneObject::FindAllByPath(std::string_view path, bool includeInactive) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::string_view parents =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  auto parentsMatch = [&](const SceneObject& o) {
    const Transform* t = o.transform().parent();
    std::string_view rest = parents;
    // For "A/B/C" the name is C and `rest` starts as "A/B": the parent must be B, then `rest` is
    // "A" and the grandparent must be A.
    while (!rest.empty()) {
      const size_t cut = rest.rfind('/');
      const std::string_view part = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
      if (!t || t->gameObject().name() != part) return false;
      t = t->parent();
      rest = cut == std::string_view::npos ? std::string_view() : rest.substr(0, cut);
    }
    return true;
  };
  std::vector<SceneObject*> out;
  Engine& e = Engine::current();
  for (Scene* s : {&e.activeScene(), &e.persistentScene()})
    for (SceneObject* o : s->objects())
      if (!o->destroyed() && o->name() == name && (includeInactive || o->activeInHierarchy()) &&
          parentsMatch(*o))
        out.push_back(o);
  return out;
}

// Null and already destroyed objects are ignored, so repeated calls do no harm.
void Destroy(Object* object) {
  if (!object || object->destroyed()) return;
  Engine& engine = Engine::current();
  if (auto* o = dynamic_cast<SceneObject*>(object)) {
    engine.DestroyObject(*o);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    // The transform is a member of its scene object, not an entry in its component list, so it
    // cannot be removed separately.
    if (dynamic_cast<Transform*>(c)) {
      LogError("A transform cannot be destroyed; destroy its scene object instead");
      return;
    }
    engine.DestroyComponent(*c);
  }
}

}  // namespace hl
