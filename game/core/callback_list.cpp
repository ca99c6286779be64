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
  // A run may re-enter (a callback that runs the list again): that one uses a local copy.
  std::vector<Step> local;
  std::vector<Step>& snapshot = running_.empty() ? running_ : local;
  for (const Callback& c : entries_) snapshot.push_back({c.target.lifeToken().get(), c.invoke});
  struct Clear {
    std::vector<Step>& v;
    ~Clear() { v.clear(); }
  } clear{snapshot};
  for (const Step& step : snapshot)
    if (Object* target = step.token ? step.token->target : nullptr)
      step.invoke(*static_cast<Component*>(target));
}

}  // namespace hl
