/*
 * Moves a character by combining root motion, direct transform changes and a rigid body. Move is
 * the main path: it makes the direction local, probes the ground, turns the character, takes the
 * grounded or airborne branch and updates the animator. m_IsGrounded ties the steps together,
 * choosing the branch and deciding whether OnAnimatorMove turns animation displacement into
 * velocity. Start must find all three components first, otherwise Move and OnAnimatorMove return
 * at once.
 */
#include "game/player/ground_mechanics.h"

#include "game/core/hub.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/math/math.h"
#include "platform/math/random.h"
#include "platform/physics/physics.h"

#include <cmath>

namespace hl {
namespace {
// Used while rising from a jump; full-length probes could find the ground again on the next call
// and end the jump early.
constexpr float kShortProbe = 0.01f;
const int kForwardParam = AnimationController::StringToHash("Forward");
const int kTurnParam = AnimationController::StringToHash("Turn");
const int kOnGroundParam = AnimationController::StringToHash("OnGround");
const int kCanMoveParam = AnimationController::StringToHash("CanMove");
}  // namespace

void GroundMechanics::Start() {
  m_Rigidbody = GetComponent<RigidBody>();
  m_Animator = GetComponent<AnimationController>();
  m_AudioSource = GetComponent<AudioSource>();
  m_Transform = &transform();
  std::string missing;
  if (!m_Rigidbody) missing += " rigid body,";
  if (!m_Animator) missing += " animation controller,";
  if (!m_AudioSource) missing += " audio source,";
  if (!missing.empty()) {
    // Drops the comma left after the last name.
    missing.pop_back();
    LogErrorf("GroundMechanics on '{}' is missing its{}; it will not move the character", gameObject().path(),
              missing);
    return;
  }
  // Too few sounds are reported but do not stop the setup; only the jump sound is skipped.
  if (PlayerSFX.size() < 2)
    LogErrorf("GroundMechanics on '{}' has {} jump sounds of the two it plays; jumps will be silent",
              gameObject().path(), PlayerSFX.size());
  m_Rigidbody->useGravity = true;
  m_Rigidbody->constraints = RigidbodyConstraints::FreezeRotation;
  // The scene's lengths are copied because SetProbeLengths overwrites the two working fields and
  // needs the originals to restore them.
  m_OrigGroundCheckDistance = m_GroundCheckDistance;
  m_OrigGroundCheckDistanceOffset = m_GroundCheckDistanceOffset;
  ready_ = true;
}

void GroundMechanics::AddFixedUpdate() { AddToFixedTickList(this); }
void GroundMechanics::RemoveFixedUpdate() { RemoveFromFixedTickList(this); }

void GroundMechanics::Move(glm::vec3 move, bool m_Jump) {
  if (!ready_) return;
  isJumping = m_Jump;
  // Only longer vectors are shortened, so a half-pushed stick keeps its 0.5, while (1, 0, 1)
  // becomes about (0.71, 0, 0.71).
  if (glm::length(move) > 1.0f) move = glm::normalize(move);
  move = m_Transform->InverseTransformDirection(move);
  // Runs before m_ForwardAmount is renewed, so the probe spread follows the previous call's value.
  Grounded();
  CanMoveForward = CanMove(m_Transform->forward());
  m_ForwardAmount = CanMoveForward ? move.z : 0.0f;
  // The angle from straight ahead in radians: a local direction of (1, 0, 0) gives about 1.57, and
  // one straight back about 3.14.
  m_TurnAmount = (move.x == 0.0f && move.z == 0.0f) ? 0.0f : std::atan2(move.x, move.z);
  ApplyExtraTurnRotation();
  if (m_IsGrounded)
    HandleGroundedMovement(m_Jump);
  else
    HandleAirborneMovement();
  UpdateAnimator(move);
}

void GroundMechanics::Grounded() {
  Transform& t = *m_Transform;
  // The probes move apart with speed: with the default distances they sit 0.2 ahead and behind at
  // rest and 0.5 at full forward.
  const float d = Lerp(MinDistance, MaxDistance, m_ForwardAmount);
  const glm::vec3 base = t.position() + kUp * m_GroundCheckDistance;
  const glm::vec3 facing = t.forward();
  // The rays start above the position and reach past it by the offset: the defaults 0.2 and 0.1
  // give a ray of 0.3 that finds ground up to 0.1 below.
  const float length = m_GroundCheckDistance + m_GroundCheckDistanceOffset;
  RaycastHit hit;
  bool front = Physics::Raycast(base + facing * d, kDown, hit, length, GroundMask);
  if (front) ForwardPosition = hit.point;
  bool rear = Physics::Raycast(base - facing * d, kDown, hit, length, GroundMask);
  if (rear) BackwardPositon = hit.point;
  // One hit is enough to be grounded. A side that missed contributes its last stored point to the
  // average below.
  if (front || rear) {
    const float target = (ForwardPosition.y + BackwardPositon.y) / 2.0f;
    glm::vec3 p = t.position();
    // Closes part of the height gap each call: a frame of 0.02 s covers 30 percent of it. The cap
    // at 1 keeps a long frame from overshooting the target.
    p.y = Lerp(p.y, target, std::min(1.0f, 15.0f * Time().deltaTime));
    t.setPosition(p);
    m_IsGrounded = true;
    m_Animator->applyRootMotion = true;
  } else {
    m_IsGrounded = false;
    m_Animator->applyRootMotion = false;
  }
  // On the ground the height is set through the transform above, so the body's own vertical
  // movement is frozen; in the air it must be free to fall.
  SetConstraintsPositionY(m_IsGrounded);
  SetProbeLengths(m_IsGrounded);
}

// A hit within the cast distance blocks only the forward amount, so the character can still turn
// away from an obstacle.
bool GroundMechanics::CanMove(glm::vec3 moveDir) {
  return !Physics::Raycast(m_Transform->position() + kUp * ForwarCastHeight, moveDir, ForwarCastDistance);
}

void GroundMechanics::ApplyExtraTurnRotation() {
  const float turnSpeed = Lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, m_ForwardAmount);
  // Standing still with a target at a right angle, 1.57 times the default 180 over 0.02 s turns
  // about 5.7 degrees.
  const float degrees = m_TurnAmount * turnSpeed * Time().deltaTime;
  m_Transform->setRotation(m_Transform->rotation() * AngleAxis(degrees, kUp));
}

void GroundMechanics::HandleGroundedMovement(bool jump) {
  // Requiring the "Grounded" animation state refuses another jump until the controller is back in
  // it.
  if (!jump || !m_Animator->IsInState(0, "Grounded") || !m_IsGrounded) return;
  // The vertical freeze must go first, or it would hold the body against the jump velocity.
  SetConstraintsPositionY(false);
  glm::vec3 v = m_Rigidbody->velocity();
  m_Rigidbody->setVelocity({v.x, m_JumpPower, v.z});
  // Clearing this in the same call also keeps OnAnimatorMove from overwriting the jump velocity.
  m_IsGrounded = false;
  m_Animator->applyRootMotion = false;
  if (PlayerSFX.size() >= 2) {
    m_AudioSource->PlayOneShot(PlayerSFX[static_cast<size_t>(RandomRange(0, 2))]);
  }
  SetProbeLengths(false);
}

void GroundMechanics::HandleAirborneMovement() {
  const glm::vec3 g = Physics::gravity();
  // The body already receives gravity once, so only the surplus is added: a multiplier of 2 adds
  // one more g, and 1 adds nothing.
  m_Rigidbody->AddForce(g * m_GravityMultiplier - g);
  // Probes stay short while rising and return to full length once falling, so that the landing is
  // found.
  SetProbeLengths(m_Rigidbody->velocity().y < 0.0f);
}

void GroundMechanics::UpdateAnimator(glm::vec3 move) {
  const float dt = Time().deltaTime;
  m_Animator->SetFloat(kForwardParam, m_ForwardAmount, 0.1f, dt);
  m_Animator->SetFloat(kTurnParam, m_TurnAmount, 0.1f, dt);
  m_Animator->SetBool(kOnGroundParam, m_IsGrounded);
  m_Animator->SetBool(kCanMoveParam, CanMoveForward);
  const bool moving = move.x != 0.0f || move.y != 0.0f || move.z != 0.0f;
  // The multiplier applies only to movement on the ground; standing and airborne animation play at
  // normal speed.
  m_Animator->speed = (m_IsGrounded && moving) ? m_AnimSpeedMultiplier : 1.0f;
}

void GroundMechanics::SetProbeLengths(bool full) {
  m_GroundCheckDistance = full ? m_OrigGroundCheckDistance : kShortProbe;
  m_GroundCheckDistanceOffset = full ? m_OrigGroundCheckDistanceOffset : kShortProbe;
}

void GroundMechanics::SetConstraintsPositionY(bool freez) {
  if (!m_Rigidbody) return;
  if (freez)
    m_Rigidbody->constraints = RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionY;
  else
    m_Rigidbody->constraints = m_Rigidbody->constraints & ~RigidbodyConstraints::FreezePositionY;
}

void GroundMechanics::OnAnimatorMove() {
  if (!ready_) return;
  const float dt = Time().deltaTime;
  // Velocity is displacement over time: 0.1 in 0.02 s gives 5 per second at multiplier 1. The dt
  // test avoids dividing by zero when time stands still, and in the air the body keeps its own
  // velocity.
  if (m_IsGrounded && dt > 0.0f)
    m_Rigidbody->setVelocity(m_Animator->deltaPosition() * m_MoveSpeedMultiplier / dt);
}

// Tuning values, the mask and the sounds are registered; component references are left out because
// Start finds them.
HL_REGISTER(GroundMechanics, Behaviour) {
  t.field("m_MovingTurnSpeed", &GroundMechanics::m_MovingTurnSpeed);
  t.field("m_StationaryTurnSpeed", &GroundMechanics::m_StationaryTurnSpeed);
  t.field("m_JumpPower", &GroundMechanics::m_JumpPower);
  t.field("m_GravityMultiplier", &GroundMechanics::m_GravityMultiplier);
  t.field("m_MoveSpeedMultiplier", &GroundMechanics::m_MoveSpeedMultiplier);
  t.field("m_AnimSpeedMultiplier", &GroundMechanics::m_AnimSpeedMultiplier);
  t.field("m_GroundCheckDistance", &GroundMechanics::m_GroundCheckDistance).range(0, 100);
  t.field("m_GroundCheckDistanceOffset", &GroundMechanics::m_GroundCheckDistanceOffset).range(0, 100);
  t.field("MinDistance", &GroundMechanics::MinDistance);
  t.field("MaxDistance", &GroundMechanics::MaxDistance);
  t.field("GroundMask", &GroundMechanics::GroundMask);
  t.field("ForwarCastHeight", &GroundMechanics::ForwarCastHeight);
  t.field("ForwarCastDistance", &GroundMechanics::ForwarCastDistance).range(0, 1000);
  t.field("PlayerSFX", &GroundMechanics::PlayerSFX);
}

}  // namespace hl
