/*
 * Moves an ingredient to its place over several frames. SetObject::ObjSet copies its ActionWork
 * into the mover and calls moveThis, which stores the move; OnPosition::Update then advances it
 * until arrival and fires the event. A mover holds one move at a time, so ingredients that share
 * one replace each other's move.
 */
#include "game/interaction/on_position.h"

#include "game/core/missing_reference.h"
#include "game/interaction/event_sys.h"
#include "game/interaction/juicer.h"
#include "game/interaction/two_leg_move.h"
#include "platform/anim/animation_controller.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {

void OnPosition::moveThis(SceneObject* object, SceneObject* waypoint, SceneObject* target, float rate) {
  detectedObj = object;
  curverPoint = waypoint;
  hit = target;
  speed = rate;
  // Set last as the switch for Update, which does nothing until it is true.
  isLerpingAway = true;
}

void OnPosition::Update() {
  if (!isLerpingAway) return;
  SceneObject* object = detectedObj.get();
  SceneObject* waypoint = curverPoint.get();
  SceneObject* target = hit.get();
  if (!object || !waypoint || !target) {
    ReportMissing(*this, "moveThis",
                  !object     ? "the object to move"
                  : !waypoint ? "the waypoint"
                              : "the target");
    // Ends the move, so the missing reference is reported once and not on every frame.
    isLerpingAway = false;
    return;
  }
  // Both legs share the same rate and end value; curveDone, passed along below, tells which leg is
  // under way.
  const TwoLegMove move{speed, kLegEnd, speed, kLegEnd};
  if (StepTwoLegMove(object->transform(), waypoint->transform(), target->transform(), curveDone, move,
                     Time().deltaTime) != MoveStep::Arrived)
    return;
  // Both flags are reset before the event fires, so a listener may start a new move from it and
  // that move begins at the waypoint.
  curveDone = false;
  isLerpingAway = false;
  if (SceneObject* work = ActionWork.get()) EventSys::InvokeOn(&work->transform());
}

void SetObject::OnEnable() {
  if (AnimationController* a = anim.get())
    a->Play("Animate");
  else
    ReportMissing(*this, "OnEnable", "the animation controller (anim)");
}

// Without a mover the animation is still stopped, but nothing moves.
void SetObject::ObjSet() {
  if (AnimationController* a = anim.get()) a->SetEnabled(false);  // keeps its current pose
  OnPosition* mover = position.get();
  if (!mover) return ReportMissing(*this, "ObjSet", "the OnPosition mover (position)");
  // Handed over before the move starts, because the mover fires its own ActionWork on arrival and
  // may still hold the one from an earlier ingredient.
  mover->ActionWork = ActionWork;
  mover->moveThis(&gameObject(), curvepoint.get(), setPosition.get(), speed);
}

// The cap and juicer steps skip a missing prop without an error line, unlike the animation and the
// mover.
void SetObject::CapOpen() {
  if (CapHandler* cap = Cap.get()) cap->CapOpen();
}
void SetObject::CapClose() {
  if (CapHandler* cap = Cap.get()) cap->CapClose();
}
void SetObject::AddCubes() {
  if (JuicerHandler* juice = Juice.get()) juice->IceCubesAdd();
}
void SetObject::AddStrawberry() {
  if (JuicerHandler* juice = Juice.get()) juice->StrawBerryAdd();
}
void SetObject::AddMilk() {
  if (JuicerHandler* juice = Juice.get()) juice->AddMilk();
}

HL_REGISTER(OnPosition, Behaviour) {
  t.field("ActionWork", &OnPosition::ActionWork);
  t.field("curveDone", &OnPosition::curveDone);
  t.field("isLerpingAway", &OnPosition::isLerpingAway);
  t.field("detectedObj", &OnPosition::detectedObj);
  t.field("curverPoint", &OnPosition::curverPoint);
  t.field("hit", &OnPosition::hit);
  t.field("speed", &OnPosition::speed);
}

HL_REGISTER(SetObject, Behaviour) {
  t.field("ActionWork", &SetObject::ActionWork);
  t.field("anim", &SetObject::anim);
  t.field("position", &SetObject::position);
  t.field("speed", &SetObject::speed);
  t.field("curvepoint", &SetObject::curvepoint);
  t.field("setPosition", &SetObject::setPosition);
  t.field("Cap", &SetObject::Cap);
  t.field("Juice", &SetObject::Juice);
  t.op("ObjSet", &SetObject::ObjSet);
  t.op("CapOpen", &SetObject::CapOpen);
  t.op("CapClose", &SetObject::CapClose);
  t.op("AddCubes", &SetObject::AddCubes);
  t.op("AddStrawberry", &SetObject::AddStrawberry);
  t.op("AddMilk", &SetObject::AddMilk);
}

}  // namespace hl
