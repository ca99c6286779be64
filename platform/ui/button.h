#pragma once
// A button: a pointer that goes down and comes up on it (or on a descendant without a button
// of its own) clicks it while it is interactable, itself and by its canvas groups. A click
// fires onClick: the scene's calls first, then the listeners added at run time.
#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace hl {

template <class T>
class TypeBuilder;

class Button final : public Behaviour {
 public:
  EventList onClick;

  bool interactable() const { return interactable_; }
  void setInteractable(bool on) { interactable_ = on; }
  // Interactable itself and by its canvas groups.
  bool IsInteractable() const;
  // A pointer is down on it now.
  bool pressed() const { return pressCount_ > 0; }

  // A click from code: fires onClick when active, enabled and interactable.
  void Press();

  static void Register(TypeBuilder<Button>& t);

 private:
  friend class UISystem;
  bool interactable_ = true;
  int pressCount_ = 0;
};

}  // namespace hl
