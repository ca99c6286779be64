#pragma once
// The hub's callback lists: pairs (component, operation). Adding appends (twice means it
// runs twice); removing takes out the last-added equal pair; a run goes over the list as it
// stood when the run began. A failing callback throws out of the run, ending it there.
//
// A run calls through the stored thunk directly and walks up to the size the list had when it
// began. Removal is O(1): an index from each pair to its last-added slot, and a link from each
// slot to the previous slot of the same pair. Removed slots become holes (or, while a run that
// began before the removal is still going, stay callable by that run) and are compacted once
// no run is going.
#include "platform/core/component.h"
#include "platform/core/object.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace hl {

struct Callback {
  Ref<Component> target;
  void (*invoke)(Component&) = nullptr;
  bool operator==(const Callback& o) const { return target.get() == o.target.get() && invoke == o.invoke; }
};

namespace callback_detail {
template <auto V>
struct Constant {};
template <auto Fn, class T>
void Invoke(Component& c) {
  T& t = static_cast<T&>(c);
  // For a final class the hub's own operations are called directly, not through the vtable.
#define HL_DIRECT_CALL(Name)                                  \
  if constexpr (std::is_final_v<T> && requires { &T::Name; }) \
    if constexpr (std::is_same_v<Constant<Fn>, Constant<&T::Name>>) return t.T::Name();
  HL_DIRECT_CALL(TickUpdate)
  HL_DIRECT_CALL(FixedTickUpdate)
  HL_DIRECT_CALL(Init)
#undef HL_DIRECT_CALL
  (t.*Fn)();
}
}  // namespace callback_detail

// MakeCallback<&UIManager::TickUpdate>(this)
template <auto Fn, class T>
Callback MakeCallback(T* self) {
  return Callback{Ref<Component>(self), &callback_detail::Invoke<Fn, T>};
}

// The operation part of MakeCallback<Fn>(self), for removing without taking a reference.
template <auto Fn, class T>
constexpr void (*ThunkOf())(Component&) {
  return &callback_detail::Invoke<Fn, T>;
}

class CallbackList {
 public:
  CallbackList() = default;
  CallbackList(const CallbackList&) = delete;
  CallbackList& operator=(const CallbackList&) = delete;

  void Add(const Callback& c);
  void Remove(const Callback& c) { Remove(c.target.lifeToken().get(), c.invoke); }
  // The same for MakeCallback<Fn>(target), given ThunkOf<Fn, T>().
  void Remove(const Component* target, void (*invoke)(Component&)) {
    if (target) Remove(target->token().get(), invoke);
  }
  void Run();
  size_t size() const { return live_; }
  size_t Count(const Callback& c) const;
  bool empty() const { return live_ == 0; }
  // Calls f(Component&) for each live pair whose target still exists, in list order (tools).
  template <class F>
  void ForEachTarget(F&& f) const {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].invoke && cold_[i].removedAt == kLive && slots_[i].token && slots_[i].token->target)
        f(static_cast<Component&>(*slots_[i].token->target));
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr uint64_t kLive = UINT64_MAX;
  // What a run reads, kept dense; the rest of a slot lives in `cold_` at the same index.
  struct Slot {
    const LifeToken* token;
    void (*invoke)(Component&);  // null: a hole
  };
  struct Cold {
    std::shared_ptr<LifeToken> owner;  // keeps `token` readable after the target is gone
    uint64_t removedAt;                // kLive, or the clock when it was removed
    uint32_t previous;                 // the previous slot of the same pair, or kNone
  };
  // Open addressing from a pair to its last-added live slot.
  struct IndexEntry {
    const LifeToken* token;  // null: empty
    void (*invoke)(Component&);
    uint32_t slot;
    bool erased;  // a tombstone
  };

  void Remove(const LifeToken* token, void (*invoke)(Component&));
  size_t Find(const LifeToken* token, void (*invoke)(Component&)) const;  // index entry or npos
  void Index(const LifeToken* token, void (*invoke)(Component&), uint32_t slot);
  void Unindex(size_t at);
  void Grow();
  void Compact();

  std::vector<Slot> slots_;
  std::vector<Cold> cold_;
  std::vector<IndexEntry> index_;  // size is a power of two, or 0
  size_t indexUsed_ = 0;           // filled or tombstoned
  size_t live_ = 0;
  size_t holes_ = 0;
  size_t removedInRun_ = 0;  // slots removed while a run was going, not yet compacted
  uint64_t clock_ = 0;       // ticks at every run start and every removal
  int running_ = 0;          // runs in progress (a callback may run the list again)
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
