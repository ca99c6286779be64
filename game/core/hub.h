#pragma once
// How components join the hub's lists. Every helper reaches the hub through its accessor and
// does nothing when there is no hub (as at scene teardown).
#include "game/core/game_manager.h"

namespace hl {

// For managers with InitFromGameManager set: append Init to the init list (from Awake).
template <class T>
void JoinInitList(T* self) {
  if (!self->InitFromGameManager) return;
  if (GameManager* gm = GameManager::Instance()) gm->m_InitAllBehavior.Add(MakeCallback<&T::Init>(self));
}

// Tick-list participants join and leave through the membership their tick interface holds.
template <class T>
void AddToTickList(T* self) {
  if (GameManager* gm = GameManager::Instance())
    gm->m_TickUpdate.Add(self->tickListEntries, *self, ThunkOf<&T::TickUpdate, T>());
}

template <class T>
void RemoveFromTickList(T* self) {
  if (GameManager* gm = GameManager::Instance())
    gm->m_TickUpdate.Remove(self->tickListEntries, ThunkOf<&T::TickUpdate, T>());
}

// For participants that join the tick list only now and then: their place, booked from
// Awake and given back from OnDestroy. False when there is no hub: nothing to give back then.
inline bool BookTickListPlace() {
  GameManager* gm = GameManager::Instance();
  if (gm) gm->m_TickUpdate.Book();
  return gm != nullptr;
}

inline void UnbookTickListPlace() {
  if (GameManager* gm = GameManager::Instance()) gm->m_TickUpdate.Unbook();
}

template <class T>
void AddToFixedTickList(T* self) {
  if (GameManager* gm = GameManager::Instance())
    gm->m_FixedTickUpdate.Add(self->fixedTickListEntries, *self, ThunkOf<&T::FixedTickUpdate, T>());
}

template <class T>
void RemoveFromFixedTickList(T* self) {
  if (GameManager* gm = GameManager::Instance())
    gm->m_FixedTickUpdate.Remove(self->fixedTickListEntries, ThunkOf<&T::FixedTickUpdate, T>());
}

}  // namespace hl
