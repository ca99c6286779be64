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
    instance_ = Engine::current().FindFirst<T>();
    return instance_.get();
  }

 protected:
  // Called from Awake.
  void CacheInstance() {
    if (!instance_) instance_ = static_cast<T*>(this);
  }
  static inline Ref<T> instance_;
};

}  // namespace hl
