#include "game/core/callback_list.h"

#include <algorithm>
#include <utility>

namespace hl {

namespace {
// Tokens of objects made one after another lie close together: the token's address is kept in
// order (only the operation is mixed in) so that joining or leaving in that order walks the
// table instead of jumping about it.
size_t Hash(const LifeToken* token, void (*invoke)(Component&)) {
  auto a = reinterpret_cast<uintptr_t>(token) >> 5;
  auto b = reinterpret_cast<uintptr_t>(invoke) >> 2;
  uint64_t m = b * 0xC2B2AE3D27D4EB4Full;
  return static_cast<size_t>(a + (m ^ (m >> 29)));
}
}  // namespace

size_t CallbackList::Find(const LifeToken* token, void (*invoke)(Component&)) const {
  if (index_.empty() || !token) return SIZE_MAX;
  const size_t mask = index_.size() - 1;
  for (size_t i = Hash(token, invoke) & mask;; i = (i + 1) & mask) {
    const IndexEntry& e = index_[i];
    if (!e.token && !e.erased) return SIZE_MAX;
    if (!e.erased && e.token == token && e.invoke == invoke) return i;
  }
}

void CallbackList::Index(const LifeToken* token, void (*invoke)(Component&), uint32_t slot) {
  if ((indexUsed_ + 1) * 2 > index_.size()) Grow();
  const size_t mask = index_.size() - 1;
  size_t i = Hash(token, invoke) & mask;
  while (index_[i].token) i = (i + 1) & mask;  // the caller made sure the pair is not there
  if (!index_[i].erased) ++indexUsed_;
  index_[i] = {token, invoke, slot, false};
}

void CallbackList::Unindex(size_t at) {
  index_[at].token = nullptr;
  index_[at].erased = true;  // indexUsed_ keeps counting it until the next rehash
}

// Rehash into a table with room for the live pairs; tombstones go.
void CallbackList::Grow() {
  size_t filled = 0;
  for (const IndexEntry& e : index_)
    if (e.token) ++filled;
  size_t cap = index_.empty() ? 16 : index_.size();
  while ((filled + 1) * 4 > cap) cap *= 2;
  std::vector<IndexEntry> old = std::move(index_);
  index_.assign(cap, IndexEntry{nullptr, nullptr, 0, false});
  indexUsed_ = 0;
  const size_t mask = cap - 1;
  for (const IndexEntry& e : old) {
    if (!e.token) continue;
    size_t i = Hash(e.token, e.invoke) & mask;
    while (index_[i].token) i = (i + 1) & mask;
    index_[i] = e;
    ++indexUsed_;
  }
}

void CallbackList::Add(const Callback& c) {
  const std::shared_ptr<LifeToken>& token = c.target.lifeToken();
  const auto slot = static_cast<uint32_t>(slots_.size());
  uint32_t previous = kNone;
  if (size_t at = Find(token.get(), c.invoke); at != SIZE_MAX) {
    previous = index_[at].slot;
    index_[at].slot = slot;
  } else if (token) {
    Index(token.get(), c.invoke, slot);
  }
  slots_.push_back(Slot{token.get(), c.invoke});
  cold_.push_back(Cold{token, kLive, previous});
  ++live_;
}

void CallbackList::Remove(const LifeToken* token, void (*invoke)(Component&)) {
  const size_t at = Find(token, invoke);
  if (at == SIZE_MAX) return;
  const uint32_t k = index_[at].slot;
  Cold& cold = cold_[k];
  if (cold.previous == kNone)
    Unindex(at);
  else
    index_[at].slot = cold.previous;
  --live_;
  ++holes_;
  if (running_ > 0) {
    cold.removedAt = ++clock_;  // runs that began before now still call it
    ++removedInRun_;
  } else {
    slots_[k] = Slot{nullptr, nullptr};
    cold.owner.reset();
    if (holes_ > 3 * live_ + 64) Compact();  // the next run compacts anyway
  }
}

size_t CallbackList::Count(const Callback& c) const {
  const size_t at = Find(c.target.lifeToken().get(), c.invoke);
  if (at == SIZE_MAX) return 0;
  size_t n = 0;
  for (uint32_t s = index_[at].slot; s != kNone; s = cold_[s].previous) ++n;
  return n;
}

void CallbackList::Compact() {
  size_t w = 0;
  for (size_t r = 0; r < slots_.size(); ++r) {
    if (!slots_[r].invoke || cold_[r].removedAt != kLive) continue;
    if (w != r) {
      slots_[w] = slots_[r];
      cold_[w] = std::move(cold_[r]);
    }
    ++w;
  }
  slots_.resize(w);
  cold_.resize(w);
  holes_ = 0;
  removedInRun_ = 0;
  // Slots moved: rebuild the index, sized for what is left, and the links in slot order.
  size_t cap = 16;
  while ((w + 1) * 4 > cap) cap *= 2;
  index_.assign(std::min(cap, index_.size()), IndexEntry{nullptr, nullptr, 0, false});
  indexUsed_ = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    cold_[i].previous = kNone;
    if (!s.token) continue;
    if (size_t at = Find(s.token, s.invoke); at != SIZE_MAX) {
      cold_[i].previous = index_[at].slot;
      index_[at].slot = static_cast<uint32_t>(i);
    } else {
      Index(s.token, s.invoke, static_cast<uint32_t>(i));
    }
  }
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
