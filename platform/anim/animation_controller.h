#pragma once
// The animation controller: runs a controller asset's state machine on one scene object.
// Parameters (float with damping, int, bool, trigger), layers of states with transitions and
// cross-fades, state scripts, clip events, playback speed and root motion. Evaluated once per
// frame by the AnimationSystem, after routines.
//
// Root motion: each update's deltaPosition (world) and deltaRotation (in the object's own
// frame: apply as rotation * deltaRotation) come from the current clips, blended across a
// transition, from layer 0 only. With applyRootMotion on, components on the same object that
// TakesRootMotion() get OnAnimatorMove() and apply it themselves; with none, the controller
// moves the transform. With applyRootMotion off nothing is moved (the deltas are still there).
//
// Skeleton: with an avatar, the bones it names are found once by name under the object (when
// the avatar or the asset changes) and every update writes the local rotations of those some
// clip of the asset drives (and the positions of those some clip moves) from the clips' bone
// curves: layer 0's current state, cross-faded into the next by the transition's progress,
// then each further layer on top by its weight, on the bones its clips drive and its mask
// allows. A driven bone the playing states leave out takes the pose it had when it was bound.
// Bones no clip drives are never written. Position keys and root motion are scaled by the
// figure's size against the avatar (its first bone's offset against the avatar's).
//
// Component fields: clips may carry curves on animated fields of components on the object or
// under it (UI positions, alphas, colours; see animation_clip.h), bound once per asset and
// written by every update from each layer's states like the bones, blended across a transition.
//
// Without a controller asset nothing is evaluated; parameters can still be set and read back.
// Changing the asset (the field or setRuntimeAnimatorController) starts the new one from its
// defaults. Ids from StringToHash avoid per-frame string lookups; plain names work as well.
#include "platform/anim/animator_controller_asset.h"
#include "platform/anim/field_animation.h"
#include "platform/anim/pose.h"
#include "platform/anim/state_script.h"
#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/scene/asset.h"
#include "platform/scene/avatar.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace hl {

enum class AnimatorUpdateMode { Normal, UnscaledTime };
template <>
struct EnumNames<AnimatorUpdateMode> {
  static constexpr std::array names{"Normal", "UnscaledTime"};
};

struct AnimatorStateInfo {
  std::string name;
  int nameHash = 0;
  float normalizedTime = 0.0f;  // time / length; its whole part counts the loops played
  float length = 0.0f;          // seconds of the state's clip
  float speed = 1.0f;           // the state's speed times its speed parameter
  bool loop = false;
  bool valid = false;  // false when there is no such layer or no asset

  bool IsName(std::string_view n) const { return valid && name == n; }
};

class AnimationController : public Behaviour {
 public:
  static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

  Asset<AnimatorControllerAsset> controller;
  // The skeleton the clips pose; states, parameters and root motion run the same without one.
  Asset<Avatar> avatar;
  bool applyRootMotion = false;
  float speed = 1.0f;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

  AnimationController();
  ~AnimationController() override;

  static int StringToHash(std::string_view name) { return AnimatorHash(name); }

  // ---- the asset ----
  const Asset<AnimatorControllerAsset>& runtimeAnimatorController() const { return controller; }
  void setRuntimeAnimatorController(Asset<AnimatorControllerAsset> asset);
  void setAvatar(Asset<Avatar> a) { avatar = std::move(a); }
  bool hasController();
  // Back to the asset's default states and parameter values.
  void Rebind();

  // ---- parameters ----
  void SetFloat(std::string_view name, float value);
  void SetFloat(int id, float value);
  // Moves the value towards `value`, critically damped over dampTime seconds.
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
  void SetFloat(int id, float value, float dampTime, float deltaTime);
  float GetFloat(std::string_view name);
  float GetFloat(int id);
  void SetBool(std::string_view name, bool value);
  void SetBool(int id, bool value);
  bool GetBool(std::string_view name);
  bool GetBool(int id);
  void SetInteger(std::string_view name, int value);
  void SetInteger(int id, int value);
  int GetInteger(std::string_view name);
  int GetInteger(int id);
  // A trigger stays set until a transition that tests it fires, or ResetTrigger.
  void SetTrigger(std::string_view name);
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int id);
  bool HasParameter(std::string_view name);

  // ---- states ----
  // Jumps to a state at once. layer -1 takes the first layer that has the state. With
  // kKeepTime a state that is already playing keeps playing; another starts at 0.
  void Play(std::string_view state, int layer = -1, float normalizedTime = kKeepTime);
  void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
  // Blends into a state over a fraction of the current state's length.
  void CrossFade(std::string_view state, float normalizedDuration, int layer = -1,
                 float normalizedTimeOffset = 0.0f);
  // Blends into a state over `seconds`.
  void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1,
                            float fixedTimeOffset = 0.0f);
  bool IsInState(int layer, std::string_view state);
  bool IsInTransition(int layer);
  // During a transition the current state is the one being left.
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer);
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer);

  int layerCount();
  std::string GetLayerName(int layer);
  int GetLayerIndex(std::string_view name);  // -1 when unknown
  float GetLayerWeight(int layer);
  void SetLayerWeight(int layer, float weight);

  // ---- root motion of the latest update ----
  const glm::vec3& deltaPosition() const { return deltaPosition_; }
  const glm::quat& deltaRotation() const { return deltaRotation_; }
  // deltaPosition over the update's time; zero for an update of no time.
  glm::vec3 velocity() const;

  // ---- scene-bound ----
  void PlayOp(const std::string& state) { Play(state); }
  void SetBoolTrue(const std::string& name) { SetBool(name, true); }
  void SetBoolFalse(const std::string& name) { SetBool(name, false); }

  // The bone object bound to an avatar bone, or null (for tests and tools).
  Transform* boneTransform(int bone) const;
  // The pose written by the latest update (empty without a skeleton).
  const Pose& pose() const { return skeleton_.pose; }

  // One animation update of `deltaTime` scaled seconds (the unscaled frame time is used in
  // UnscaledTime mode). Called by the AnimationSystem.
  void Evaluate(float deltaTime);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AnimationSystem;
  struct ParamValue {
    float f = 0.0f;
    int i = 0;
    bool b = false;
    float velocity = 0.0f;  // of float damping
  };
  struct LooseParam {
    std::string name;
    int hash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    ParamValue value;
  };
  struct Playback {
    int state = -1;
    float time = 0.0f;  // seconds played, not wrapped
    float prevTime = 0.0f;
    bool fresh = true;  // not advanced yet: events at its start time are still due
  };
  struct Motion {
    glm::vec3 local{0.0f};
    float yaw = 0.0f;  // degrees
  };
  struct Layer {
    Playback current, next;
    bool inTransition = false;
    float elapsed = 0.0f, duration = 0.0f;
    float weight = 1.0f;
    bool enterPending = true;  // the default state's OnStateEnter waits for the first update
    uint64_t generation = 0;   // bumped on every change of state, to notice changes made by scripts
    std::vector<std::vector<std::unique_ptr<StateScript>>> scripts;  // per state
  };
  struct FiredEvent {
    const AnimationEvent* event;
    std::shared_ptr<const AnimationClip> clip;  // keeps `event` alive through the call
  };
  enum class Callback { Enter, Update, Exit };

  // The bound bones and the pose buffers, sized at binding and reused by every update.
  struct Skeleton {
    std::shared_ptr<const Avatar> avatar;
    std::shared_ptr<const AnimatorControllerAsset> asset;
    std::vector<Ref<Transform>> bones;        // per avatar bone
    std::vector<uint32_t> driven;             // the bones some clip drives, parents first
    std::vector<uint8_t> writePosition;       // per bone: some clip moves it, besides turning it
    std::vector<std::vector<uint8_t>> masks;  // per layer; empty: every bone
    struct StateCurves {
      std::vector<int> bones;          // the bone each curve of the state's clip drives
      std::vector<KeyCursor> cursors;  // per curve, kept from one update to the next
      // Driven bones whose rotation (position: of those some clip moves) the clip leaves out:
      // they come from the pose below. The others are written by every sample.
      std::vector<uint32_t> baseRotations, basePositions;
    };
    std::vector<std::vector<StateCurves>> curves;  // [layer][state]
    Pose rest, pose, next, layer;
    std::vector<uint8_t> touched, blendMask;
    float scale = 1.0f;
    bool animated = false;  // some state has bone curves for this avatar
  };

  void Sync();
  void Bind();
  void BindSkeleton();
  void SampleLayer(int layer, const Pose& base, Pose& out, uint8_t* touched);
  void SamplePose();
  void SampleFields();
  const AnimatorState& StateOf(int layer, const Playback& p) const;
  AnimatorStateInfo Info(int layer, const Playback& p) const;
  float StateRate(const AnimatorState& s) const;
  void Advance(int layer, Playback& p, float dt, Motion* motion, std::vector<FiredEvent>& events);
  bool ExitTimeReached(const AnimatorState& s, const Playback& p, float exitTime) const;
  bool ConditionsHold(const AnimatorTransition& t) const;
  const AnimatorTransition* FindTransition(int layer) const;
  void StartTransition(int layer, const AnimatorTransition& t);
  void FinishTransition(int layer);
  void JumpTo(int layer, int state, float seconds);
  void BeginCrossFade(int layer, int state, float seconds, float offsetSeconds);
  void FlushPendingEnter(int layer);
  void Notify(int layer, const Playback& p, Callback which);
  void FireEvent(const FiredEvent& e);
  void ApplyRootMotion();
  // Finds (layer, state) for a name; warns once and returns false when there is none.
  bool FindState(const char* op, std::string_view name, int hash, int layer, int& outLayer, int& outState);
  bool ValidLayer(const char* op, int layer);

  ParamValue* Param(const char* op, int hash, std::string_view name, AnimatorParameterType type, bool write);
  void WarnOnce(uint64_t key, const std::string& text);

  std::shared_ptr<const AnimatorControllerAsset> bound_;
  std::vector<ParamValue> params_;
  static constexpr size_t kLooseRoom = 4;  // taken up front, so setting the usual few allocates nothing
  std::vector<LooseParam> loose_;
  std::vector<Layer> layers_;
  // Script lists of layers unbound, last layer first: a rebind reuses their room.
  std::vector<std::vector<std::vector<std::unique_ptr<StateScript>>>> spareScripts_;
  glm::vec3 deltaPosition_{0.0f};
  glm::quat deltaRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float lastDeltaTime_ = 0.0f;
  int callbackDepth_ = 0;  // > 0 while scripts or events run: a swapped asset binds afterwards
  bool rebindPending_ = false;
  std::unordered_set<uint64_t> warned_;
  Skeleton skeleton_;
  FieldAnimation fields_;
  // Reused by every update so that a frame allocates nothing.
  std::vector<FiredEvent> events_;
  std::vector<Ref<Component>> receivers_;
  int32_t systemIndex_ = -1;
};

}  // namespace hl
