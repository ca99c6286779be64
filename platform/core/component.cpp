/*
 * These members need the full engine and scene object types, which the header only declares. A
 * behaviour keeps just the index of its first routine, negative when it has none, and leaves
 * running, counting and stopping to the engine. Calls that may come when no engine is left test
 * Engine::exists first.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name(); }

std::string_view Component::typeName() const {
  return type_ ? std::string_view(type_->name) : std::string_view();
}

bool Component::isActiveAndEnabled() const {
  // The destroyed test comes first, so object_ is not followed for a destroyed component.
  if (destroyed() || !object_->activeInHierarchy()) return false;
  return !isBehaviour() || static_cast<const Behaviour*>(this)->enabled();
}

Behaviour::~Behaviour() {
  // Frames still held here belong to no one else: free them.
  if (firstRoutine_ >= 0 && Engine::exists()) Engine::current().FreeRoutines(*this);
}

void Behaviour::SetEnabled(bool on) {
  if (enabled_ == on || destroyed()) return;
  enabled_ = on;
  // On an inactive object only the flag changes, and the engine is not told.
  if (!gameObject().activeInHierarchy()) return;
  Engine& e = Engine::current();
  if (on)
    e.EnableBehaviour(*this);
  else
    e.DisableBehaviour(*this);
}

// StartRoutine and StopRoutine are inline in engine.h.

size_t Behaviour::runningRoutineCount() const {
  return firstRoutine_ >= 0 && Engine::exists() ? Engine::current().RoutineCountOf(*this) : 0;
}

void Behaviour::StopAllRoutines() {
  if (firstRoutine_ >= 0) Engine::current().StopAllRoutines(*this);
}

bool RoutineHandle::running() const {
  return id_ != 0 && Engine::exists() && Engine::current().RoutineRunning(slot_, id_);
}

Behaviour* RoutineHandle::owner() const {
  if (id_ == 0 || !Engine::exists()) return nullptr;
  auto h = Engine::current().RoutineAt(slot_, id_);
  return h ? Engine::current().RoutineOwner(h.promise()) : nullptr;
}

void RoutinePromise::unhandled_exception() {
  wait = RoutineWait::None;
  Behaviour* owner = Engine::exists() ? Engine::current().RoutineOwner(*this) : nullptr;
  try {
    // Rethrowing is how the current exception is sorted by type. Both handlers swallow it, so the
    // coroutine goes on to its final suspend point instead of throwing into whoever resumed it.
    throw;
  } catch (const std::exception& e) {
    Engine::ReportException(owner, "routine", e.what());
  } catch (...) {
    Engine::ReportException(owner, "routine", "unknown exception");
  }
}

RoutinePromise::ChildAwaiter RoutinePromise::await_transform(Routine&& child) {
  Behaviour* owner = Engine::exists() ? Engine::current().RoutineOwner(*this) : nullptr;
  // The child becomes a routine of the same behaviour; without an owner it is not started and the
  // awaiter gets an empty handle.
  return ChildAwaiter{owner ? owner->StartRoutine(std::move(child)) : RoutineHandle{}};
}

}  // namespace hl
