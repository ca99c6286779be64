#pragma once
// Third-person ground movement by root motion: turns towards the desired direction, keeps to
// the ground with two downward probes, jumps, adds extra gravity in the air and feeds the
// animation controller. Called once per frame by the input manager through Move.
#include "game/core/callback_list.h"
#include "platform/anim/animation_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/asset.h"
#include "platform/scene/audio_clip.h"

#include <glm/glm.hpp>

#include <vector>

namespace hl {

class GroundMechanics final : public Behaviour, public IFixedUpdateOptimizer {
 public:
  bool CanMoveForward = false;
  float m_MovingTurnSpeed = 360.0f;
  float m_StationaryTurnSpeed = 180.0f;
  float m_JumpPower = 12.0f;
  float m_GravityMultiplier = 2.0f;
  float m_MoveSpeedMultiplier = 1.0f;
  float m_AnimSpeedMultiplier = 1.0f;
  float m_GroundCheckDistance = 0.2f;
  float m_GroundCheckDistanceOffset = 0.1f;
  float MinDistance = 0.2f;
  float MaxDistance = 0.5f;
  LayerMask GroundMask;
  float ForwarCastHeight = 0.0f;
  float ForwarCastDistance = 0.0f;
  Ref<RigidBody> m_Rigidbody;
  Ref<AnimationController> m_Animator;
  bool m_IsGrounded = false;
  float m_TurnAmount = 0.0f;
  float m_ForwardAmount = 0.0f;
  Ref<Transform> m_Transform;
  glm::vec3 ForwardPosition{0.0f};
  glm::vec3 BackwardPositon{0.0f};
  bool sprintActive = false;
  float m_OrigGroundCheckDistance = 0.0f;
  float m_OrigGroundCheckDistanceOffset = 0.0f;
  std::vector<Asset<AudioClip>> PlayerSFX;
  Ref<AudioSource> m_AudioSource;
  bool isJumping = false;

  void Start() override;
  void OnEnable() override { AddFixedUpdate(); }
  void OnDisable() override { RemoveFixedUpdate(); }
  bool TakesRootMotion() const override { return true; }
  void OnAnimatorMove() override;

  void AddFixedUpdate() override;
  void RemoveFixedUpdate() override;
  void FixedTickUpdate() override {}

  void Move(glm::vec3 move, bool m_Jump);
  void Grounded();
  bool CanMove(glm::vec3 moveDir);
  void ApplyExtraTurnRotation();
  void HandleGroundedMovement(bool jump);
  void HandleAirborneMovement();
  void UpdateAnimator(glm::vec3 move);
  void SetConstraintsPositionY(bool freez);

 private:
  // Full: the scene's probe lengths; otherwise the short 0.01 probes of a jump.
  void SetProbeLengths(bool full);
  bool ready_ = false;  // the body, controller and audio source were found at start
};

}  // namespace hl
