#include "platform/fpc/first_person_controller.h"

#include "platform/core/curve_codec.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/input/touch_input.h"
#include "platform/math/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace hl {

namespace {

constexpr float kTwoPi = 6.28318530718f;
// Lateral offsets of the sideways rays, as shares of the capsule's width at their height: out
// far enough to catch corners, inside so each ray starts within the capsule (and so never sees
// it). Things thinner than the gaps between rays can slip in between.
constexpr float kSideRays[] = {0.0f, -0.5f, 0.5f, -0.9f, 0.9f};
constexpr float kProbeRays = 0.6f;  // the same for the ground and head probes, of the radius
constexpr int kSlideIterations = 3;
constexpr float kHeadBobReturn = 8.0f;  // per second, towards the rest position

float HalfWidthAt(float radius, float height, float y) {
  float off = 0.0f;
  if (y < radius)
    off = radius - y;
  else if (y > height - radius)
    off = y - (height - radius);
  return std::sqrt(std::max(0.0f, radius * radius - off * off));
}

// Ray start offsets in the horizontal plane: the centre and four around it.
std::array<glm::vec3, 5> ProbeOffsets(float radius) {
  const float s = radius * kProbeRays;
  return {glm::vec3(0.0f), glm::vec3(s, 0, 0), glm::vec3(-s, 0, 0), glm::vec3(0, 0, s), glm::vec3(0, 0, -s)};
}

}  // namespace

AnimationCurve FirstPersonController::DefaultHeadBobCurve() {
  // One sine period over 0..1, with its own slopes so the keys give a smooth wave.
  AnimationCurve c;
  c.keys = {{0.0f, 0.0f, kTwoPi, kTwoPi},
            {0.25f, 1.0f, 0.0f, 0.0f},
            {0.5f, 0.0f, -kTwoPi, -kTwoPi},
            {0.75f, -1.0f, 0.0f, 0.0f},
            {1.0f, 0.0f, kTwoPi, kTwoPi}};
  return c;
}

void FirstPersonController::Start() { ready_ = Resolve(); }

bool FirstPersonController::Resolve() {
  body_ = GetComponent<RigidBody>();
  capsule_ = GetComponent<CapsuleCollider>();
  audio_ = GetComponent<AudioSource>();
  std::vector<std::string> missing;
  if (!body_) missing.push_back("a RigidBody");
  if (!capsule_) missing.push_back("a CapsuleCollider");
  if (!cameraTransform) missing.push_back("its cameraTransform");
  if (!missing.empty()) {
    std::string list = missing[0];
    for (size_t i = 1; i < missing.size(); ++i)
      list += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
    LogErrorf("FirstPersonController on '{}' is missing {}; it stays idle", gameObject().path(), list);
    return false;
  }
  Transform* cam = cameraTransform.get();
  if (cam == &transform() || !cam->IsChildOf(&transform())) {
    LogErrorf(
        "FirstPersonController on '{}': cameraTransform '{}' is not a child of it; it "
        "stays idle",
        gameObject().path(), cam->gameObject().path());
    return false;
  }
  if (capsule_->direction != 1) {
    LogErrorf(
        "FirstPersonController on '{}': the CapsuleCollider must stand upright "
        "(direction 1, not {}); it stays idle",
        gameObject().path(), capsule_->direction.get());
    return false;
  }
  // Only yaw: a tilted body would tilt the capsule the probes take as upright.
  const float yaw = EulerAngles(transform().rotation()).y;
  transform().setRotation(AngleAxis(yaw, kUp));
  if (!body_->isKinematic) {
    LogWarningf(
        "FirstPersonController on '{}' moves its RigidBody itself; the body is made "
        "kinematic",
        gameObject().path());
    body_->isKinematic = true;
  }
  if (!audio_ && (jumpSound || landSound ||
                  std::any_of(footstepSounds.begin(), footstepSounds.end(),
                              [](const Asset<AudioClip>& a) { return bool(a); })))
    LogWarningf("FirstPersonController on '{}' has sounds but no AudioSource; they stay silent",
                gameObject().path());

  float p = EulerAngles(cam->localRotation()).x;
  pitch_ = Clamp(p > 180.0f ? p - 360.0f : p, minimumPitch, maximumPitch);
  cam->setLocalRotation(AngleAxis(pitch_, kRight));
  cameraRest_ = cam->localPosition();
  bobOffset_ = glm::vec3(0.0f);
  nextStep_ = distanceWalked_ + stepInterval;
  grounded_ = FindSupport(CurrentCapsule(), groundCheckDistance + skinWidth).found;
  return true;
}

// ---- each frame: looking, and latching one-frame presses for the next physics step -------

void FirstPersonController::Update() {
  if (!ready_) return;
  Transform* cam = cameraTransform.get();
  if (!cam) return;  // the physics step reports it
  const glm::vec2 look = LookInput();
  const float mx = look.x, my = look.y;
  if (mx != 0.0f) transform().Rotate(kUp, mx * lookSensitivity.x);
  if (my != 0.0f) {
    pitch_ = Clamp(pitch_ - my * lookSensitivity.y, minimumPitch, maximumPitch);
    cam->setLocalRotation(AngleAxis(pitch_, kRight));
  }
  if (!CanControl) return;
  // Physics steps do not come every frame, so presses wait here for the next one.
  if (TouchInput::GetButtonDown("Jump")) jumpRequested_ = true;
  if (TouchInput::keyboardAndMouseActive()) {
    // A click on the HUD is for the HUD.
    if (Input::GetMouseButtonDown(0) && !UISystem::IsPointerOverWidget()) lockRequested_ = true;
    if (Input::GetKeyDown(Key::Escape)) unlockRequested_ = true;
  }
}

glm::vec2 FirstPersonController::LookInput() const {
  glm::vec2 look(TouchInput::GetVirtualAxis("Mouse X"), TouchInput::GetVirtualAxis("Mouse Y"));
  // A free cursor on its way to a button must not turn the view.
  const bool mouseLooks = Input::cursorLockState() == CursorLockMode::Locked || Input::GetMouseButton(1);
  if (TouchInput::keyboardAndMouseActive() && mouseLooks)
    look += glm::vec2(Input::GetAxis("Mouse X"), Input::GetAxis("Mouse Y"));
  return look;
}

// ---- each physics step: movement, sounds, head bob, cursor -------------------------------

void FirstPersonController::FixedUpdate() {
  if (!ready_) return;
  if (!body_ || !capsule_ || !cameraTransform) {
    LogErrorf(
        "FirstPersonController on '{}' lost its RigidBody, CapsuleCollider or camera; it "
        "stays idle",
        gameObject().path());
    ready_ = false;
    return;
  }
  if (!CanControl) {
    input_ = glm::vec2(0.0f);
    jumpRequested_ = lockRequested_ = unlockRequested_ = false;
    return;
  }
  const float dt = Time().deltaTime;
  StepCursor();

  glm::vec2 in(TouchInput::GetAxis("Horizontal"), TouchInput::GetAxis("Vertical"));
  if (glm::length(in) > 1.0f) in = glm::normalize(in);
  input_ = in;
  running_ = TouchInput::GetButton("Run");
  const float speed = running_ ? runSpeed : walkSpeed;
  Transform& t = transform();
  const glm::vec3 forward = Normalized(glm::vec3(t.forward().x, 0.0f, t.forward().z));
  const glm::vec3 right = Normalized(glm::vec3(t.right().x, 0.0f, t.right().z));
  const glm::vec3 wish = (forward * in.y + right * in.x) * speed;

  const bool wasGrounded = grounded_;
  const bool jumped = grounded_ && jumpRequested_;
  jumpRequested_ = false;
  if (jumped) {
    verticalSpeed_ = jumpSpeed;
    jumping_ = true;
    PlaySound(jumpSound);
  } else if (grounded_) {
    verticalSpeed_ = -stickToGroundForce;
  } else {
    verticalSpeed_ += Physics::gravity().y * gravityMultiplier * dt;
  }

  Capsule c = CurrentCapsule();
  const glm::vec3 pivotToFeet = c.feet - t.position();
  const glm::vec3 moved = SlideHorizontally(c, wish * dt);
  c.feet += moved;

  float dy = verticalSpeed_ * dt;
  if (dy > 0.0f) {
    const float allowed = ClampRise(c, dy);
    if (allowed < dy) verticalSpeed_ = 0.0f;  // head bump
    dy = allowed;
  }
  // On the ground the feet follow ground that falls away by what the stick-down speed covers
  // in a step (down slopes and small steps); in the air the probe covers this step's fall.
  const bool walking = wasGrounded && !jumped;
  const float below = (walking ? std::max(0.0f, stickToGroundForce * dt) : std::max(0.0f, -dy)) +
                      groundCheckDistance + skinWidth;
  const Support s = FindSupport(c, below);
  if (walking && !s.found) {
    verticalSpeed_ = 0.0f;  // walked off an edge: the fall starts from rest, not at stick speed
    dy = 0.0f;
  }
  const float freeY = c.feet.y + dy;
  grounded_ = s.found && verticalSpeed_ <= 0.0f;
  if (grounded_)
    c.feet.y = s.feetY;
  else
    c.feet.y = s.found ? std::max(freeY, s.feetY) : freeY;  // never sink into the ground
  if (grounded_) jumping_ = false;
  if (grounded_ && !wasGrounded) {
    verticalSpeed_ = 0.0f;
    nextStep_ = distanceWalked_ + stepInterval;
    PlaySound(landSound);
  }

  // Standing still leaves the body alone, so what rests against it can fall asleep.
  const glm::vec3 target = c.feet - pivotToFeet;
  if (target != t.position()) body_->MovePosition(target);

  const float walked = grounded_ ? glm::length(glm::vec2(moved.x, moved.z)) : 0.0f;
  StepFootsteps(walked);
  StepHeadBob(walked, dt);
}

void FirstPersonController::OnDisable() {
  jumpRequested_ = lockRequested_ = unlockRequested_ = false;
  ReleaseCursor();
}

// ---- geometry ----------------------------------------------------------------------------

FirstPersonController::Capsule FirstPersonController::CurrentCapsule() const {
  const Transform& t = transform();
  const glm::vec3 scale = glm::abs(t.lossyScale());
  Capsule c;
  c.radius = std::max(0.001f, capsule_->radius * std::max(scale.x, scale.z));
  c.height = std::max(capsule_->height * scale.y, 2.0f * c.radius);
  c.feet = t.TransformPoint(capsule_->center) - glm::vec3(0.0f, c.height * 0.5f, 0.0f);
  return c;
}

bool FirstPersonController::Walkable(const glm::vec3& normal) const {
  return normal.y >= std::cos(glm::radians(Clamp(slopeLimit, 0.0f, 90.0f))) - 1e-4f;
}

bool FirstPersonController::Cast(const glm::vec3& origin, const glm::vec3& dir, float length,
                                 glm::vec3& normal, float& distance) const {
  // Rays start inside our own capsule, which they do not see; parts of our body on child
  // objects they would, so those are skipped by body.
  Physics::RaycastAll(origin, dir, castHits_, length, collisionMask, QueryTriggerInteraction::Ignore);
  for (const RaycastHit& h : castHits_) {
    if (h.rigidbody == body_ || h.collider.get() == capsule_.get()) continue;
    normal = h.normal;
    distance = h.distance;
    return true;
  }
  return false;
}

glm::vec3 FirstPersonController::SlideHorizontally(const Capsule& c, glm::vec3 move) const {
  move.y = 0.0f;
  const glm::vec3 wanted = Normalized(move);
  if (wanted == kZero) return kZero;
  const float r = c.radius, h = c.height;
  const float step = Clamp(stepOffset, 0.0f, r);
  // Below the lowest ray lie ledges the ground probe steps onto; the rest are at most a
  // radius apart up to the top cap.
  std::vector<float>& heights = slideHeights_;
  heights.assign(1, std::min(step + 0.01f, h * 0.5f));
  const int bands = std::max(1, static_cast<int>(std::ceil((h - 2.0f * r) / r)));
  for (int i = 0; i <= bands; ++i)
    heights.push_back(r + (h - 2.0f * r) * static_cast<float>(i) / static_cast<float>(bands));
  heights.push_back(h - 0.3f * r);
  glm::vec3 total(0.0f);
  glm::vec3 remaining = move;
  for (int iter = 0; iter < kSlideIterations; ++iter) {
    const float dist = glm::length(remaining);
    if (dist < 1e-6f) break;
    const glm::vec3 dir = remaining / dist;
    const glm::vec3 side = glm::normalize(glm::cross(kUp, dir));
    float allowed = dist;
    glm::vec3 wall(0.0f);
    float wallY = 0.0f;
    for (float y : heights) {
      const float w = HalfWidthAt(r, h, y);
      for (float k : kSideRays) {
        const float off = k * w;
        const float reach = std::sqrt(std::max(0.0f, w * w - off * off));
        const glm::vec3 origin = c.feet + total + glm::vec3(0.0f, y, 0.0f) + side * off;
        glm::vec3 n;
        float d;
        if (!Cast(origin, dir, reach + dist + skinWidth, n, d)) continue;
        if (Walkable(n)) continue;  // rising ground: the ground probe lifts us onto it
        const float a = std::max(0.0f, d - reach - skinWidth);
        if (a < allowed) {
          allowed = a;
          wall = n;
          wallY = y;
        }
      }
    }
    total += dir * allowed;
    if (wall == kZero) break;
    const glm::vec3 n = Normalized(glm::vec3(wall.x, 0.0f, wall.z));
    if (n == kZero) break;
    // A few rays only approximate the capsule, so a slanted approach can end inside the skin:
    // measure straight at the wall and step back out to the skin.
    {
      const float w = HalfWidthAt(r, h, wallY);
      glm::vec3 wn;
      float d;
      if (Cast(c.feet + total + glm::vec3(0.0f, wallY, 0.0f), -n, w + skinWidth, wn, d))
        total += n * std::min(w + skinWidth - d, 0.5f * r);
    }
    remaining = dir * (dist - allowed);
    remaining -= n * glm::dot(remaining, n);
    // Sliding never turns us back against the stick (corners would make us jitter).
    if (glm::dot(remaining, wanted) <= 1e-6f) break;
  }
  return total;
}

FirstPersonController::Support FirstPersonController::FindSupport(const Capsule& c,
                                                                  float probeBelowFeet) const {
  const float r = c.radius;
  Support best;
  for (const glm::vec3& off : ProbeOffsets(r)) {
    const glm::vec3 origin = c.feet + glm::vec3(0.0f, r, 0.0f) + off;
    glm::vec3 n;
    float d;
    if (!Cast(origin, kDown, r + probeBelowFeet, n, d)) continue;
    // The sphere at the bottom of the capsule resting on the point hit.
    const float lateral = glm::length(off);
    const float feetY = origin.y - d + std::sqrt(std::max(0.0f, r * r - lateral * lateral)) - r;
    if (feetY < c.feet.y - probeBelowFeet) continue;
    if (!best.found || feetY > best.feetY) best = {true, feetY};
  }
  return best;
}

float FirstPersonController::ClampRise(const Capsule& c, float rise) const {
  const float r = c.radius;
  float allowed = rise;
  for (const glm::vec3& off : ProbeOffsets(r)) {
    const glm::vec3 origin = c.feet + glm::vec3(0.0f, c.height - r, 0.0f) + off;
    const float lateral = glm::length(off);
    const float reach = std::sqrt(std::max(0.0f, r * r - lateral * lateral));
    glm::vec3 n;
    float d;
    if (Cast(origin, kUp, reach + rise + skinWidth, n, d))
      allowed = std::min(allowed, std::max(0.0f, d - reach - skinWidth));
  }
  return allowed;
}

// ---- cursor, footsteps, head bob ---------------------------------------------------------

void FirstPersonController::StepCursor() {
  const bool lock = lockRequested_, unlock = unlockRequested_;
  lockRequested_ = unlockRequested_ = false;
  if (!TouchInput::keyboardAndMouseActive()) return;
  if (!lockCursor) {
    ReleaseCursor();
    return;
  }
  if (lock) {
    Input::SetCursorLockState(CursorLockMode::Locked);
    Input::SetCursorVisible(false);
    cursorLockedByUs_ = true;
  }
  if (unlock) {
    Input::SetCursorLockState(CursorLockMode::None);
    Input::SetCursorVisible(true);
    cursorLockedByUs_ = false;
  }
}

void FirstPersonController::ReleaseCursor() {
  if (!cursorLockedByUs_) return;
  cursorLockedByUs_ = false;
  if (!Engine::exists() || !Engine::current().system<Input>()) return;
  Input::SetCursorLockState(CursorLockMode::None);
  Input::SetCursorVisible(true);
}

void FirstPersonController::StepFootsteps(float walked) {
  if (!(walked > 0.0f)) return;
  distanceWalked_ += walked;
  if (distanceWalked_ < nextStep_) return;
  PlayFootstep();
  const float interval = stepInterval * (running_ ? runStepLengthen : 1.0f);
  // A bad interval must not make every step a footstep forever.
  nextStep_ = distanceWalked_ + std::max(0.01f, interval);
}

void FirstPersonController::PlayFootstep() {
  std::vector<int>& usable = usableFootsteps_;
  usable.clear();
  for (int i = 0; i < static_cast<int>(footstepSounds.size()); ++i)
    if (footstepSounds[i] && i != lastFootstep_) usable.push_back(i);
  if (usable.empty() && lastFootstep_ >= 0 && lastFootstep_ < static_cast<int>(footstepSounds.size()))
    usable.push_back(lastFootstep_);  // only one clip: it repeats
  if (usable.empty()) return;
  lastFootstep_ = usable[std::uniform_int_distribution<size_t>(0, usable.size() - 1)(rng_)];
  PlaySound(footstepSounds[lastFootstep_]);
}

void FirstPersonController::PlaySound(const Asset<AudioClip>& clip) {
  if (clip && audio_) audio_->PlayOneShot(clip);
}

void FirstPersonController::StepHeadBob(float walked, float dt) {
  Transform* cam = cameraTransform.get();
  glm::vec3 offset = bobOffset_;
  if (useHeadBob && walked > 0.0f) {
    const float cycle = 2.0f * std::max(0.01f, stepInterval * (running_ ? runStepLengthen : 1.0f));
    bobPhase_ = Repeat(bobPhase_ + walked / cycle, 1.0f);
    offset = glm::vec3(headBobCurve.Evaluate(bobPhase_) * headBobRange.x,
                       headBobCurve.Evaluate(Repeat(2.0f * bobPhase_, 1.0f)) * headBobRange.y, 0.0f);
  } else if (offset != kZero) {
    offset = Lerp(offset, kZero, Clamp01(dt * kHeadBobReturn));
    if (glm::length(offset) < 1e-4f) offset = kZero;
  }
  if (offset == bobOffset_) return;
  bobOffset_ = offset;
  cam->setLocalPosition(cameraRest_ + offset);
}

HL_REGISTER(FirstPersonController, Behaviour) {
  t.field("CanControl", &FirstPersonController::CanControl);
  t.field("walkSpeed", &FirstPersonController::walkSpeed).range(0, 1000);
  t.field("runSpeed", &FirstPersonController::runSpeed).range(0, 1000);
  t.field("jumpSpeed", &FirstPersonController::jumpSpeed).range(0, 1000);
  t.field("gravityMultiplier", &FirstPersonController::gravityMultiplier).range(0, 100);
  t.field("stickToGroundForce", &FirstPersonController::stickToGroundForce).range(0, 1000);
  t.field("stepOffset", &FirstPersonController::stepOffset).range(0, 100);
  t.field("slopeLimit", &FirstPersonController::slopeLimit).range(0, 90);
  t.field("skinWidth", &FirstPersonController::skinWidth).range(0, 1);
  t.field("groundCheckDistance", &FirstPersonController::groundCheckDistance).range(0, 10);
  t.field("collisionMask", &FirstPersonController::collisionMask);
  t.field("cameraTransform", &FirstPersonController::cameraTransform);
  t.field("lookSensitivity", &FirstPersonController::lookSensitivity);
  t.field("minimumPitch", &FirstPersonController::minimumPitch).range(-90, 90);
  t.field("maximumPitch", &FirstPersonController::maximumPitch).range(-90, 90);
  t.field("lockCursor", &FirstPersonController::lockCursor);
  t.field("footstepSounds", &FirstPersonController::footstepSounds);
  t.field("jumpSound", &FirstPersonController::jumpSound);
  t.field("landSound", &FirstPersonController::landSound);
  t.field("stepInterval", &FirstPersonController::stepInterval).range(0.01, 1000);
  t.field("runStepLengthen", &FirstPersonController::runStepLengthen).range(0.01, 100);
  t.field("useHeadBob", &FirstPersonController::useHeadBob);
  t.field("headBobCurve", &FirstPersonController::headBobCurve);
  t.field("headBobRange", &FirstPersonController::headBobRange);
  t.op("SetCanControl", &FirstPersonController::SetCanControl);
  t.op("SetLockCursor", &FirstPersonController::SetLockCursor);
}

}  // namespace hl
