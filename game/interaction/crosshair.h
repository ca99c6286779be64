#pragma once
// Short-range aiming through the centre of the screen: every `delay` seconds a ray of 2.5 from
// the camera looks for an object carrying Pickable; the aimed object glows (emission on each
// of its mesh renderers, `onhit` per renderer) until the aim leaves it (`removedhit` per
// renderer). liftObject / dropObject take the aimed object into a holder and back.
// SelectionManager logs the name of whatever lies under the screen centre, each frame.
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/routine.h"
#include "platform/math/math.h"
#include "platform/math/ray.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/physics.h"

#include <vector>

namespace hl {

class Camera;
class MeshRenderer;
class SceneObject;

class crosshair : public Behaviour {
 public:
  static constexpr float kReach = 2.5f;

  Ray ray;
  RaycastHit info;
  Ref<SceneObject> currentlyhitting;
  Ref<Camera> crosshaircamera;
  float delay = 0.0f;
  bool highlight = false;
  Color emitcolor{0.0f};
  bool autohit = false;
  EventList onhit;
  EventList removedhit;

  void OnEnable() override;
  void startHitting() { StartRoutine(hitobject()); }
  void liftObject(SceneObject* lifter);
  void dropObject();
  // Each run aims until the component's routines stop; runs side by side share the target.
  Routine hitobject();

 private:
  void ApplyGlow(SceneObject& target);
  void RemoveGlow(SceneObject& target, bool announce);
  const std::vector<MeshRenderer*>& MeshesOf(SceneObject& target);
  std::vector<MeshRenderer*> meshes_;  // reused by every check
};

class SelectionManager : public Behaviour {
 public:
  static constexpr float kReach = 10.0f;
  LayerMask mask;

  void Update() override;

 private:
  bool reported_ = false;
};

}  // namespace hl
