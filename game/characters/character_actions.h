#pragma once
// What both character families share: a character remembers its default action and the
// trigger it performs now; a trigger starts and ends its action (hand pose, events) and, with
// an action point, pins the character onto it for positionSetTimer seconds from the hub's
// tick list. Starting a trigger gives the one it replaces an events-only stop.
#include "game/core/callback_list.h"
#include "game/core/hub.h"
#include "game/player/state_ik.h"
#include "platform/anim/animation_controller.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/event_list.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/math/math.h"

#include <string>

namespace hl {

// The controller's bool that both humanoids hold true while an action plays.
inline const int kActionParameter = AnimationController::StringToHash("Action");

template <class Trigger, class ActionT>
class Humanoid : public Behaviour {
 public:
  std::string CharacterName;
  Ref<Trigger> DefaultAction;
  ActionT ActionPerforming{};
  Ref<Trigger> CurrentTrigger;  // not cleared by StopAction
  Ref<AnimationController> m_Animator;

  void SetDefaultState() {
    if (Trigger* d = DefaultAction.get()) d->SetAction();
  }

  // Turns about the vertical axis towards `t`; call once per frame.
  void LookAt(Transform* t, float timer) {
    if (!t) return;
    Quat target = LookRotation(t->position() - this->transform().position());
    target.x = 0.0f;
    target.z = 0.0f;
    target = glm::normalize(target);
    this->transform().setRotation(Slerp(this->transform().rotation(), target, Time().deltaTime * timer));
  }

 protected:
  // The previous action (even the same trigger's) loses its hand pose and fires its end
  // events; its animation is left to the cross-fade that follows.
  void TakeOver(const ActionT& action, Trigger* trigger) {
    if (Trigger* current = CurrentTrigger.get()) current->StopAction(true);
    ActionPerforming = action;
    CurrentTrigger = trigger;
  }
  // Written once per missing animator, not per call.
  AnimationController* Animator() {
    AnimationController* a = m_Animator.get();
    if (!a && !reportedNoAnimator_) {
      reportedNoAnimator_ = true;
      LogErrorf("{} on '{}' has no AnimationController", this->typeName(), this->gameObject().path());
    }
    return a;
  }

 private:
  bool reportedNoAnimator_ = false;
};

template <class Self, class Character, class ActionT>
class ActionTriggerOf : public Behaviour, public IUpdateOptimizer {
 public:
  ActionT ActionToPerform{};
  Ref<Character> Behavior;
  Ref<Transform> TeleportPosition;
  bool PositionSet = false;
  Ref<StateIK> Ik;
  EventList OnActionStart;
  EventList OnActionEnd;
  float positionSetTimer = 0.5f;
  float timer = 0.0f;

  // One that pins joins the tick list while it does: its place there is kept from the start.
  void Awake() override { bookedTickPlace_ = TeleportPosition && BookTickListPlace(); }
  void OnDestroy() override {
    if (bookedTickPlace_) UnbookTickListPlace();
  }

  void SetAction() {
    PositionSet = false;
    timer = 0.0f;
    Character* c = Behavior.get();
    if (!c) {
      LogErrorf("{} on '{}' has no Behavior to perform its action", this->typeName(),
                this->gameObject().path());
      return;
    }
    c->SetAction(ActionToPerform, static_cast<Self*>(this));
    if (StateIK* ik = Ik.get()) ik->SetIk(true);
    if (TeleportPosition) AddUpdate();
    OnActionStart.Invoke();
  }

  // OnlyEvents: undo only this trigger's side (hand pose, end events); the character plays on.
  // A pin still running goes on.
  void StopAction(bool OnlyEvents) {
    if (!OnlyEvents) {
      if (Character* c = Behavior.get())
        c->StopAction();
      else
        LogErrorf("{} on '{}' has no Behavior to stop", this->typeName(), this->gameObject().path());
    }
    if (StateIK* ik = Ik.get()) ik->SetIk(false);
    OnActionEnd.Invoke();
  }

  void SetDefaultState() {}

  // Registered only while pinning, not while merely enabled.
  void AddUpdate() override { AddToTickList(static_cast<Self*>(this)); }
  void RemoveUpdate() override { RemoveFromTickList(static_cast<Self*>(this)); }

  void TickUpdate() override {
    if (PositionSet) return;
    Transform* point = TeleportPosition.get();
    Character* c = Behavior.get();
    if (point && c) c->transform().SetPositionAndRotation(point->position(), point->rotation());
    timer += Time().deltaTime;
    if (timer >= positionSetTimer) {
      PositionSet = true;
      RemoveUpdate();
    }
  }

 private:
  bool bookedTickPlace_ = false;
};

// The fields and operations both trigger families register.
template <class T>
void RegisterActionTriggerFields(TypeBuilder<T>& t) {
  t.field("ActionToPerform", &T::ActionToPerform);
  t.field("Behavior", &T::Behavior);
  t.field("TeleportPosition", &T::TeleportPosition);
  t.field("PositionSet", &T::PositionSet);
  t.field("Ik", &T::Ik);
  t.field("OnActionStart", &T::OnActionStart);
  t.field("OnActionEnd", &T::OnActionEnd);
  t.field("positionSetTimer", &T::positionSetTimer).range(0, 1e6);
  t.field("timer", &T::timer);
  t.template op<void()>("SetAction", &T::SetAction);
  t.template op<void(bool)>("StopAction", &T::StopAction);
  t.template op<void()>("SetDefaultState", &T::SetDefaultState);
}

template <class T>
void RegisterHumanoidFields(TypeBuilder<T>& t) {
  t.field("CharacterName", &T::CharacterName);
  t.field("DefaultAction", &T::DefaultAction);
  t.field("ActionPerforming", &T::ActionPerforming);
  t.field("CurrentTrigger", &T::CurrentTrigger);
  t.template op<void()>("SetDefaultState", &T::SetDefaultState);
  t.template op<void()>("StopAction", &T::StopAction);
}

}  // namespace hl
