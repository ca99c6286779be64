#pragma once
// The hub's callback lists: pairs (component, operation). Adding appends (twice means it
// runs twice); removing takes out the last-added equal pair; a run goes over the list as it
// stood when the run began. A failing callback throws out of the run, ending it there.
#include "platform/core/component.h"
#include "platform/core/object.h"

#include <vector>

namespace hl {

struct Callback {
  Ref<Component> target;
  void (*invoke)(Component&) = nullptr;
  bool operator==(const Callback& o) const { return target.get() == o.target.get() && invoke == o.invoke; }
};

// MakeCallback<&UIManager::TickUpdate>(this)
template <auto Fn, class T>
Callback MakeCallback(T* self) {
  return Callback{Ref<Component>(self), [](Component& c) { (static_cast<T&>(c).*Fn)(); }};
}

class CallbackList {
 public:
  void Add(const Callback& c) { entries_.push_back(c); }
  void Remove(const Callback& c);
  void Run();
  size_t size() const { return entries_.size(); }
  size_t Count(const Callback& c) const;
  bool empty() const { return entries_.empty(); }

 private:
  // What a run walks over: raw life tokens are enough, since a destroyed component's memory
  // (and its token) lasts until the end of the frame.
  struct Step {
    const LifeToken* token;
    void (*invoke)(Component&);
  };
  std::vector<Callback> entries_;
  std::vector<Step> running_;  // reused between runs: no allocation per frame
};

// The participants' tick interfaces.
class IUpdateOptimizer {
 public:
  virtual ~IUpdateOptimizer() = default;
  virtual void AddUpdate() = 0;
  virtual void RemoveUpdate() = 0;
  virtual void TickUpdate() = 0;
};

class IFixedUpdateOptimizer {
 public:
  virtual ~IFixedUpdateOptimizer() = default;
  virtual void AddFixedUpdate() = 0;
  virtual void RemoveFixedUpdate() = 0;
  virtual void FixedTickUpdate() = 0;
};

}  // namespace hl
