#pragma once
// The first-person character controller: an upright capsule walked over the physics world by
// the touch-input kit's axes and buttons, with mouse or touch look, jumping, footsteps and
// head bob.
//
// It needs, on its own object, a kinematic RigidBody and an upright CapsuleCollider (their
// size is the character's), and a camera child in `cameraTransform`. Without them it writes
// one error line when it starts and then does nothing at all.
//
// Movement is our own collide-and-slide with ray casts, because a kinematic body passes
// through static geometry: each physics step the capsule is swept sideways by a grid of rays
// (walls stop it a skin width short and it slides along them; walkable slopes and ledges up to
// `stepOffset` do not block), then probed downwards for the ground it stands on and upwards
// for a ceiling. Dynamic bodies stop it like walls. The result goes to the body with
// MovePosition, so triggers and other bodies meet the character where it is. At start a
// dynamic body is made kinematic (with a warning) and the object is turned upright, keeping
// its yaw.
//
// Looking (yaw of the body from "Mouse X", pitch of the camera from "Mouse Y") runs each frame
// and ignores CanControl. The on-screen look area always turns the view; a desktop mouse only
// while the cursor is locked or the right button is held. Everything else runs in the physics
// step and is gated by it: while CanControl is false a step zeroes the movement input, drops
// pending jump and cursor requests, and does nothing else (the character hangs where it is,
// even in the air, and its vertical speed is kept for when control returns).
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/curve.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/physics.h"
#include "platform/scene/asset.h"
#include "platform/scene/audio_clip.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <random>
#include <vector>

namespace hl {

class CapsuleCollider;
class RigidBody;
class Transform;

class FirstPersonController : public Behaviour {
 public:
  bool CanControl = true;

  // Movement, in metres and seconds.
  float walkSpeed = 5.0f;
  float runSpeed = 10.0f;          // while "Run" (left shift on a desktop) is held
  float jumpSpeed = 5.0f;          // upward speed a jump starts with
  float gravityMultiplier = 2.0f;  // of the physics world's gravity, while airborne
  // Downward speed while grounded: ground falling away by up to this much per second (down
  // slopes, small steps) is followed instead of fallen off.
  float stickToGroundForce = 10.0f;
  float stepOffset = 0.3f;   // ledges up to this height are walked onto (at most radius)
  float slopeLimit = 45.0f;  // degrees; steeper ground blocks walking like a wall
  float skinWidth = 0.02f;   // gap kept between the capsule and what it touches
  float groundCheckDistance = 0.05f;
  LayerMask collisionMask = LayerMask::kDefaultRaycastLayers;

  // Looking, in degrees per unit of the "Mouse X" / "Mouse Y" axes.
  Ref<Transform> cameraTransform;
  glm::vec2 lookSensitivity{2.0f, 2.0f};
  float minimumPitch = -85.0f;  // negative looks up
  float maximumPitch = 85.0f;
  // Desktop: a click locks and hides the cursor, Escape releases it.
  bool lockCursor = true;

  // Sounds, on the AudioSource of the same object. A footstep plays each `stepInterval`
  // metres walked on the ground (times `runStepLengthen` while running).
  std::vector<Asset<AudioClip>> footstepSounds;
  Asset<AudioClip> jumpSound;
  Asset<AudioClip> landSound;
  float stepInterval = 1.8f;
  float runStepLengthen = 1.3f;

  // Head bob: the camera child's local position moves by `headBobCurve` (one cycle over
  // 0..1, two footsteps long) times `headBobRange`: x once per cycle, y twice.
  bool useHeadBob = true;
  AnimationCurve headBobCurve = DefaultHeadBobCurve();
  glm::vec2 headBobRange{0.05f, 0.05f};

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDisable() override;

  void SetCanControl(bool on) { CanControl = on; }
  void SetLockCursor(bool on) { lockCursor = on; }

  // State, for game code and tests.
  bool ready() const { return ready_; }
  bool isGrounded() const { return grounded_; }
  bool isJumping() const { return jumping_; }
  bool isRunning() const { return running_; }
  // Stick input of the last physics step, at most length 1 (x right, y forward).
  glm::vec2 movementInput() const { return input_; }
  float verticalSpeed() const { return verticalSpeed_; }
  float pitch() const { return pitch_; }
  float distanceWalked() const { return distanceWalked_; }

  static AnimationCurve DefaultHeadBobCurve();

 private:
  struct Capsule {
    glm::vec3 feet{0.0f};  // lowest point, in world space
    float radius = 0.0f;
    float height = 0.0f;  // at least 2 * radius
  };
  struct Support {
    bool found = false;
    float feetY = 0.0f;  // where the feet rest on it
  };

  bool Resolve();
  Capsule CurrentCapsule() const;
  // Nearest hit along a ray that is not part of this character; false when none.
  bool Cast(const glm::vec3& origin, const glm::vec3& dir, float length, glm::vec3& normal,
            float& distance) const;
  glm::vec3 SlideHorizontally(const Capsule& c, glm::vec3 move) const;
  Support FindSupport(const Capsule& c, float probeBelowFeet) const;
  float ClampRise(const Capsule& c, float rise) const;
  bool Walkable(const glm::vec3& normal) const;
  glm::vec2 LookInput() const;
  void StepCursor();
  void StepFootsteps(float walked);
  void StepHeadBob(float walked, float dt);
  void PlayFootstep();
  void PlaySound(const Asset<AudioClip>& clip);
  void ReleaseCursor();

  Ref<RigidBody> body_;
  Ref<CapsuleCollider> capsule_;
  Ref<AudioSource> audio_;
  // Scratch of the per-frame casts, kept so that moving allocates nothing.
  mutable std::vector<RaycastHit> castHits_;
  mutable std::vector<float> slideHeights_;
  std::vector<int> usableFootsteps_;
  bool ready_ = false;
  bool grounded_ = false;
  bool jumping_ = false;
  bool running_ = false;
  bool jumpRequested_ = false;
  bool lockRequested_ = false;
  bool unlockRequested_ = false;
  bool cursorLockedByUs_ = false;
  glm::vec2 input_{0.0f};
  float verticalSpeed_ = 0.0f;
  float pitch_ = 0.0f;
  float distanceWalked_ = 0.0f;
  float nextStep_ = 0.0f;
  float bobPhase_ = 0.0f;
  glm::vec3 bobOffset_{0.0f};
  glm::vec3 cameraRest_{0.0f};
  int lastFootstep_ = -1;
  std::minstd_rand rng_{0x5eed};
};

}  // namespace hl
