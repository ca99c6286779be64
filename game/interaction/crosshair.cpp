/*
 * Finds the Pickable object under the centre of the screen, makes it glow and lets it be carried.
 * The hitobject routine casts a ray, compares the result with currentlyhitting, and changes glow
 * and events only when the target differs. liftObject parents that target to a lifter and stops
 * the routine; dropObject detaches it and starts aiming again. SelectionManager works on its own,
 * logging what lies at the centre of the main camera's view at each update.
 */
#include "game/interaction/crosshair.h"

#include "game/core/missing_reference.h"
#include "game/interaction/event_sys.h"
#include "platform/camera/camera.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"

namespace hl {

namespace {
constexpr const char* kEmission = "_EMISSION";
constexpr const char* kEmissionColor = "_EmissionColor";
}  // namespace

void crosshair::OnEnable() {
  // Must come before startHitting, because the routine ends when it finds no camera. A camera that
  // becomes the main one later is picked up at the next enabling.
  crosshaircamera = Camera::main();
  if (autohit) startHitting();
}

// Returns the member buffer itself, so the result holds only until the next call, for whichever
// target that is.
const std::vector<MeshRenderer*>& crosshair::MeshesOf(SceneObject& target) {
  meshes_.clear();
  target.GetComponentsInChildren(meshes_);
  return meshes_;
}

void crosshair::ApplyGlow(SceneObject& target) {
  const auto& meshes = MeshesOf(target);
  // By index: a callback may start another run, which refills the list.
  for (size_t i = 0; i < meshes.size(); ++i) {
    // Read again for each mesh, so a callback that clears highlight stops the glow for the meshes
    // that remain.
    if (!highlight) continue;
    if (Material* m = meshes[i]->material()) {  // the renderer's own copy: sharers stay dark
      m->EnableKeyword(kEmission);
      m->SetColor(kEmissionColor, emitcolor);
    }
    // Fires per mesh, not per target: an object with three renderers announces three hits, and
    // with highlight off none.
    onhit.Invoke();
  }
}

void crosshair::RemoveGlow(SceneObject& target, bool announce) {
  const auto& meshes = MeshesOf(target);
  for (size_t i = 0; i < meshes.size(); ++i) {
    if (!highlight) continue;
    if (Material* m = meshes[i]->material()) m->DisableKeyword(kEmission);  // the colour stays
    if (announce) removedhit.Invoke();
  }
}

Routine crosshair::hitobject() {
  // The delay and the aim point are taken once, so a new delay or screen size counts only when the
  // routine is started again. A 1920 by 1080 screen gives the point (960, 540).
  const float wait = delay;
  const Vec3 aim(static_cast<float>(Input::screenWidth() / 2), static_cast<float>(Input::screenHeight() / 2),
                 0.0f);
  while (true) {
    Camera* camera = crosshaircamera.get();
    if (!camera) {
      ReportMissing(*this, "hitobject", "the camera (no MainCamera when it was enabled)");
      co_return;
    }
    ray = camera->ScreenPointToRay(aim);
    SceneObject* target = nullptr;
    // A hit on something without a Pickable counts as no target, just like a miss, and so ends the
    // current glow.
    if (Physics::Raycast(ray, info, kReach) && info.collider && info.collider->GetComponent<Pickable>())
      target = &info.collider->gameObject();
    if (target) {
      SceneObject* old = currentlyhitting.get();
      // A cast that meets the same object again changes nothing, so onhit does not repeat while
      // the aim rests on it.
      if (old != target) {
        if (old) RemoveGlow(*old, false);  // switching targets is not a loss
        // Stored before the glow is applied, since an onhit callback may call liftObject, which
        // works on currentlyhitting.
        currentlyhitting = target;
        ApplyGlow(*target);
      }
    } else {
      // The target is cleared only after removedhit has fired, so its callbacks can still read
      // which object was lost.
      if (SceneObject* old = currentlyhitting.get()) RemoveGlow(*old, true);
      currentlyhitting.reset();
    }
    co_await WaitForSeconds{wait};
  }
}

void crosshair::liftObject(SceneObject* lifter) {
  SceneObject* target = currentlyhitting.get();
  if (!target) return;
  if (!lifter) return ReportMissing(*this, "liftObject", "the lifter");
  Transform& t = target->transform();
  t.setRotation(lifter->transform().rotation());
  t.setPosition(lifter->transform().position());
  t.SetParent(&lifter->transform(), true);
  // A kinematic body is not moved by forces or gravity, so it follows the lifter until dropObject
  // clears the flag.
  if (RigidBody* body = target->GetComponent<RigidBody>()) body->isKinematic = true;
  // With the loop stopped, no later cast can replace currentlyhitting, which dropObject needs to
  // find the carried object.
  StopAllRoutines();  // aiming stops; the glow and the target stay
}

void crosshair::dropObject() {
  SceneObject* target = currentlyhitting.get();
  if (!target) return;
  target->transform().DetachFromParent();
  if (RigidBody* body = target->GetComponent<RigidBody>()) body->isKinematic = false;
  startHitting();
}

void SelectionManager::Update() {
  Camera* camera = Camera::main();
  if (!camera) {
    // The flag keeps a missing camera to one error line instead of one per frame.
    if (!reported_) ReportMissing(*this, "Update", "the MainCamera");
    reported_ = true;
    return;
  }
  RaycastHit hit;
  // Viewport coordinates run from 0 to 1, so (0.5, 0.5) is the centre at any resolution.
  if (Physics::Raycast(camera->ViewportPointToRay(Vec2(0.5f, 0.5f)), hit, kReach, mask))
    Log(hit.collider->gameObject().name());
  else
    Log("none");
}

HL_REGISTER(crosshair, Behaviour) {
  t.field("currentlyhitting", &crosshair::currentlyhitting);
  t.field("crosshaircamera", &crosshair::crosshaircamera);
  t.field("delay", &crosshair::delay);
  t.field("highlight", &crosshair::highlight);
  t.field("emitcolor", &crosshair::emitcolor);
  t.field("autohit", &crosshair::autohit);
  t.field("onhit", &crosshair::onhit);
  t.field("removedhit", &crosshair::removedhit);
  t.op("startHitting", &crosshair::startHitting);
  t.op("liftObject", &crosshair::liftObject);
  t.op("dropObject", &crosshair::dropObject);
}

HL_REGISTER(SelectionManager, Behaviour) { t.field("mask", &SelectionManager::mask); }

}  // namespace hl
