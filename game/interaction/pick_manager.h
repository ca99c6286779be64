#pragma once
// Pick, carry and place from the first-person view. Each frame a ray from the camera shows or
// hides the on-target crosshair and the get / leave / select buttons by the tag of what it
// hits; the buttons call Pick (lift the aimed object into the hand along two legs), Leave
// (glide the carried object onto the aimed drop spot, swapped for the spot's placed look) and
// select (fire the aimed "Action" object's EventSys).
//
//   state     isPicked isLerping isLerpingAway  per frame
//   Aiming    false    false     false          iHaveObject
//   Lifting   true     true      false          moveThisSmooth
//   Carrying  true     false     false          iDoneHaveObject
//   Placing   false    false     true           iHaveObject (silenced), moveThisBack
#include "platform/core/component.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/physics.h"
#include "platform/scene/asset.h"
#include "platform/scene/audio_clip.h"

#include <string>

namespace hl {

class AudioSource;
class Camera;
class SceneObject;

class pickManager : public Behaviour {
 public:
  static constexpr float kLiftWaypointRate = 3.5f;
  static constexpr float kLiftWaypointEnd = 0.55f;
  static constexpr float kLiftHandRate = 5.0f;
  static constexpr float kPlaceWaypointEnd = 0.5f;
  static constexpr float kPlaceSpotRate = 4.2f;
  static constexpr float kPlaceSpotEnd = 0.2f;

  Ref<SceneObject> crosshairgreen;
  Ref<AudioSource> audioSource;
  Asset<AudioClip> sound;
  bool hitobject = false;
  Ref<SceneObject> Monitor;
  std::string tagmonitor;
  Ref<SceneObject> getButton;
  Ref<SceneObject> leaveButton;
  Ref<SceneObject> selectButton;
  Ref<SceneObject> fridgetopOpen;
  Ref<SceneObject> fridgebottomopen;
  Ref<Camera> cam;
  bool isPicked = false;
  bool isLerping = false;
  bool isLerpingAway = false;
  bool curveDone = false;
  float accuracy = 1.0f;
  float range = 100.0f;
  float speed = 2.0f;
  std::string tagname;
  std::string setPositiontag;
  RaycastHit ray;  // the select ray's last hit: what Pick lifts
  RaycastHit hit;  // the drop ray's last hit: the drop spot or action object
  Ref<Transform> curverPoint;
  Ref<Transform> handPos;
  Ref<SceneObject> detectedObj;
  LayerMask dropLayer;
  LayerMask selectLayer;
  float detectTimer = 1.0f;
  float tempDetectTimer = 0.0f;

  void Start() override;
  void Update() override;

  void Pick();
  void Leave();
  void select();

  void iHaveObject();
  void iDoneHaveObject();
  void moveThisSmooth();
  void moveThisBack();

 private:
  void PlaySound();
  bool reportedMover_ = false;  // a missing waypoint or hand is told once
};

}  // namespace hl
