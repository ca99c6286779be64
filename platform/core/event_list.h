#pragma once
// An event list: calls wired in the scene (resolved to direct calls at load) followed by
// listeners added at run time. A list the scene does not give is absent; invoking an absent
// list does nothing; an empty list is present.
#include "platform/core/object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace hl {

struct OperationInfo;

// The constant argument of a scene-wired call.
using ArgValue = std::variant<std::monostate, int, float, bool, std::string, Ref<Object>>;

class EventList {
 public:
  struct Call {
    Ref<Object> target;  // the scene object or component the operation runs on
    const OperationInfo* op = nullptr;
    ArgValue arg;
  };
  using ListenerId = uint64_t;

  bool present() const { return present_; }
  void setPresent(bool p) { present_ = p; }

  // Scene-wired calls first, in order, then the run-time listeners, in order. A call whose
  // target was destroyed is skipped. A run sees the listeners as they stood when it began,
  // less those removed meanwhile; listeners added during a run wait for the next. Allocates
  // nothing. The list must not be assigned to while it runs.
  void Invoke() const;

  void AddCall(Call call);
  const std::vector<Call>& calls() const { return calls_; }

  ListenerId AddListener(std::function<void()> f);
  void RemoveListener(ListenerId id);
  // Removes only the run-time listeners; the scene's calls stay.
  void RemoveAllListeners();
  size_t listenerCount() const;
  // Room for `n` run-time listeners, taken at load by a component that adds them later.
  void reserveListeners(size_t n) { listeners_.reserve(n); }

 private:
  using Listener = std::pair<ListenerId, std::function<void()>>;  // id 0: removed during a run
  // Runs in progress; a copy of the list starts with none.
  struct RunState {
    int depth = 0;
    bool removed = false;  // some slot was cleared during the run
    RunState() = default;
    RunState(const RunState&) {}
    RunState& operator=(const RunState&) { return *this; }
  };
  void EndRun() const;

  bool present_ = false;
  std::vector<Call> calls_;
  // Mutable only so that a run can hold back changes made while it goes.
  mutable std::vector<Listener> listeners_;
  mutable std::vector<Listener> added_;  // added during a run, joined when it ends
  mutable RunState run_;
  ListenerId nextId_ = 0;
};

}  // namespace hl
