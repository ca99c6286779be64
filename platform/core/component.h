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

// The hooks a class declares. The first four put a component on one of the engine's per-frame
// lists; the others only describe the type (the component reference lists them).
enum HookBit : uint32_t {
  kHookUpdate = 1u << 0,
  kHookFixedUpdate = 1u << 1,
  kHookLateUpdate = 1u << 2,
  kHookOnGUI = 1u << 3,
  kHookAwake = 1u << 4,
  kHookOnEnable = 1u << 5,
  kHookStart = 1u << 6,
  kHookOnDisable = 1u << 7,
  kHookOnDestroy = 1u << 8,
  kHookOnTriggerEnter = 1u << 9,
  kHookOnTriggerStay = 1u << 10,
  kHookOnTriggerExit = 1u << 11,
  kHookOnAnimatorMove = 1u << 12,
  kHookOnApplicationPause = 1u << 13,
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
  // The engine's per-frame lists hold references to components: their token is made now, at
  // load, and never in a frame that enables one.
  Component() { (void)token(); }

 private:
  friend class SceneObject;
  friend class Engine;
  friend class ComponentFactory;
  // The small fields first: they fill the room Object leaves at its end.
  bool awake_ = false;
  bool destroyedHookRun_ = false;
  uint32_t hookMask_ = 0;
  SceneObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
};

class Behaviour : public Component {
 public:
  ~Behaviour() override;
  bool isBehaviour() const override { return true; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);

  // Timed routines owned by this behaviour. Starting runs the body at once up to its first
  // wait. They end when the object is deactivated or the behaviour destroyed.
  // Start and stop are inline, in engine.h (routine.h brings it in).
  inline RoutineHandle StartRoutine(Routine routine);
  inline void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();
  size_t runningRoutineCount() const;

 private:
  friend class SceneObject;
  friend class Engine;
  friend struct RoutinePromise;
  void RefuseRoutine() const;  // logs why a routine could not start
  bool enabled_ = true;
  bool started_ = false;
  bool startQueued_ = false;
  bool liveEnabled_ = false;                 // OnEnable ran and OnDisable has not yet
  int32_t listIndex_[4] = {-1, -1, -1, -1};  // slot in each engine per-frame list
  int32_t firstRoutine_ = -1;  // its routines are linked through the engine's table, newest first

 protected:
  Behaviour() = default;
  friend class RoutineHandle;
};

// A class "asks for" a hook when it (or a class between it and Component) declares it:
// &T::Update then has a member-pointer type of that class rather than of Component.
template <class T>
constexpr uint32_t HookMaskOf() {
  uint32_t m = 0;
#define HL_HOOK_BIT(Hook) \
  if constexpr (!std::is_same_v<decltype(&T::Hook), decltype(&Component::Hook)>) m |= kHook##Hook
  HL_HOOK_BIT(Update);
  HL_HOOK_BIT(FixedUpdate);
  HL_HOOK_BIT(LateUpdate);
  HL_HOOK_BIT(OnGUI);
  HL_HOOK_BIT(Awake);
  HL_HOOK_BIT(OnEnable);
  HL_HOOK_BIT(Start);
  HL_HOOK_BIT(OnDisable);
  HL_HOOK_BIT(OnDestroy);
  HL_HOOK_BIT(OnTriggerEnter);
  HL_HOOK_BIT(OnTriggerStay);
  HL_HOOK_BIT(OnTriggerExit);
  HL_HOOK_BIT(OnAnimatorMove);
  HL_HOOK_BIT(OnApplicationPause);
#undef HL_HOOK_BIT
  return m;
}

}  // namespace hl
