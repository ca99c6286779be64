#pragma once
// The hub's callback lists: pairs (component, operation). Adding appends (twice means it
// runs twice); removing takes out the last-added equal pair; a run goes over the list as it
// stood when the run began. A failing callback throws out of the run, ending it there.
//
// A run calls through the stored thunk directly and walks up to the size the list had when it
// began. A participant joins through a Membership it owns, which keeps the slot of its newest
// entry (each slot links to the previous one of the same participant), so removal is O(1) with
// no lookup. Removed slots become holes (or, while a run that began before the removal is
// still going, stay callable by that run) and are compacted after the run, as the engine's own
// hook lists are; compaction updates each membership's slot.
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

// The operation part of MakeCallback<Fn>(self).
template <auto Fn, class T>
constexpr void (*ThunkOf())(Component&) {
  return &callback_detail::Invoke<Fn, T>;
}

class CallbackList {
 public:
  // A participant's entries in one list, owned by the participant. Either side going away
  // first unlinks the other, so the list keeps no reference to the participant's token.
  class Membership {
   public:
    Membership() = default;
    Membership(const Membership&) = delete;
    Membership& operator=(const Membership&) = delete;
    ~Membership() {
      if (list_) list_->Detach(*this);
    }

   private:
    friend class CallbackList;
    CallbackList* list_ = nullptr;  // null while it has no entries
    uint32_t newest_ = UINT32_MAX;  // slot of the last-added entry
    uint32_t entries_ = 0;
  };

  CallbackList() = default;
  CallbackList(const CallbackList&) = delete;
  CallbackList& operator=(const CallbackList&) = delete;
  ~CallbackList();

  // An entry nobody removes one by one (the init list); it holds the target's token.
  void Add(const Callback& c);
  // An entry of `target`, removable through `m`. A membership belongs to one list at a time:
  // joining another leaves the first.
  void Add(Membership& m, Component& target, void (*invoke)(Component&));
  // Takes out m's last-added entry calling `invoke`; nothing when there is none here.
  void Remove(Membership& m, void (*invoke)(Component&)) {
    if (m.list_ != this) return;
    const uint32_t k = m.newest_;
    // The usual case inline: m's only entry, no run going.
    if (m.entries_ == 1 && slots_[k].invoke == invoke && running_ == 0) {
      slots_[k].invoke = nullptr;
      m.list_ = nullptr;
      m.newest_ = kNone;
      m.entries_ = 0;
      --live_;
      ++holes_;
      return;
    }
    RemoveSlow(m, invoke);
  }
  // Room for a participant that joins only now and then (an action trigger while it pins),
  // booked when it binds so that its joining inside a frame never grows the list; the place
  // is given back when the participant goes.
  void Book() {
    ++booked_;
    Grow(slots_.size());
  }
  void Unbook() {
    if (booked_ > 0) --booked_;
  }
  void Run();
  size_t size() const { return live_; }
  size_t Count(const Callback& c) const;  // a scan, for tests and tools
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
    std::shared_ptr<LifeToken> owner;  // entries without a membership keep their token readable
    Membership* home;                  // the membership whose newest entry this is, or null
    uint64_t removedAt;                // kLive, or the clock when it was removed
    uint32_t previous;                 // the membership's entry before this one, or kNone
  };

  void MakeRoom();
  void Grow(size_t slots);
  void RemoveSlow(Membership& m, void (*invoke)(Component&));
  void Detach(Membership& m);  // the participant is going: its entries become holes
  void Compact();

  std::vector<Slot> slots_;
  std::vector<Cold> cold_;
  std::vector<uint32_t> moved_;  // compaction scratch: old slot -> new slot, as large as slots_
  size_t live_ = 0;
  size_t holes_ = 0;
  size_t booked_ = 0;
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
  // This participant's place in the hub's tick list.
  CallbackList::Membership tickListEntries;
};

class IFixedUpdateOptimizer {
 public:
  virtual ~IFixedUpdateOptimizer() = default;
  virtual void AddFixedUpdate() = 0;
  virtual void RemoveFixedUpdate() = 0;
  virtual void FixedTickUpdate() = 0;
  // This participant's place in the hub's fixed tick list.
  CallbackList::Membership fixedTickListEntries;
};

}  // namespace hl
