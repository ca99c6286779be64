#pragma once
// The IK state characters are posed with, and a small stand-in solver behind it. The state is
// what game code writes: per hand an effector (target, position weight, rotation weight) on
// FullBodyIK, a HandPoser per hand (pose root, enabled), LookAtIK's weight, and a Grounder
// switched on and off by its enabled flag. Each solver is a plain blend applied after
// animation (LateUpdate), not an iterative chain solver.
//
// - Hand effector: the hand bone's world position moves towards the target's by
//   positionWeight (linear) and its world rotation towards the target's by rotationWeight
//   (spherical). The arm above the hand is not bent.
// - Look-at: the head bone's world rotation turns towards "facing the target" (+Z at the
//   target, world up kept) by lookAtWeight.
// - Hand poser: each finger bone's local rotation turns towards that of the bone at the same
//   path under poseRoot by weight.
// - Grounder: each foot is put on the ground found by a ray straight down through it.
//
// Every blend starts from the animation pose. When nothing moved a bone since the solver last
// wrote it (no animator on it), the pose remembered from before that write is used, so the
// blend stays put instead of creeping to the target frame after frame. Disabling a solver
// puts back the animation pose it had overwritten.
#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/core/object.h"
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
  // Puts the bone at its animation pose (taking the current pose as that when something
  // other than the solver moved it) before the solver blends from there.
  void Begin();
  // Records the solver's write.
  void End();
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
  void Bind();
  void SolveHand(detail::BonePose& pose, const IKEffector& effector);
  detail::BonePose leftHand_, rightHand_;
  bool bound_ = false;
};

// Head look: the head bone (a named descendant) turns towards the target by `weight`.
class LookAtIK final : public Behaviour {
 public:
  std::string headBone;
  Ref<Transform> target;
  float weight = 0.0f;

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

  std::vector<IKDebugTarget> DebugTargets() const;

 private:
  void Bind();
  detail::BonePose head_;
  bool bound_ = false;
};

// Copies a finger pose from a reference hand (poseRoot) onto this object's descendants.
class HandPoser final : public Behaviour {
 public:
  Ref<Transform> poseRoot;
  float weight = 1.0f;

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
// animated foot and reaches maxDrop below it; on a hit the foot's height becomes the hit's
// height plus footOffset. Without a hit the foot keeps its animation pose.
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
  void Bind();
  void Ground(detail::BonePose& pose, int foot);
  detail::BonePose feet_[2];
  bool grounded_[2] = {false, false};
  glm::vec3 hits_[2] = {glm::vec3(0.0f), glm::vec3(0.0f)};
  bool bound_ = false;
};

// The debug targets of every active solver in the loaded scenes.
std::vector<IKDebugTarget> CollectIKDebugTargets();

}  // namespace hl
