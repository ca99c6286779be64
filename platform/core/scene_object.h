#pragma once
// A scene object: name, tag, layer, active flag, a transform and its components.
#include "platform/core/component.h"
#include "platform/core/component_list.h"
#include "platform/core/transform.h"

#include <memory>
#include <string>
#include <vector>

namespace hl {

class Scene;
class Engine;

class SceneObject final : public Object {
 public:
  static constexpr const char* kUntagged = "Untagged";

  // Creates an active object at the top level of the engine's active scene.
  static SceneObject* Create(std::string name, Transform* parent = nullptr);
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int layer);  // 0..31; other values are clamped with an error line

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene* scene() const { return scene_; }
  // "Root/Child/Grandchild", for error messages.
  std::string path() const;

  // Components, in the order they were added; the transform is not among them.
  const ComponentList& components() const { return components_; }
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  // Appends the components of kind T on this object and its descendants, depth first in
  // child order. Unless includeInactive, nothing is found on an object inactive in the
  // hierarchy, and descendants switched off (with everything under them) are skipped; this
  // holds inside the OnEnable of an object being activated, while its children are not yet
  // marked active. The caller's list is reused so per-frame callers allocate nothing.
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  // Adds a component; on an active object it wakes (and is enabled) at once.
  template <class T>
  T* AddComponent();
  Component* AddComponent(std::unique_ptr<Component> c, const TypeInfo* type, uint32_t hookMask);

  // Not destroyed when the scene is replaced; moves the object to the persistent scene.
  void DontDestroyOnLoad();

  // Finds the first active object with this name / tag in the loaded scenes.
  static SceneObject* Find(std::string_view name);
  static SceneObject* FindWithTag(std::string_view tag);
  static std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag);
  // Every object in the loaded scenes that a name ("Button") or a path ending in it
  // ("Panel/Button", "HUD/Panel/Button": the nearest parents' names) picks out, in scene and
  // creation order; inactive ones only when asked.
  static std::vector<SceneObject*> FindAllByPath(std::string_view path, bool includeInactive = false);

 private:
  friend class Scene;
  friend class Engine;
  friend class Transform;
  friend class Component;
  SceneObject(Scene* scene, std::string name);
  void PropagateActive(bool active);
  // The first half of becoming active: this object's own components wake and are enabled.
  void ActivateOwnComponents(Engine& engine);
  template <class T>
  void AppendComponentsInSubtree(std::vector<T*>& out, bool includeInactive) const;
  void UpdateActiveFromParent();
  // Ask for this object's memory, or its components' first lines, before a walk needs them.
  void Prefetch() const;
  void PrefetchComponents() const;

  // What a teardown reads first comes first; the flags fill the room Object leaves at its end.
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroying_ = false;  // its children are being destroyed with it
  int layer_ = 0;
  Scene* scene_ = nullptr;
  ComponentList components_;
  std::string name_;
  std::string tag_ = kUntagged;
  Transform transform_;
};

template <class T>
T* SceneObject::GetComponent() const {
  if constexpr (std::is_same_v<T, Transform>) {
    return const_cast<Transform*>(&transform_);
  } else {
    for (auto& c : components_)
      if (!c->destroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->destroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.children())
    if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  AppendComponentsInSubtree(out, includeInactive);
}

template <class T>
void SceneObject::AppendComponentsInSubtree(std::vector<T*>& out, bool includeInactive) const {
  for (auto& c : components_)
    if (!c->destroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (Transform* child : transform_.children())
    if (includeInactive || child->gameObject().activeSelf_)
      child->gameObject().AppendComponentsInSubtree<T>(out, includeInactive);
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}

// Destroys an object (with its children) or a component. Hooks run at once, references
// read as empty at once, memory is released at the end of the frame.
void Destroy(Object* object);

}  // namespace hl

namespace hl {
const TypeInfo* TypeInfoFor(const std::type_info& type);

template <class T>
T* SceneObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T> && !std::is_same_v<T, Transform>);
  auto c = std::make_unique<T>();
  T* raw = c.get();
  AddComponent(std::move(c), TypeInfoFor(typeid(T)), HookMaskOf<T>());
  return raw;
}
}  // namespace hl
