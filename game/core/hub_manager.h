#pragma once
// The base of the scene's managers: the instance accessor, and the InitFromGameManager
// convention. Waking caches the instance and, with the flag set, joins the hub's init list;
// with the flag clear, InitOnStart() runs when the component starts (nothing by default).
#include "game/core/hub.h"
#include "game/core/instance_accessor.h"
#include "platform/core/component.h"

namespace hl {

template <class T>
class HubManager : public Behaviour, public InstanceAccessor<T> {
 public:
  bool InitFromGameManager = true;

  void Awake() override {
    this->CacheInstance();
    JoinInitList(static_cast<T*>(this));
  }
  void Start() override {
    if (!InitFromGameManager) static_cast<T*>(this)->InitOnStart();
  }

 protected:
  void InitOnStart() {}
};

}  // namespace hl
