#pragma once
// A loaded scene: it owns its objects; the roots keep their order.
#include "platform/core/scene_object.h"

#include <memory>
#include <string>
#include <vector>

namespace hl {

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  // Where it was loaded from, if a file.
  const std::string& path() const { return path_; }
  void setPath(std::string p) { path_ = std::move(p); }

  // Creates an object; while the scene is not live nothing wakes until Activate().
  SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
  const std::vector<SceneObject*>& roots() const { return roots_; }
  // Every object, in creation order.
  std::vector<SceneObject*> objects() const;
  size_t objectCount() const { return objects_.size(); }

  // Wakes and enables the active objects, in root and child order. Once per scene.
  void Activate();
  // The same in steps: each call wakes at most `objects` more objects and says whether the
  // whole scene is awake. Between calls nothing else may run (the engine holds its frames).
  bool ActivateSome(size_t objects);
  // A top-level object that moves to the persistent scene once this one is live, after it
  // woke with the rest (scene files mark objects this way before anything is live).
  void MarkPersistent(SceneObject* o) { persistOnActivate_.emplace_back(o); }
  bool live() const { return live_; }

  // First component of a class in this scene (creation order; inactive objects included).
  template <class T>
  T* FindFirst() const;
  Component* FindFirst(const TypeInfo* type) const;
  SceneObject* FindObject(std::string_view name, bool includeInactive = false) const;
  SceneObject* FindWithTag(std::string_view tag) const;

  // Destroys every object (hooks run); used when the scene is replaced.
  void DestroyAll();

 private:
  friend class SceneObject;
  friend class Transform;
  friend class Engine;
  void AddRoot(SceneObject* o, int index = -1);
  void RemoveRoot(SceneObject* o);
  std::unique_ptr<SceneObject> Release(SceneObject* o);
  void Adopt(std::unique_ptr<SceneObject> o);

  std::string name_;
  std::string path_;
  bool live_ = false;
  bool destroyingAll_ = false;      // objects leave roots_ and objects_ in one pass at the end
  size_t destroyedInTeardown_ = 0;  // of objects_, while destroyingAll_
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
  std::vector<Ref<SceneObject>> persistOnActivate_;
  // The activation walk between steps: per nesting level, its object and its children as
  // they were when it woke (hooks may change them), kept in one list.
  // References, not pointers: an object a hook destroys is freed at the end of its frame.
  struct WakeLevel {
    Ref<SceneObject> object;  // null for the roots
    size_t begin, next, end;  // its children's range in wakingKids_
  };
  std::vector<WakeLevel> waking_;
  std::vector<Ref<SceneObject>> wakingKids_;
};

template <class T>
T* Scene::FindFirst() const {
  for (auto& o : objects_) {
    if (o->destroyed()) continue;
    if (auto* c = o->GetComponent<T>()) return c;
  }
  return nullptr;
}

}  // namespace hl
