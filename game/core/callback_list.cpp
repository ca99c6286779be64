#include "game/core/callback_list.h"

#include <algorithm>

namespace hl {

void CallbackList::Remove(const Callback& c) {
  auto it = std::find(entries_.rbegin(), entries_.rend(), c);
  if (it != entries_.rend()) entries_.erase(std::next(it).base());
}

size_t CallbackList::Count(const Callback& c) const {
  return static_cast<size_t>(std::count(entries_.begin(), entries_.end(), c));
}

void CallbackList::Run() {
  if (entries_.empty()) return;
  // A run may re-enter (a callback that runs the list again): fall back to a local copy.
  std::vector<Callback> local;
  std::vector<Callback>& snapshot = running_.empty() ? running_ : local;
  snapshot.assign(entries_.begin(), entries_.end());
  struct Clear {
    std::vector<Callback>& v;
    ~Clear() { v.clear(); }
  } clear{snapshot};
  for (const Callback& c : snapshot)
    if (Component* target = c.target.get()) c.invoke(*target);
}

}  // namespace hl
