#pragma once
// Components and behaviours: the hooks the engine calls, and the compile-time detection of
// which per-frame hooks a class overrides, so per-frame lists hold only those who asked.
#include "platform/core/object.h"

#include <coroutine>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace hl {

class SceneObject;
class Transform;
class Collider;
struct TypeInfo;
class Routine;
class RoutineHandle;
struct RoutinePromise;

// Per-frame hooks that put a component on one of the engine's per-frame lists.
enum HookBit : uint32_t {
  kHookUpdate = 1u << 0,
  kHookFixedUpdate = 1u << 1,
  kHookLateUpdate = 1u << 2,
  kHookOnGUI = 1u << 3,
};

class Component : public Object {
 public:
  ~Component() override;

  // Hooks. Public so that HookMaskOf<T> can see which ones a class declares.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnGUI() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnAnimatorMove() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  // Whether the engine should call OnAnimatorMove instead of applying root motion itself.
  virtual bool TakesRootMotion() const { return false; }

  SceneObject& gameObject() const { return *object_; }
  Transform& transform() const;
  const std::string& name() const;
  const TypeInfo* type() const { return type_; }
  // Exact registered class name, or "" for an unregistered class.
  std::string_view typeName() const;

  template <class T>
  T* GetComponent() const;

  // Behaviours have an enabled flag; plain components are always "enabled".
  virtual bool isBehaviour() const { return false; }
  // Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool awake() const { return awake_; }

  uint32_t hookMask() const { return hookMask_; }

 protected:
  Component() = default;

 private:
  friend class SceneObject;
  friend class Engine;
  friend class ComponentFactory;
  SceneObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  uint32_t hookMask_ = 0;
  bool awake_ = false;
  bool destroyedHookRun_ = false;
};

class Behaviour : public Component {
 public:
  ~Behaviour() override;
  bool isBehaviour() const override { return true; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);

  // Timed routines owned by this behaviour. Starting runs the body at once up to its first
  // wait. They end when the object is deactivated or the behaviour destroyed.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();
  size_t runningRoutineCount() const { return routines_.size(); }

 private:
  friend class SceneObject;
  friend class Engine;
  friend struct RoutinePromise;
  bool enabled_ = true;
  bool started_ = false;
  bool startQueued_ = false;
  bool liveEnabled_ = false;                 // OnEnable ran and OnDisable has not yet
  int32_t listIndex_[4] = {-1, -1, -1, -1};  // slot in each engine per-frame list
  std::vector<std::coroutine_handle<RoutinePromise>> routines_;

 protected:
  Behaviour() = default;
  friend class RoutineHandle;
};

// A class "asks for" a hook when it (or a class between it and Component) declares it:
// &T::Update then has a member-pointer type of that class rather than of Component.
template <class T>
constexpr uint32_t HookMaskOf() {
  uint32_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kHookLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Component::*)()>) m |= kHookOnGUI;
  return m;
}

}  // namespace hl
