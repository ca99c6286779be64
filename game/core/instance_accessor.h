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
    if (T* cached = _Instance.get()) return cached;
    _Instance = Engine::current().FindFirst<T>();
    return _Instance.get();
  }

 protected:
  // Called from Awake.
  void CacheInstance() {
    if (!_Instance) _Instance = static_cast<T*>(this);
  }
  static inline Ref<T> _Instance;
};

}  // namespace hl
