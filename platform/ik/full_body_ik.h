#pragma once
// The IK state characters are posed with, and the solvers behind it. The state is what game
// code writes: per hand an effector (target, position weight, rotation weight) on FullBodyIK,
// a HandPoser per hand (pose root, enabled), LookAtIK's weight, and a Grounder switched on and
// off by its enabled flag. The solvers run after animation (LateUpdate):
//
// - Hand effector: analytic two-bone IK on the hand's parent (lower arm) and grandparent
//   (upper arm). The hand reaches the point position-weight of the way from its animated
//   position to the target's, the elbow bending towards a natural side (down, back and out
//   from the character); an unreachable point gets the arm stretched straight at it. The hand
//   then turns towards the target's rotation by the rotation weight.
// - Look-at: the head and its parent (the neck) turn so the head faces the target, limited to
//   maxAngle from the facing of the bone above the neck, blended in by weight.
// - Hand poser: each finger bone's local rotation turns towards that of the bone at the same
//   path under poseRoot by weight.
// - Grounder: per foot a ray down finds the ground; the foot moves up or down by the ground's
//   height against the character's own, the hips (the upper legs' parent) are lowered as far
//   as the lower foot needs, and two-bone leg IK puts each foot there.
//
// Every solver starts from the animation pose. When nothing moved a bone since the solver last
// wrote it (no animator on it), the pose remembered from before that write is used, so the
// solve stays put instead of creeping frame after frame. Disabling a solver puts back the
// animation pose it had overwritten.
#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/core/object.h"
#include "platform/ik/ik_solvers.h"
#include "platform/physics/layer_mask.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

namespace hl {

class Transform;

namespace detail {
// One bone's animation pose under a solver.
class BonePose {
 public:
  // Binds a bone (null unbinds; rebinding another bone forgets the old pose).
  void Bind(Transform* bone);
  Transform* bone() const { return bone_.get(); }
  // Puts the bone (bone(), looked up once by the solver for the whole solve) at its animation
  // pose, taking the current pose as that when something other than the solver moved it,
  // before the solver blends from there.
  void Begin(Transform& bone);
  // Records the solver's write.
  void End(const Transform& bone);
  // Puts the animation pose back when the solver's write is still in place.
  void Restore();

 private:
  Ref<Transform> bone_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool written_ = false;
  uint64_t writtenVersion_ = 0;
};
}  // namespace detail

// A point the frontend draws for the solvers: effector and look targets, foot ground hits.
struct IKDebugTarget {
  std::string label;  // "<object>/leftHand", "<object>/lookAt", "<object>/leftFoot", ...
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float weight = 0.0f;  // position weight for hands, look weight, 1 for a grounded foot
};

// Where a hand is pulled to. Weights are 0..1 (read clamped); without a target the hand keeps
// its animation pose whatever the weights. Scene data: {"target": {"ref": "cup"},
// "positionWeight": 1, "rotationWeight": 0}.
struct IKEffector {
  Ref<Transform> target;
  float positionWeight = 0.0f;
  float rotationWeight = 0.0f;
};
template <>
struct FieldCodec<IKEffector> {
  static Json Schema();
  static void Read(const Json& j, IKEffector& out, FieldContext& ctx);
  static Json Write(const IKEffector& e);
};

// Bones are named descendants of the component's object (searched depth-first).
class FullBodyIK final : public Behaviour {
 public:
  std::string leftHandBone;
  IKEffector leftHand;
  std::string rightHandBone;
  IKEffector rightHand;

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

  std::vector<IKDebugTarget> DebugTargets() const;

 private:
  // The hand and the two bones above it.
  struct Arm {
    detail::BonePose upper, lower, hand;
  };
  void Bind();
  void BindArm(Arm& arm, const char* field, const std::string& name);
  void SolveHand(Arm& arm, const IKEffector& effector, float side);
  Arm left_, right_;
  bool bound_ = false;
};

// Head look: the head bone (a named descendant) and its neck turn towards the target by
// `weight`, never more than maxAngle degrees from the body's facing.
class LookAtIK final : public Behaviour {
 public:
  std::string headBone;
  Ref<Transform> target;
  float weight = 0.0f;
  float maxAngle = 70.0f;

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

  std::vector<IKDebugTarget> DebugTargets() const;

 private:
  void Bind();
  detail::BonePose head_, neck_;
  DirectionLimit limit_;  // of maxAngle, taken again when it changes
  bool bound_ = false;
};

// Copies a finger pose from a reference hand (poseRoot) onto this object's descendants.
class HandPoser final : public Behaviour {
 public:
  Ref<Transform> poseRoot;
  float weight = 1.0f;

  // Room for a pair per bone below the hand, so that matching a new pose allocates nothing.
  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;
  // Fingers matched to the current pose root (for tests and tools).
  size_t matchedBones() const { return bones_.size(); }

 private:
  struct Pair {
    detail::BonePose pose;
    Ref<Transform> reference;
  };
  void Match();
  void RestoreAll();
  std::vector<Pair> bones_;
  Ref<Transform> matchedRoot_;
};

// Foot grounding; its enabled flag switches it. Each foot's ray starts rayHeight above the
// animated foot and reaches maxDrop below it; on a hit the foot moves by the hit's height
// above the character's object, plus footOffset. Without a hit the foot keeps its animation
// pose. A foot without two bones above it is moved on its own, with no leg IK.
class Grounder final : public Behaviour {
 public:
  std::string leftFootBone;
  std::string rightFootBone;
  float rayHeight = 0.5f;
  float maxDrop = 0.5f;
  float footOffset = 0.0f;
  LayerMask layers = LayerMask::kDefaultRaycastLayers;

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

  std::vector<IKDebugTarget> DebugTargets() const;

 private:
  struct Leg {
    detail::BonePose upper, lower, foot;
  };
  void Bind();
  void BindLeg(Leg& leg, const char* field, const std::string& name);
  Leg legs_[2];
  detail::BonePose hips_;
  bool grounded_[2] = {false, false};
  glm::vec3 hits_[2] = {glm::vec3(0.0f), glm::vec3(0.0f)};
  bool bound_ = false;
};

// The debug targets of every active solver in the loaded scenes.
std::vector<IKDebugTarget> CollectIKDebugTargets();

}  // namespace hl
