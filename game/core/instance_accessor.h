#pragma once
// The managers' instance accessor: the cached component while it still exists, otherwise
// the first component of the class in the loaded scene (cached, possibly nothing). It never
// creates one. A waking manager caches itself unless a living one is cached already.
#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace hl {

template <class T>
class InstanceAccessor {
 public:
  static T* Instance() {
    if (T* cached = instance_.get()) return cached;
    return Find();
  }

 private:
  // Out of line, so that callers of the cached case stay small.
  [[gnu::noinline]] static T* Find() {
    // Nothing was found and nothing has been added since: no need to scan again (at scene
    // teardown every participant asks once the hub is gone).
    if (absentAt_ == Engine::findEpoch() && absentAt_ != 0) return nullptr;
    instance_ = Engine::current().FindFirst<T>();
    absentAt_ = instance_ ? 0 : Engine::findEpoch();
    return instance_.get();
  }

 protected:
  // Called from Awake.
  void CacheInstance() {
    if (!instance_) instance_ = static_cast<T*>(this);
  }
  static inline Ref<T> instance_;
  static inline uint64_t absentAt_ = 0;
};

}  // namespace hl
