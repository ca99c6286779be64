#include "platform/ik/full_body_ik.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/struct_codec.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"

#include <fmt/format.h>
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

// ---- IKEffector ---------------------------------------------------------------------------

namespace {
const std::vector<detail::StructMember<IKEffector>>& EffectorMembers() {
  static const std::vector<detail::StructMember<IKEffector>> m = {
      detail::Member("target", &IKEffector::target),
      detail::Member("positionWeight", &IKEffector::positionWeight),
      detail::Member("rotationWeight", &IKEffector::rotationWeight),
  };
  return m;
}
}  // namespace

Json FieldCodec<IKEffector>::Schema() {
  Json s = detail::StructSchema(EffectorMembers());
  for (const char* w : {"positionWeight", "rotationWeight"}) {
    s["properties"][w]["minimum"] = 0;
    s["properties"][w]["maximum"] = 1;
  }
  return s;
}

void FieldCodec<IKEffector>::Read(const Json& j, IKEffector& out, FieldContext& ctx) {
  if (!detail::ReadStruct(j, out, ctx, EffectorMembers())) return;
  for (auto [key, w] : {std::pair{"positionWeight", out.positionWeight}, {"rotationWeight", out.rotationWeight}})
    if (!(w >= 0.0f && w <= 1.0f)) detail::ErrorAt(ctx, key, fmt::format("a weight is 0..1, got {}", w));
}

Json FieldCodec<IKEffector>::Write(const IKEffector& e) { return detail::WriteStruct(e, EffectorMembers()); }

// ---- FullBodyIK ---------------------------------------------------------------------------

void FullBodyIK::Start() { Bind(); }

void FullBodyIK::Bind() {
  leftHand_.Bind(FindBone(*this, "FullBodyIK", "leftHandBone", leftHandBone));
  rightHand_.Bind(FindBone(*this, "FullBodyIK", "rightHandBone", rightHandBone));
  bound_ = true;
}

void FullBodyIK::LateUpdate() {
  if (!bound_) Bind();
  SolveHand(leftHand_, leftHand);
  SolveHand(rightHand_, rightHand);
}

void FullBodyIK::SolveHand(detail::BonePose& pose, const IKEffector& effector) {
  Transform* bone = pose.bone();
  if (!bone) return;
  pose.Begin();
  Transform* target = effector.target.get();
  float pw = target ? Weight01(effector.positionWeight) : 0.0f;
  float rw = target ? Weight01(effector.rotationWeight) : 0.0f;
  if (pw > 0.0f) bone->setPosition(glm::mix(bone->position(), target->position(), pw));
  if (rw > 0.0f) bone->setRotation(Blend(bone->rotation(), target->rotation(), rw));
  pose.End();
}

void FullBodyIK::OnDisable() {
  leftHand_.Restore();
  rightHand_.Restore();
}

std::vector<IKDebugTarget> FullBodyIK::DebugTargets() const {
  std::vector<IKDebugTarget> out;
  const std::string& who = gameObject().name();
  auto add = [&](const char* what, const IKEffector& e) {
    if (Transform* tr = e.target.get())
      out.push_back({who + "/" + what, tr->position(), tr->rotation(), Weight01(e.positionWeight)});
  };
  add("leftHand", leftHand);
  add("rightHand", rightHand);
  return out;
}

// ---- LookAtIK -----------------------------------------------------------------------------

void LookAtIK::Start() { Bind(); }

void LookAtIK::Bind() {
  head_.Bind(FindBone(*this, "LookAtIK", "headBone", headBone));
  bound_ = true;
}

void LookAtIK::LateUpdate() {
  if (!bound_) Bind();
  Transform* head = head_.bone();
  if (!head) return;
  head_.Begin();
  Transform* t = target.get();
  float w = t ? Weight01(weight) : 0.0f;
  glm::vec3 dir = t ? t->position() - head->position() : glm::vec3(0.0f);
  glm::vec3 horizontal(dir.x, 0.0f, dir.z);
  // Straight above or below there is no facing to turn to.
  if (w > 0.0f && glm::length2(dir) > 1e-10f && glm::length2(horizontal) > 1e-10f) {
    glm::quat facing = glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 1, 0));
    head->setRotation(Blend(head->rotation(), facing, w));
  }
  head_.End();
}

void LookAtIK::OnDisable() { head_.Restore(); }

std::vector<IKDebugTarget> LookAtIK::DebugTargets() const {
  std::vector<IKDebugTarget> out;
  if (Transform* tr = target.get())
    out.push_back({gameObject().name() + "/lookAt", tr->position(), tr->rotation(), Weight01(weight)});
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
      auto collect = [&](auto* solver) {
        if (!solver->enabled()) return;
        auto t = solver->DebugTargets();
        out.insert(out.end(), t.begin(), t.end());
      };
      for (FullBodyIK* ik : o->GetComponents<FullBodyIK>()) collect(ik);
      for (LookAtIK* look : o->GetComponents<LookAtIK>()) collect(look);
      for (Grounder* g : o->GetComponents<Grounder>()) collect(g);
    }
  }
  return out;
}

HL_REGISTER(FullBodyIK, Behaviour) {
  t.field("leftHandBone", &FullBodyIK::leftHandBone);
  t.field("leftHand", &FullBodyIK::leftHand);
  t.field("rightHandBone", &FullBodyIK::rightHandBone);
  t.field("rightHand", &FullBodyIK::rightHand);
}

HL_REGISTER(LookAtIK, Behaviour) {
  t.field("headBone", &LookAtIK::headBone);
  t.field("target", &LookAtIK::target);
  t.field("weight", &LookAtIK::weight).range(0, 1);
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
