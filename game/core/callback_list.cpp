#include "game/core/callback_list.h"

#include <algorithm>
#include <utility>

namespace hl {

CallbackList::~CallbackList() {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].invoke || cold_[i].removedAt != kLive) continue;
    if (Membership* m = cold_[i].home) {
      m->list_ = nullptr;
      m->newest_ = kNone;
      m->entries_ = 0;
    }
  }
}

void CallbackList::MakeRoom() {
  // Removal never compacts (a run does); many removals between runs are bounded here.
  if (running_ == 0 && holes_ > live_ + 64) Compact();
}

// Room for `slots` slots and the booked participants beyond them. The three lists grow
// together, doubling, so a compaction never allocates.
void CallbackList::Grow(size_t slots) {
  const size_t needed = slots + booked_;
  if (needed <= slots_.capacity()) return;
  const size_t capacity = std::max(needed, 2 * slots_.capacity());
  slots_.reserve(capacity);
  cold_.reserve(capacity);
  moved_.reserve(capacity);
}

void CallbackList::Add(const Callback& c) {
  MakeRoom();
  Grow(slots_.size() + 1);
  const std::shared_ptr<LifeToken>& token = c.target.lifeToken();
  slots_.push_back(Slot{token.get(), c.invoke});
  cold_.push_back(Cold{token, nullptr, kLive, kNone});
  ++live_;
}

void CallbackList::Add(Membership& m, Component& target, void (*invoke)(Component&)) {
  if (m.list_ != this) {
    if (m.list_) m.list_->Detach(m);
    m.list_ = this;
  }
  MakeRoom();
  Grow(slots_.size() + 1);
  const uint32_t previous = m.newest_;
  slots_.push_back(Slot{target.token().get(), invoke});
  cold_.push_back(Cold{nullptr, &m, kLive, previous});
  if (previous != kNone) cold_[previous].home = nullptr;
  m.newest_ = static_cast<uint32_t>(slots_.size() - 1);
  ++m.entries_;
  ++live_;
}

void CallbackList::RemoveSlow(Membership& m, void (*invoke)(Component&)) {
  uint32_t* link = &m.newest_;
  uint32_t k = *link;
  while (slots_[k].invoke != invoke) {  // one step unless it joined with other operations too
    link = &cold_[k].previous;
    k = *link;
    if (k == kNone) return;
  }
  Cold& cold = cold_[k];
  *link = cold.previous;
  if (--m.entries_ == 0)
    m.list_ = nullptr;
  else if (link == &m.newest_)
    cold_[cold.previous].home = &m;
  --live_;
  ++holes_;
  if (running_ > 0) {
    cold.removedAt = ++clock_;  // runs that began before now still call it
    ++removedInRun_;
  } else {
    slots_[k].invoke = nullptr;
  }
}

void CallbackList::Detach(Membership& m) {
  for (uint32_t k = m.newest_; k != kNone; k = cold_[k].previous) {
    slots_[k].invoke = nullptr;  // even inside a run: the participant's memory is going
    --live_;
    ++holes_;
  }
  m.list_ = nullptr;
  m.newest_ = kNone;
  m.entries_ = 0;
}

size_t CallbackList::Count(const Callback& c) const {
  const LifeToken* token = c.target.lifeToken().get();
  if (!token) return 0;
  size_t n = 0;
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].token == token && slots_[i].invoke == c.invoke && cold_[i].removedAt == kLive) ++n;
  return n;
}

void CallbackList::Compact() {
  moved_.resize(slots_.size());
  uint32_t w = 0;
  for (size_t r = 0; r < slots_.size(); ++r) {
    if (!slots_[r].invoke || cold_[r].removedAt != kLive) continue;
    moved_[r] = w;
    Cold& c = cold_[r];
    if (c.previous != kNone) c.previous = moved_[c.previous];  // earlier, so already moved
    if (c.home) c.home->newest_ = w;
    if (w != r) {
      slots_[w] = slots_[r];
      cold_[w] = std::move(c);
    }
    ++w;
  }
  slots_.resize(w);
  cold_.resize(w);
  holes_ = 0;
  removedInRun_ = 0;
}

void CallbackList::Run() {
  if (live_ == 0) return;
  const uint64_t began = ++clock_;
  const size_t n = slots_.size();  // entries added during the run wait for the next one
  // Only a run inside another can meet slots removed before it began and not yet compacted.
  const bool skipRemoved = removedInRun_ > 0;
  ++running_;
  struct End {
    CallbackList& list;
    ~End() {
      if (--list.running_ == 0 && list.holes_ > 0) list.Compact();
    }
  } end{*this};
  for (size_t i = 0; i < n; ++i) {
    const Slot s = slots_[i];  // a copy: a callback may add and so move the slots
    if (!s.invoke || !s.token) continue;
    if (skipRemoved && cold_[i].removedAt < began) continue;
    if (Object* target = s.token->target) s.invoke(*static_cast<Component*>(target));
  }
}

}  // namespace hl
