#pragma once
// Placement helpers called from scene wiring. OnPosition glides one object along the two-leg
// path (waypoint, then target) at `speed` and fires ActionWork's EventSys on arrival; SetObject
// is a recipe ingredient that plays "Animate" when enabled, hands itself to an OnPosition and
// forwards recipe steps to its cap and juicer props.
#include "platform/core/component.h"

namespace hl {

class AnimationController;
class CapHandler;
class JuicerHandler;
class SceneObject;

class OnPosition : public Behaviour {
 public:
  static constexpr float kLegEnd = 0.35f;

  Ref<SceneObject> ActionWork;
  bool curveDone = false;
  bool isLerpingAway = false;
  Ref<SceneObject> detectedObj;
  Ref<SceneObject> curverPoint;
  Ref<SceneObject> hit;
  float speed = 0.0f;

  // Replaces any move under way; `curveDone` keeps its value, so a move started during a
  // target leg goes straight for its target.
  void moveThis(SceneObject* detectedObj, SceneObject* curverPoint, SceneObject* hit, float speed);
  void Update() override;
};

class SetObject : public Behaviour {
 public:
  Ref<SceneObject> ActionWork;
  Ref<AnimationController> anim;
  Ref<OnPosition> position;
  float speed = 3.0f;
  Ref<SceneObject> curvepoint;
  Ref<SceneObject> setPosition;
  Ref<CapHandler> Cap;
  Ref<JuicerHandler> Juice;

  void OnEnable() override;
  void ObjSet();
  void CapOpen();
  void CapClose();
  void AddCubes();
  void AddStrawberry();
  void AddMilk();
};

}  // namespace hl
