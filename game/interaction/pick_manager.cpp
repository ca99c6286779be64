/*
 * Runs a small state machine over three flags: Update picks the detection or movement step for the
 * current state, and the button operations switch states. Two ray results carry data between them:
 * iHaveObject fills ray, which Pick and the lift use, and iDoneHaveObject fills hit, which Leave
 * and the placing use. The object to be put down is held separately in detectedObj.
 * tempDetectTimer holds detection back after each movement, and curveDone, shared by both
 * movements, must be false when one begins.
 */
#include "game/interaction/pick_manager.h"

#include "game/core/missing_reference.h"
#include "game/interaction/event_sys.h"
#include "game/interaction/two_leg_move.h"
#include "platform/audio/audio_source.h"
#include "platform/camera/camera.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {

namespace {
// Skips a missing object silently, because this runs every frame and Start has already reported
// unset references.
void Show(const Ref<SceneObject>& o, bool on) {
  if (SceneObject* obj = o.get()) obj->SetActive(on);
}
}  // namespace

void pickManager::Start() {
  tempDetectTimer = detectTimer;  // detection is live at once
  if (!cam) ReportMissing(*this, "Start", "the camera (cam)");
  if (!curverPoint) ReportMissing(*this, "Start", "the waypoint (curverPoint)");
  if (!handPos) ReportMissing(*this, "Start", "the hand (handPos)");
  if (!audioSource) ReportMissing(*this, "Start", "the audio source");
  // Holds pointers to the fields, so the loop tests the references themselves under their field
  // names.
  const std::pair<const char*, const Ref<SceneObject>*> shown[] = {{"crosshairgreen", &crosshairgreen},
                                                                   {"getButton", &getButton},
                                                                   {"leaveButton", &leaveButton},
                                                                   {"selectButton", &selectButton},
                                                                   {"fridgetopOpen", &fridgetopOpen},
                                                                   {"fridgebottomopen", &fridgebottomopen},
                                                                   {"Monitor", &Monitor}};
  for (auto& [name, ref] : shown)
    if (!*ref) ReportMissing(*this, "Start", std::string("the ") + name + " object");
}

void pickManager::Update() {
  const float dt = Time().deltaTime;
  // While lifting, neither branch runs, so no ray is cast and the timer stands still.
  if (!isPicked) {
    tempDetectTimer += dt;
    iHaveObject();
  } else if (!isLerping) {
    tempDetectTimer += dt;
    iDoneHaveObject();
  }
  if (isLerping) moveThisSmooth();
  // Comes after iHaveObject and zeroes the timer, so on the next placing frame that check sees one
  // frame's time, say 0.02 s against the default 1 s, and returns.
  if (isLerpingAway) moveThisBack();
}

void pickManager::iHaveObject() {
  // A hold, not an interval: the timer is not reset here, so once it reaches detectTimer the ray
  // is cast every frame.
  if (tempDetectTimer < detectTimer) return;
  Camera* camera = cam.get();
  if (!camera) return;
  const Transform& eye = camera->transform();
  if (!Physics::Raycast(eye.position(), eye.forward(), ray, range, selectLayer)) {
    Show(crosshairgreen, false);
    Show(fridgebottomopen, false);
    Show(fridgetopOpen, false);
    Show(Monitor, false);
    Show(getButton, false);
    Show(selectButton, false);
    return;
  }
  // A hit matching none of the tags leaves the indicators as they were.
  SceneObject& aimed = ray.transform->gameObject();
  if (aimed.CompareTag("fridgetop")) {
    Show(crosshairgreen, true);
    Show(fridgetopOpen, true);
    Show(fridgebottomopen, false);
  } else if (aimed.CompareTag(tagname)) {
    Show(crosshairgreen, true);
    Show(fridgebottomopen, false);
    Show(fridgetopOpen, false);
    Show(getButton, true);
    // Remembered for Leave and moveThisBack, which work on detectedObj; Pick takes its object from
    // ray, filled by this same cast.
    detectedObj = &aimed;
  }
  if (aimed.CompareTag("fridgebottom")) {
    Show(crosshairgreen, true);
    Show(fridgebottomopen, true);
  }
  if (aimed.CompareTag("Action")) {
    Show(crosshairgreen, true);
    Show(selectButton, true);
  }
  if (aimed.CompareTag(tagmonitor)) {
    Show(crosshairgreen, true);
    Show(Monitor, true);
  }
}

void pickManager::iDoneHaveObject() {
  if (tempDetectTimer < detectTimer) return;
  Camera* camera = cam.get();
  if (!camera) return;
  const Transform& eye = camera->transform();
  // Writes to hit and not to ray, because ray must keep the lifted object while the player looks
  // for a spot.
  if (!Physics::Raycast(eye.position(), eye.forward(), hit, range, dropLayer)) {
    Show(crosshairgreen, false);
    Show(leaveButton, false);
    Show(selectButton, false);
    return;
  }
  SceneObject& aimed = hit.transform->gameObject();
  if (aimed.CompareTag(setPositiontag)) {
    Show(crosshairgreen, true);
    Show(leaveButton, true);
  }
  if (aimed.CompareTag("Action")) {
    Show(crosshairgreen, true);
    Show(selectButton, true);
    // Tells select to fire the object in hit instead of the one in ray; it stays set until select
    // uses it.
    hitobject = true;
  }
}

void pickManager::PlaySound() {
  if (AudioSource* source = audioSource.get()) source->PlayOneShot(sound);
}

void pickManager::Pick() {
  Transform* object = ray.transform.get();
  if (!object) return ReportMissing(*this, "Pick", "the aimed object");
  PlaySound();
  Transform* parent = object->parent();
  // The parent's first child is hidden as the object leaves. If there is none, that is reported
  // and the lift goes on.
  if (Transform* marker = parent ? parent->GetChild(0) : nullptr)
    marker->gameObject().SetActive(false);
  else
    ReportMissing(*this, "Pick", "the parent (with a first child) of '" + object->gameObject().path() + "'");
  // Enters Lifting and drops any placing under way. curveDone must be false, or the lift would
  // skip the waypoint.
  isPicked = true;
  isLerping = true;
  isLerpingAway = false;
  curveDone = false;
  Show(getButton, false);
}

void pickManager::moveThisSmooth() {
  Transform* object = ray.transform.get();
  // Only a lost object gets a message below; an unset waypoint or hand was reported by Start.
  if (!object || !curverPoint || !handPos) {
    // Nothing to lift or nowhere to lift it: back to aiming.
    if (!object) ReportMissing(*this, "moveThisSmooth", "the object being lifted");
    isPicked = isLerping = curveDone = false;
    return;
  }
  // The waypoint leg uses rate 3.5 and end 0.55, the hand leg rate 5 and the accuracy field, 1 by
  // default.
  const TwoLegMove lift{kLiftWaypointRate, kLiftWaypointEnd, kLiftHandRate, accuracy};
  if (StepTwoLegMove(*object, *curverPoint, *handPos, curveDone, lift, Time().deltaTime) != MoveStep::Arrived)
    return;
  // Fires before the flags change and the object is reparented, so listeners still find it under
  // its old parent.
  EventSys::InvokeOn(object);
  // Restarts the hold, so the drop ray waits detectTimer seconds after the object reaches the
  // hand.
  tempDetectTimer = 0.0f;
  curveDone = false;
  isLerping = false;
  object->SetParent(handPos.get(), true);  // carried: it follows the hand
}

void pickManager::Leave() {
  SceneObject* carried = detectedObj.get();
  // Both early returns come before any change, so a refused call leaves the object in the hand and
  // the state at Carrying.
  if (!carried) return ReportMissing(*this, "Leave", "the carried object (detectedObj)");
  // A spot that went away while aimed at: keep carrying rather than glide to nowhere.
  if (!hit.transform) return ReportMissing(*this, "Leave", "the drop spot");
  PlaySound();
  // Detached before the glide, since a child of the hand would also be moved by the hand.
  carried->transform().DetachFromParent();
  isPicked = false;
  isLerping = false;
  curveDone = false;
  isLerpingAway = true;
  Show(leaveButton, false);
}

void pickManager::moveThisBack() {
  tempDetectTimer = 0.0f;  // detection stays off for the placement and detectTimer after it
  SceneObject* carried = detectedObj.get();
  Transform* spot = hit.transform.get();
  if (!carried || !spot || !curverPoint) {
    if (!carried) ReportMissing(*this, "moveThisBack", "the object being placed");
    if (!spot) ReportMissing(*this, "moveThisBack", "the drop spot");
    // Ends the placing so the messages appear once; the object stays detached where the glide left
    // it.
    isLerpingAway = curveDone = false;
    return;
  }
  // The waypoint leg takes its rate from the speed field, 2 by default; the spot leg has a fixed
  // rate of 4.2.
  const TwoLegMove place{speed, kPlaceWaypointEnd, kPlaceSpotRate, kPlaceSpotEnd};
  if (StepTwoLegMove(carried->transform(), *curverPoint, *spot, curveDone, place, Time().deltaTime) !=
      MoveStep::Arrived)
    return;
  curveDone = false;
  // The placed look is the spot parent's second child, not the carried object.
  Transform* parent = spot->parent();
  // Relies on child order under the spot's parent: the first child is the marker to hide, the
  // second the placed look to show.
  Transform* marker = parent ? parent->GetChild(0) : nullptr;
  Transform* placed = parent ? parent->GetChild(1) : nullptr;
  // Both children are needed, so the marker is not hidden without a placed look to replace it.
  if (marker && placed) {
    marker->gameObject().SetActive(false);
    placed->gameObject().SetActive(true);
  } else {
    ReportMissing(*this, "moveThisBack",
                  "the parent with two children of drop spot '" + spot->gameObject().path() + "'");
  }
  EventSys::InvokeOn(spot);
  // Deactivated and not destroyed, and this happens even when the swap above could not be made.
  carried->SetActive(false);
  isLerpingAway = false;
}

void pickManager::select() {
  PlaySound();
  // With no object aimed at yet, the transform is null and InvokeOn does nothing, though the sound
  // has played.
  if (!hitobject) EventSys::InvokeOn(ray.transform.get());
  if (hitobject) {
    EventSys::InvokeOn(hit.transform.get());
    // Cleared after use, so the next call goes back to ray unless the drop ray finds an "Action"
    // object again.
    hitobject = false;
  }
}

// The state flags and timers are registered along with the settings, but ray and hit are not;
// raycasts fill those at run time.
HL_REGISTER(pickManager, Behaviour) {
  t.field("crosshairgreen", &pickManager::crosshairgreen);
  t.field("audioSource", &pickManager::audioSource);
  t.field("sound", &pickManager::sound);
  t.field("hitobject", &pickManager::hitobject);
  t.field("Monitor", &pickManager::Monitor);
  t.field("tagmonitor", &pickManager::tagmonitor);
  t.field("getButton", &pickManager::getButton);
  t.field("leaveButton", &pickManager::leaveButton);
  t.field("selectButton", &pickManager::selectButton);
  t.field("fridgetopOpen", &pickManager::fridgetopOpen);
  t.field("fridgebottomopen", &pickManager::fridgebottomopen);
  t.field("cam", &pickManager::cam);
  t.field("isPicked", &pickManager::isPicked);
  t.field("isLerping", &pickManager::isLerping);
  t.field("isLerpingAway", &pickManager::isLerpingAway);
  t.field("curveDone", &pickManager::curveDone);
  t.field("accuracy", &pickManager::accuracy);
  t.field("range", &pickManager::range);
  t.field("speed", &pickManager::speed);
  t.field("tagname", &pickManager::tagname);
  t.field("setPositiontag", &pickManager::setPositiontag);
  t.field("curverPoint", &pickManager::curverPoint);
  t.field("handPos", &pickManager::handPos);
  t.field("detectedObj", &pickManager::detectedObj);
  t.field("dropLayer", &pickManager::dropLayer);
  t.field("selectLayer", &pickManager::selectLayer);
  t.field("detectTimer", &pickManager::detectTimer);
  t.field("tempDetectTimer", &pickManager::tempDetectTimer);
  t.op("Pick", &pickManager::Pick);
  t.op("Leave", &pickManager::Leave);
  t.op("select", &pickManager::select);
}

}  // namespace hl
