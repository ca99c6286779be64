/*
 * Adjusts an already posed skeleton in LateUpdate: arms reach for targets, the head turns to look,
 * hand bones copy a reference pose and feet settle on the ground. The solvers find their bones
 * below their own object, by name or by walking the hierarchy, and keep them bound between frames.
 * Every solve is bracketed by BonePose: Begin brings back the pose from before the solver's last
 * write, the solver then reads and changes the bones, and End records the result. That order keeps
 * a solver from taking its own output as its next input. OnDisable hands the saved poses back, and
 * a collector at the end gathers debug targets from the enabled solvers in the scenes.
 */
#include "platform/ik/full_body_ik.h"

#include "platform/anim/pose.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/struct_codec.h"
#include "platform/core/transform.h"
#include "platform/ik/ik_solvers.h"
#include "platform/math/math.h"
#include "platform/physics/physics.h"

#include <fmt/format.h>
#include <glm/gtx/norm.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace hl {

namespace detail {

// Binding the same bone again keeps its saved pose. A different bone clears the written flag, so
// that the old bone's pose is not put onto the new one; the old bone itself is left as it stands.
void BonePose::Bind(Transform* bone) {
  if (bone_.get() == bone) return;
  bone_ = bone;
  written_ = false;
}

// An unchanged version means that nothing has touched the bone since End, so it still holds the
// solver's own output and the saved input is put back. Any other version means a fresh pose, which
// becomes the new input. Without this a partial weight would pile up on a bone that no animation
// drives: half way to 90 degrees gives 45 in the first frame, then 67.5, then 78.75.
void BonePose::Begin(Transform& b) {
  if (written_ && b.version() == writtenVersion_) {
    b.setLocalPosition(localPosition_);
    b.setLocalRotation(localRotation_);
  } else {
    localPosition_ = b.localPosition();
    localRotation_ = b.localRotation();
  }
}

// Must follow the solver's last write to the bone, since a later write would look like a fresh
// pose to Begin.
void BonePose::End(const Transform& b) {
  written_ = true;
  writtenVersion_ = b.version();
}

// Puts the saved pose back only while the bone still holds what the solver wrote; a pose set by
// something else since then stays. Clearing the flag makes a second call do nothing.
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

// Depth first, without testing the root itself. Where names repeat, the first match in child order
// wins, and a child's whole subtree is searched before its next sibling.
Transform* FindDescendant(Transform& root, const std::string& name) {
  for (Transform* child : root.children()) {
    if (child->gameObject().name() == name) return child;
    if (Transform* t = FindDescendant(*child, name)) return t;
  }
  return nullptr;
}

// Binds a bone named in a field; a name that matches nothing is a scene error.
Transform* FindBone(Component& owner, const char* type, const char* field, const std::string& name) {
  // An empty name means that the bone is not used, so it yields null without an error.
  if (name.empty()) return nullptr;
  Transform* t = FindDescendant(owner.transform(), name);
  if (!t)
    LogErrorf("{} on '{}': {} '{}' is not a descendant of the object", type, owner.gameObject().path(), field,
              name);
  return t;
}

// How close to its goal a grounded foot counts as there already (metres).
constexpr float kFootSettled = 1e-5f;

// A weight set from code may be anything; the solver reads it as 0..1 (NaN as 0).
float Weight01(float w) { return std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 0.0f; }

}  // namespace

// ---- IKEffector ---------------------------------------------------------------------------

namespace {
// One table serves Schema, Read and Write, so the three agree on the member names. It is built on
// the first call.
const std::vector<detail::StructMember<IKEffector>>& EffectorMembers() {
  static const std::vector<detail::StructMember<IKEffector>> m = {
      detail::Member("target", &IKEffector::target),
      detail::Member("positionWeight", &IKEffector::positionWeight),
      detail::Member("rotationWeight", &IKEffector::rotationWeight),
  };
  return m;
}
}  // namespace

// The limits added here are the same 0..1 that Read checks.
Json FieldCodec<IKEffector>::Schema() {
  Json s = detail::StructSchema(EffectorMembers());
  for (const char* w : {"positionWeight", "rotationWeight"}) {
    s["properties"][w]["minimum"] = 0;
    s["properties"][w]["maximum"] = 1;
  }
  return s;
}

// The weights are checked after the members are read, and one out of range is reported rather than
// clamped here. The test is written as a negation so that NaN, which fails both comparisons, is
// reported too.
void FieldCodec<IKEffector>::Read(const Json& j, IKEffector& out, FieldContext& ctx) {
  if (!detail::ReadStruct(j, out, ctx, EffectorMembers())) return;
  for (auto [key, w] :
       {std::pair{"positionWeight", out.positionWeight}, {"rotationWeight", out.rotationWeight}})
    if (!(w >= 0.0f && w <= 1.0f)) detail::ErrorAt(ctx, key, fmt::format("a weight is 0..1, got {}", w));
}

Json FieldCodec<IKEffector>::Write(const IKEffector& e) { return detail::WriteStruct(e, EffectorMembers()); }

// ---- FullBodyIK ---------------------------------------------------------------------------

namespace {

// The bone's parent when it is still below the solver's object.
Transform* ParentWithin(Component& owner, Transform* bone) {
  // Accepts null, so that calls can be chained up a limb. The solver's own object is excluded,
  // which keeps it from being bent as if it were a bone.
  Transform* p = bone ? bone->parent() : nullptr;
  return p && p != &owner.transform() && p->IsChildOf(&owner.transform()) ? p : nullptr;
}

}  // namespace

void FullBodyIK::Start() { Bind(); }

// An arm is bound whole or not at all: if either bone above the hand is missing, all three are
// bound to null and SolveHand skips that arm.
void FullBodyIK::BindArm(Arm& arm, const char* field, const std::string& name) {
  Transform* hand = FindBone(*this, "FullBodyIK", field, name);
  Transform* lower = ParentWithin(*this, hand);
  Transform* upper = ParentWithin(*this, lower);
  if (hand && !upper)
    LogErrorf("FullBodyIK on '{}': {} '{}' needs a lower and an upper arm above it", gameObject().path(),
              field, name);
  arm.hand.Bind(upper ? hand : nullptr);
  arm.lower.Bind(upper ? lower : nullptr);
  arm.upper.Bind(upper);
}

void FullBodyIK::Bind() {
  BindArm(left_, "leftHandBone", leftHandBone);
  BindArm(right_, "rightHandBone", rightHandBone);
  // Set even when a bone was not found, so that LateUpdate does not search and log the same error
  // again each frame.
  bound_ = true;
}

void FullBodyIK::LateUpdate() {
  if (!bound_) Bind();
  SolveHand(left_, leftHand, -1.0f);
  SolveHand(right_, rightHand, 1.0f);
}

// `side` is -1 for the left arm and 1 for the right, and mirrors the sideways part of the elbow
// hint.
void FullBodyIK::SolveHand(Arm& arm, const IKEffector& effector, float side) {
  Transform* hand = arm.hand.bone();
  Transform* lower = arm.lower.bone();
  Transform* upper = arm.upper.bone();
  if (!hand || !lower || !upper) return;
  // All three bones go back to their input pose before anything is measured. This also runs at
  // zero weight, so an arm whose target is removed returns to its animated pose.
  arm.upper.Begin(*upper);
  arm.lower.Begin(*lower);
  arm.hand.Begin(*hand);
  Transform* target = effector.target.get();
  const float pw = target ? Weight01(effector.positionWeight) : 0.0f;
  const float rw = target ? Weight01(effector.rotationWeight) : 0.0f;
  if (pw > 0.0f || rw > 0.0f) {
    // Read before any bone is written: the goal and the hand rotation below both start from this
    // unsolved pose.
    const TwoBoneChain chain = ReadTwoBone(*upper, *lower, *hand);
    // The hand keeps its animated world rotation while the arm moves, then turns to the target.
    const glm::quat handRotation =
        rw > 0.0f ? InterpolateRotation(chain.endRotation, target->rotation(), rw) : chain.endRotation;
    if (pw > 0.0f) {
      // The weight moves the goal, not the joint angles: with the hand at x = 0, the target at x =
      // 1 and a weight of 0.25, the arm is solved for x = 0.25.
      const glm::vec3 goal = glm::mix(chain.end, target->position(), pw);
      // Elbows point down, back and a little out from the body.
      const glm::vec3 hint = transform().rotation() * glm::vec3(0.35f * side, -0.6f, -1.0f);
      const TwoBoneSolution s = ApplyTwoBone(*upper, *lower, chain, goal, hint);
      // The forearm has just turned and carried the hand along, so the wanted world rotation is
      // expressed again relative to the new forearm. The conjugate is the inverse of a unit
      // quaternion.
      hand->setLocalRotation(glm::conjugate(s.lowerRotation) * handRotation);
    } else {
      // With rotation weight alone the upper and lower arm keep their animated pose.
      hand->setRotation(handRotation);
    }
  }
  arm.upper.End(*upper);
  arm.lower.End(*lower);
  arm.hand.End(*hand);
}

// The saved poses are local to each bone's parent, so the order of restoring does not matter.
void FullBodyIK::OnDisable() {
  for (Arm* arm : {&left_, &right_}) {
    arm->hand.Restore();
    arm->lower.Restore();
    arm->upper.Restore();
  }
}

// An effector with a target is listed even at weight zero; the weight reported is that of the
// position.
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

// The neck is optional: when the head hangs directly below the solver's object it is null, and the
// head takes the whole turn.
void LookAtIK::Bind() {
  Transform* head = FindBone(*this, "LookAtIK", "headBone", headBone);
  head_.Bind(head);
  neck_.Bind(ParentWithin(*this, head));
  bound_ = true;
}

void LookAtIK::LateUpdate() {
  if (!bound_) Bind();
  Transform* head = head_.bone();
  if (!head) return;
  Transform* neck = neck_.bone();
  // The neck has to be back in its input pose before the head's world position is read, because it
  // carries the head.
  if (neck) neck_.Begin(*neck);
  head_.Begin(*head);
  Transform* t = target.get();
  const float w = t ? Weight01(weight) : 0.0f;
  if (w > 0.0f) {
    const glm::quat id(1.0f, 0.0f, 0.0f, 0.0f);
    // The frame above the neck, or above the head when there is no neck. This solver does not
    // write to it, so it is a fixed reference for the whole turn.
    Transform* base = neck ? neck->parent() : head->parent();
    const glm::quat baseRotation = base ? base->rotation() : id;
    const glm::quat neckRotation = neck ? baseRotation * neck->localRotation() : baseRotation;
    const glm::vec3 headPosition = head->position();
    const glm::quat headRotation = neckRotation * head->localRotation();
    const glm::vec3 dir = t->position() - headPosition;
    // Compares squared length, so a target within about 0.00001 of the head gives no usable
    // direction and the animated pose stays.
    if (glm::length2(dir) > 1e-10f) {
      // The cone is centred on the body below the neck, so an animated head turn cannot widen it.
      const glm::vec3 facing = baseRotation * glm::vec3(0, 0, 1);
      const float limit = std::clamp(std::isfinite(maxAngle) ? maxAngle : 0.0f, 0.0f, 180.0f);
      // The limit is set again only when the angle changes. A non-finite angle was already turned
      // into 0 above; NaN would compare unequal in every frame.
      if (limit != limit_.degrees) limit_.Set(limit);
      const glm::vec3 look = LimitDirection(facing, dir, limit_);
      // A turn in world space from where the head faces now to the limited direction, hence it is
      // multiplied on the left of world rotations below.
      const glm::quat fullTurn = FromToRotation(headRotation * glm::vec3(0, 0, 1), look);
      const glm::quat turn = w < 1.0f ? InterpolateRotation(id, fullTurn, w) : fullTurn;
      // The neck takes part of the turn and the head the rest.
      glm::quat headParent = baseRotation;
      if (neck) {
        // For a turn of 50 degrees the neck takes 20. `headParent` becomes the neck's new world
        // rotation, so the head below is left with the other 30.
        headParent = glm::normalize(InterpolateRotation(id, turn, 0.4f) * neckRotation);
        neck->setLocalRotation(glm::conjugate(baseRotation) * headParent);
      }
      // The head's final world rotation is the full turn applied to its animated one. Dividing out
      // `headParent` removes the neck's share, which would otherwise be counted twice.
      head->setLocalRotation(glm::conjugate(headParent) * turn * headRotation);
    }
  }
  head_.End(*head);
  if (neck) neck_.End(*neck);
}

void LookAtIK::OnDisable() {
  head_.Restore();
  neck_.Restore();
}

std::vector<IKDebugTarget> LookAtIK::DebugTargets() const {
  std::vector<IKDebugTarget> out;
  if (Transform* tr = target.get())
    out.push_back({gameObject().name() + "/lookAt", tr->position(), tr->rotation(), Weight01(weight)});
  return out;
}

// ---- HandPoser ----------------------------------------------------------------------------

namespace {
// Counts every descendant but not the bone itself: five fingers of three bones each give 15.
size_t HandBonesBelow(const Transform& t) {
  size_t n = 0;
  for (const Transform* child : t.children()) n += 1 + HandBonesBelow(*child);
  return n;
}
}  // namespace

// A bone is paired at most once, so the count below the hand is an upper bound for the pairs, and
// matching need not grow the vector unless bones are added later.
void HandPoser::Awake() { bones_.reserve(HandBonesBelow(transform())); }

void HandPoser::Match() {
  // Must come before the clear, since the saved poses live in the pairs that are about to be
  // dropped.
  RestoreAll();
  bones_.clear();
  // Recorded before the null test, so that an empty poseRoot also counts as matched and is not
  // matched again each frame.
  matchedRoot_ = poseRoot;
  Transform* ref = poseRoot.get();
  if (!ref) return;
  // Same path of names below the hand and below the reference.
  std::function<void(Transform&, Transform&)> walk = [&](Transform& mine, Transform& theirs) {
    for (Transform* child : mine.children()) {
      // The first sibling with the same name is taken. A child without a counterpart is skipped
      // together with everything below it.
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
  // The second test covers a reference that has gone: both refs then read null and compare equal
  // while the old pairs remain. Match restores and clears them, after which the test is false.
  if (matchedRoot_.get() != poseRoot.get() || (!poseRoot && !bones_.empty())) Match();
  float w = Weight01(weight);
  for (Pair& p : bones_) {
    Transform* bone = p.pose.bone();
    Transform* ref = p.reference.get();
    if (!bone || !ref) continue;
    p.pose.Begin(*bone);
    // Only rotations are blended, so the hand keeps its own bone positions whatever the
    // proportions of the reference.
    if (w > 0.0f) bone->setLocalRotation(InterpolateRotation(bone->localRotation(), ref->localRotation(), w));
    p.pose.End(*bone);
  }
}

void HandPoser::RestoreAll() {
  for (Pair& p : bones_) p.pose.Restore();
}

void HandPoser::OnDisable() { RestoreAll(); }

// ---- Grounder -----------------------------------------------------------------------------

void Grounder::Start() { Bind(); }

// Unlike an arm, a leg may consist of a foot alone: the foot stays bound without an error and is
// moved directly.
void Grounder::BindLeg(Leg& leg, const char* field, const std::string& name) {
  Transform* foot = FindBone(*this, "Grounder", field, name);
  Transform* lower = ParentWithin(*this, foot);
  Transform* upper = ParentWithin(*this, lower);
  leg.foot.Bind(foot);
  leg.lower.Bind(upper ? lower : nullptr);
  leg.upper.Bind(upper);
}

void Grounder::Bind() {
  BindLeg(legs_[0], "leftFootBone", leftFootBone);
  BindLeg(legs_[1], "rightFootBone", rightFootBone);
  // The hips carry both legs; with legs under different parents none is lowered.
  Transform* hips = legs_[0].upper.bone() ? legs_[0].upper.bone()->parent() : nullptr;
  if (legs_[1].upper.bone() && legs_[1].upper.bone()->parent() != hips) hips = nullptr;
  if (hips && hips != &transform() && !hips->IsChildOf(&transform())) hips = nullptr;
  // The solver's own object is never used as hips: lowering it would move the character itself,
  // and with it the height that the ground is measured against.
  hips_.Bind(hips != &transform() ? hips : nullptr);
  bound_ = true;
}

// Works in passes over both legs, because the hips can be lowered only once both feet have found
// their ground, and the legs can be solved only after the hips have moved.
void Grounder::LateUpdate() {
  if (!bound_) Bind();
  // Each bone looked up once for the whole solve: nothing here destroys one.
  struct LegBones {
    Transform *upper, *lower, *foot;
    bool chain() const { return upper && lower; }  // else the foot moves on its own
  } bones[2];
  for (int i = 0; i < 2; ++i) bones[i] = {legs_[i].upper.bone(), legs_[i].lower.bone(), legs_[i].foot.bone()};
  Transform* hips = hips_.bone();
  // The hips go back first, as the world positions of the feet read below depend on them.
  if (hips) hips_.Begin(*hips);
  for (int i = 0; i < 2; ++i) {
    if (bones[i].upper) legs_[i].upper.Begin(*bones[i].upper);
    if (bones[i].lower) legs_[i].lower.Begin(*bones[i].lower);
    if (bones[i].foot) legs_[i].foot.Begin(*bones[i].foot);
  }
  const float up = std::max(rayHeight, 0.0f);
  const float down = std::max(maxDrop, 0.0f);
  const float base = transform().position().y;
  glm::vec3 goal[2];
  TwoBoneChain chains[2];  // read before the hips move; they move with them
  float lowest = 0.0f;     // how far down the lower foot must go
  for (int i = 0; i < 2; ++i) {
    // Cleared for each solve, so a foot that misses the ground is neither solved nor listed by
    // DebugTargets.
    grounded_[i] = false;
    const LegBones& b = bones[i];
    if (!b.foot) continue;
    if (b.chain()) {
      chains[i] = ReadTwoBone(*b.upper, *b.lower, *b.foot);
    } else {
      chains[i].end = b.foot->position();
      chains[i].endRotation = b.foot->rotation();
    }
    const glm::vec3 p = chains[i].end;
    glm::vec3 ground;
    // The ray starts `up` above the foot and ends `down` below it: with 0.5 and 0.4 it is 0.9
    // long. Starting higher lets it find ground that lies above the animated foot.
    if (!Physics::RaycastPoint(p + glm::vec3(0, up, 0), glm::vec3(0, -1, 0), up + down, layers, ground,
                               QueryTriggerInteraction::Ignore))
      continue;
    grounded_[i] = true;
    hits_[i] = ground;
    // The foot keeps its animated height above the character's base. With the base at 2.0, the
    // foot at 2.1, ground at 1.8 and no offset, the goal is 1.9, which makes `lowest` -0.2.
    goal[i] = {p.x, p.y + (ground.y - base) + footOffset, p.z};
    lowest = std::min(lowest, goal[i].y - p.y);
  }
  // `lowest` starts at 0 and only falls, so the hips are lowered for the deeper foot but not
  // raised for a foot on higher ground; that leg has to bend instead.
  if (hips && lowest < 0.0f) {
    const glm::vec3 drop(0, lowest, 0);
    // The drop in the hips' parent's frame: the inverse of its 3x3 part, not of its whole matrix.
    const glm::mat3 toParent = glm::inverse(glm::mat3(hips->parent()->localToWorldMatrix()));
    hips->setLocalPosition(hips->localPosition() + toParent * drop);
    for (int i = 0; i < 2; ++i) {
      if (!bones[i].chain()) continue;
      // The cached joints are shifted by the same drop instead of being read again. The hips only
      // translate, so the cached rotations still hold.
      chains[i].root += drop;
      chains[i].mid += drop;
      chains[i].end += drop;
    }
  }
  const glm::vec3 knee = transform().rotation() * glm::vec3(0, 0, 1);  // knees bend forward
  for (int i = 0; i < 2; ++i) {
    if (!grounded_[i]) continue;
    const LegBones& b = bones[i];
    // A foot already on its goal (ground at the character's own height, or the lower foot once
    // the hips came down) keeps its animated leg.
    if (glm::distance2(goal[i], chains[i].end) <= kFootSettled * kFootSettled) continue;
    // The sole stays as the animation set it.
    if (b.chain()) {
      const TwoBoneSolution s = ApplyTwoBone(*b.upper, *b.lower, chains[i], goal[i], knee);
      // The lower leg has turned, so the foot's animated world rotation is expressed relative to
      // its new one.
      b.foot->setLocalRotation(glm::conjugate(s.lowerRotation) * chains[i].endRotation);
    } else {
      b.foot->setPosition(goal[i]);
      b.foot->setRotation(chains[i].endRotation);
    }
  }
  // Versions are recorded only after the last write of the solve; the hips follow below.
  for (int i = 0; i < 2; ++i) {
    if (bones[i].upper) legs_[i].upper.End(*bones[i].upper);
    if (bones[i].lower) legs_[i].lower.End(*bones[i].lower);
    if (bones[i].foot) legs_[i].foot.End(*bones[i].foot);
  }
  if (hips) hips_.End(*hips);
}

void Grounder::OnDisable() {
  for (Leg& leg : legs_) {
    leg.foot.Restore();
    leg.lower.Restore();
    leg.upper.Restore();
  }
  hips_.Restore();
  grounded_[0] = grounded_[1] = false;
}

// Reports the point where the ray met the ground, not the foot's goal, with no rotation and full
// weight.
std::vector<IKDebugTarget> Grounder::DebugTargets() const {
  std::vector<IKDebugTarget> out;
  const char* names[2] = {"/leftFoot", "/rightFoot"};
  for (int i = 0; i < 2; ++i)
    if (grounded_[i]) out.push_back({gameObject().name() + names[i], hits_[i], glm::quat(1, 0, 0, 0), 1.0f});
  return out;
}

// Returns an empty list when no engine exists. Destroyed or inactive objects and disabled solvers
// are left out.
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

// No range is given for the effectors here; the limits on their weights come from the FieldCodec
// for IKEffector.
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
  t.field("maxAngle", &LookAtIK::maxAngle).range(0, 180);
}

HL_REGISTER(HandPoser, Behaviour) {
  t.field("poseRoot", &HandPoser::poseRoot);
  t.field("weight", &HandPoser::weight).range(0, 1);
}

// These ranges keep rayHeight and maxDrop from being negative, and LateUpdate still clamps both at
// 0 for values set from code. footOffset may be negative, which lowers the foot's goal.
HL_REGISTER(Grounder, Behaviour) {
  t.field("leftFootBone", &Grounder::leftFootBone);
  t.field("rightFootBone", &Grounder::rightFootBone);
  t.field("rayHeight", &Grounder::rayHeight).range(0, 100);
  t.field("maxDrop", &Grounder::maxDrop).range(0, 100);
  t.field("footOffset", &Grounder::footOffset).range(-10, 10);
  t.field("layers", &Grounder::layers);
}

}  // namespace hl
