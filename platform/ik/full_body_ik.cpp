#include "platform/ik/full_body_ik.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"

#include <glm/gtx/norm.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace hl {

namespace detail {

void BonePose::Bind(Transform* bone) {
  if (bone_.get() == bone) return;
  bone_ = bone;
  written_ = false;
}

void BonePose::Begin() {
  Transform* b = bone_.get();
  if (!b) return;
  if (written_ && b->version() == writtenVersion_) {
    b->setLocalPosition(localPosition_);
    b->setLocalRotation(localRotation_);
  } else {
    localPosition_ = b->localPosition();
    localRotation_ = b->localRotation();
  }
}

void BonePose::End() {
  if (Transform* b = bone_.get()) {
    written_ = true;
    writtenVersion_ = b->version();
  }
}

void BonePose::Restore() {
  Transform* b = bone_.get();
  if (!b || !written_) return;
  if (b->version() == writtenVersion_) {
    b->setLocalPosition(localPosition_);
    b->setLocalRotation(localRotation_);
  }
  written_ = false;
}

}  // namespace detail

namespace {

Transform* FindDescendant(Transform& root, const std::string& name) {
  for (Transform* child : root.children()) {
    if (child->gameObject().name() == name) return child;
    if (Transform* t = FindDescendant(*child, name)) return t;
  }
  return nullptr;
}

// Binds a bone named in a field; a name that matches nothing is a scene error.
Transform* FindBone(Component& owner, const char* type, const char* field, const std::string& name) {
  if (name.empty()) return nullptr;
  Transform* t = FindDescendant(owner.transform(), name);
  if (!t)
    LogErrorf("{} on '{}': {} '{}' is not a descendant of the object", type, owner.gameObject().path(), field,
              name);
  return t;
}

// A weight set from code may be anything; the solver reads it as 0..1 (NaN as 0).
float Weight01(float w) { return std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 0.0f; }

glm::quat Blend(const glm::quat& from, const glm::quat& to, float w) {
  // Shortest way round: q and -q are the same rotation.
  glm::quat t = glm::dot(from, to) < 0.0f ? -to : to;
  return glm::normalize(glm::slerp(from, t, w));
}

}  // namespace

// ---- FullBodyIK ---------------------------------------------------------------------------

void FullBodyIK::Start() { Bind(); }

void FullBodyIK::Bind() {
  leftHand_.Bind(FindBone(*this, "FullBodyIK", "leftHandBone", leftHandBone));
  rightHand_.Bind(FindBone(*this, "FullBodyIK", "rightHandBone", rightHandBone));
  head_.Bind(FindBone(*this, "FullBodyIK", "headBone", headBone));
  bound_ = true;
}

void FullBodyIK::LateUpdate() {
  if (!bound_) Bind();
  SolveHand(leftHand_, leftHandTarget.get(), leftHandPositionWeight, leftHandRotationWeight);
  SolveHand(rightHand_, rightHandTarget.get(), rightHandPositionWeight, rightHandRotationWeight);
  SolveLook();
}

void FullBodyIK::SolveHand(detail::BonePose& pose, Transform* target, float positionWeight,
                           float rotationWeight) {
  Transform* bone = pose.bone();
  if (!bone) return;
  pose.Begin();
  float pw = target ? Weight01(positionWeight) : 0.0f;
  float rw = target ? Weight01(rotationWeight) : 0.0f;
  if (pw > 0.0f) bone->setPosition(glm::mix(bone->position(), target->position(), pw));
  if (rw > 0.0f) bone->setRotation(Blend(bone->rotation(), target->rotation(), rw));
  pose.End();
}

void FullBodyIK::SolveLook() {
  Transform* head = head_.bone();
  if (!head) return;
  head_.Begin();
  Transform* target = lookAtTarget.get();
  float w = target ? Weight01(lookAtWeight) : 0.0f;
  glm::vec3 dir = target ? target->position() - head->position() : glm::vec3(0.0f);
  glm::vec3 horizontal(dir.x, 0.0f, dir.z);
  // Straight above or below there is no facing to turn to.
  if (w > 0.0f && glm::length2(dir) > 1e-10f && glm::length2(horizontal) > 1e-10f) {
    glm::quat facing = glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 1, 0));
    head->setRotation(Blend(head->rotation(), facing, w));
  }
  head_.End();
}

void FullBodyIK::OnDisable() {
  leftHand_.Restore();
  rightHand_.Restore();
  head_.Restore();
}

std::vector<IKDebugTarget> FullBodyIK::DebugTargets() const {
  std::vector<IKDebugTarget> out;
  const std::string& who = gameObject().name();
  auto add = [&](const char* what, const Ref<Transform>& t, float w) {
    if (Transform* tr = t.get())
      out.push_back({who + "/" + what, tr->position(), tr->rotation(), Weight01(w)});
  };
  add("leftHand", leftHandTarget, leftHandPositionWeight);
  add("rightHand", rightHandTarget, rightHandPositionWeight);
  add("lookAt", lookAtTarget, lookAtWeight);
  return out;
}

// ---- HandPoser ----------------------------------------------------------------------------

void HandPoser::Match() {
  RestoreAll();
  bones_.clear();
  matchedRoot_ = poseRoot;
  Transform* ref = poseRoot.get();
  if (!ref) return;
  // Same path of names below the hand and below the reference.
  std::function<void(Transform&, Transform&)> walk = [&](Transform& mine, Transform& theirs) {
    for (Transform* child : mine.children()) {
      for (Transform* other : theirs.children()) {
        if (other->gameObject().name() != child->gameObject().name()) continue;
        Pair p;
        p.pose.Bind(child);
        p.reference = other;
        bones_.push_back(std::move(p));
        walk(*child, *other);
        break;
      }
    }
  };
  walk(transform(), *ref);
  if (bones_.empty())
    LogWarningf("HandPoser on '{}': poseRoot '{}' has no bones named like the hand's", gameObject().path(),
                ref->gameObject().path());
}

void HandPoser::LateUpdate() {
  if (matchedRoot_.get() != poseRoot.get() || (!poseRoot && !bones_.empty())) Match();
  float w = Weight01(weight);
  for (Pair& p : bones_) {
    Transform* bone = p.pose.bone();
    Transform* ref = p.reference.get();
    if (!bone || !ref) continue;
    p.pose.Begin();
    if (w > 0.0f) bone->setLocalRotation(Blend(bone->localRotation(), ref->localRotation(), w));
    p.pose.End();
  }
}

void HandPoser::RestoreAll() {
  for (Pair& p : bones_) p.pose.Restore();
}

void HandPoser::OnDisable() { RestoreAll(); }

// ---- Grounder -----------------------------------------------------------------------------

void Grounder::Start() { Bind(); }

void Grounder::Bind() {
  feet_[0].Bind(FindBone(*this, "Grounder", "leftFootBone", leftFootBone));
  feet_[1].Bind(FindBone(*this, "Grounder", "rightFootBone", rightFootBone));
  bound_ = true;
}

void Grounder::LateUpdate() {
  if (!bound_) Bind();
  Ground(feet_[0], 0);
  Ground(feet_[1], 1);
}

void Grounder::Ground(detail::BonePose& pose, int foot) {
  grounded_[foot] = false;
  Transform* bone = pose.bone();
  if (!bone) return;
  pose.Begin();
  glm::vec3 p = bone->position();
  float up = std::max(rayHeight, 0.0f);
  float down = std::max(maxDrop, 0.0f);
  RaycastHit hit;
  if (Physics::Raycast(p + glm::vec3(0, up, 0), glm::vec3(0, -1, 0), hit, up + down, layers,
                       QueryTriggerInteraction::Ignore)) {
    bone->setPosition({p.x, hit.point.y + footOffset, p.z});
    grounded_[foot] = true;
    hits_[foot] = hit.point;
  }
  pose.End();
}

void Grounder::OnDisable() {
  feet_[0].Restore();
  feet_[1].Restore();
  grounded_[0] = grounded_[1] = false;
}

std::vector<IKDebugTarget> Grounder::DebugTargets() const {
  std::vector<IKDebugTarget> out;
  const char* names[2] = {"/leftFoot", "/rightFoot"};
  for (int i = 0; i < 2; ++i)
    if (grounded_[i]) out.push_back({gameObject().name() + names[i], hits_[i], glm::quat(1, 0, 0, 0), 1.0f});
  return out;
}

std::vector<IKDebugTarget> CollectIKDebugTargets() {
  std::vector<IKDebugTarget> out;
  if (!Engine::exists()) return out;
  Engine& e = Engine::current();
  for (Scene* scene : {&e.activeScene(), &e.persistentScene()}) {
    for (SceneObject* o : scene->objects()) {
      if (o->destroyed() || !o->activeInHierarchy()) continue;
      for (FullBodyIK* ik : o->GetComponents<FullBodyIK>()) {
        if (!ik->enabled()) continue;
        auto t = ik->DebugTargets();
        out.insert(out.end(), t.begin(), t.end());
      }
      for (Grounder* g : o->GetComponents<Grounder>()) {
        if (!g->enabled()) continue;
        auto t = g->DebugTargets();
        out.insert(out.end(), t.begin(), t.end());
      }
    }
  }
  return out;
}

HL_REGISTER(FullBodyIK, Behaviour) {
  t.field("leftHandBone", &FullBodyIK::leftHandBone);
  t.field("leftHandTarget", &FullBodyIK::leftHandTarget);
  t.field("leftHandPositionWeight", &FullBodyIK::leftHandPositionWeight).range(0, 1);
  t.field("leftHandRotationWeight", &FullBodyIK::leftHandRotationWeight).range(0, 1);
  t.field("rightHandBone", &FullBodyIK::rightHandBone);
  t.field("rightHandTarget", &FullBodyIK::rightHandTarget);
  t.field("rightHandPositionWeight", &FullBodyIK::rightHandPositionWeight).range(0, 1);
  t.field("rightHandRotationWeight", &FullBodyIK::rightHandRotationWeight).range(0, 1);
  t.field("headBone", &FullBodyIK::headBone);
  t.field("lookAtTarget", &FullBodyIK::lookAtTarget);
  t.field("lookAtWeight", &FullBodyIK::lookAtWeight).range(0, 1);
}

HL_REGISTER(HandPoser, Behaviour) {
  t.field("poseRoot", &HandPoser::poseRoot);
  t.field("weight", &HandPoser::weight).range(0, 1);
}

HL_REGISTER(Grounder, Behaviour) {
  t.field("leftFootBone", &Grounder::leftFootBone);
  t.field("rightFootBone", &Grounder::rightFootBone);
  t.field("rayHeight", &Grounder::rayHeight).range(0, 100);
  t.field("maxDrop", &Grounder::maxDrop).range(0, 100);
  t.field("footOffset", &Grounder::footOffset).range(-10, 10);
  t.field("layers", &Grounder::layers);
}

}  // namespace hl
