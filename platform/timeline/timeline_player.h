#pragma once
// The timeline player: plays a timeline asset against scene objects bound to its tracks by
// track name. Evaluated once per frame by the TimelineSystem, after routines and before the
// animation controllers (so a state an animation track plays is posed the same frame).
//
// Each frame the time advances by the frame time (scaled, or unscaled in UnscaledTime mode);
// markers and animation-clip starts in (previous time, new time] fire, then activation tracks
// and custom-track mixers are applied at the new time; within one frame tracks go in asset
// order, each in time order. Play() applies time 0 at once, firing what sits at 0. Setting the time
// applies that time at once (while playing) without firing what lies between; the following frames
// play normally from there, so setting duration - 0.1 plays the last 0.1 s. At the end: None applies
// the last frame (clips ending there still in effect) and stops; Hold stays on the last frame,
// playing; Loop fires what lies up to the end and goes on from the start. A jump forward fires
// nothing at once; the next frame first fires the retroactive markers it passed over. Stop() leaves no clip
// in effect: activation-bound objects are deactivated and mixers get weights of 0 once; then `stopped` fires.
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/event_list.h"
#include "platform/core/field_codec.h"
#include "platform/core/scene_object.h"
#include "platform/scene/asset.h"
#include "platform/timeline/timeline_asset.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

enum class TimelineWrapMode { None, Hold, Loop };
template <>
struct EnumNames<TimelineWrapMode> {
  static constexpr std::array names{"None", "Hold", "Loop"};
};

enum class TimelineUpdateMode { GameTime, UnscaledGameTime };
template <>
struct EnumNames<TimelineUpdateMode> {
  static constexpr std::array names{"GameTime", "UnscaledGameTime"};
};

// Scene data: {"track": "Cutscene", "object": {"ref": "intro"}}.
struct TimelineBinding {
  std::string track;
  Ref<SceneObject> object;
};
template <>
struct FieldCodec<TimelineBinding> {
  static Json Schema();
  static void Read(const Json& j, TimelineBinding& out, FieldContext& ctx);
  static Json Write(const TimelineBinding& b);
};

class TimelinePlayer : public Behaviour {
 public:
  Asset<TimelineAsset> playableAsset;
  bool playOnAwake = true;
  TimelineWrapMode wrapMode = TimelineWrapMode::None;
  TimelineUpdateMode timeUpdateMode = TimelineUpdateMode::GameTime;
  std::vector<TimelineBinding> bindings;
  EventList stopped;

  TimelinePlayer();
  ~TimelinePlayer() override;

  // From 0, resolving the scene bindings; while playing it only resumes.
  void Play();
  // Another asset stops the current one first.
  void Play(Asset<TimelineAsset> asset);
  // Builds what playing `asset` needs ahead (mixers, clip states), so that playing it later
  // allocates nothing. The player's own asset is prepared when it wakes; an asset once played
  // stays prepared.
  void Prepare(const Asset<TimelineAsset>& asset);
  // Fires `stopped` when it was playing; the time goes back to 0.
  void Stop();
  void Pause();
  void Resume();
  bool playing() const { return playing_; }
  bool paused() const { return paused_; }

  double time() const { return time_; }
  // Clamped to 0..duration and applied at once while playing; the next frame plays on from it.
  void setTime(double t);
  double duration() const { return playableAsset ? playableAsset->duration : 0.0; }

  // Applies activation and mixers at the current time, firing nothing.
  void Evaluate();

  // Binds a track by name to a scene object (a component binds its object); null unbinds.
  void SetBinding(std::string_view track, Object* target);
  SceneObject* GetBinding(std::string_view track) const;

  // One frame of the player; called by the TimelineSystem.
  void Tick(float scaledDelta, float unscaledDelta);

  void Awake() override;
  void OnEnable() override;

 private:
  struct TrackInstance {
    const TimelineTrack* track = nullptr;
    Ref<SceneObject> binding;
    std::unique_ptr<TimelineTrackMixer> mixer;
    std::vector<std::unique_ptr<TimelineClipBehaviour>> behaviours;
    std::vector<TimelineMixerInput> inputs;
    std::vector<uint8_t> emitted;  // per marker: fired since Play
  };
  // Switches to the playable asset's tracks and resolves their bindings.
  void Build();
  std::vector<TrackInstance> MakeTracks(const TimelineAsset& asset) const;
  void FireBetween(double from, double to, bool includeFrom, bool retroactiveOnly = false);
  static Object* MixerBinding(const TrackInstance& inst);
  void Apply(double t, bool lastFrame = false);
  void ApplyStopped();
  void FinishPlaying();
  SceneObject* Resolve(std::string_view track) const;

  std::shared_ptr<const TimelineAsset> built_;
  std::vector<TrackInstance> tracks_;
  std::vector<std::pair<std::shared_ptr<const TimelineAsset>, std::vector<TrackInstance>>> prepared_;
  std::vector<std::pair<std::string, Ref<SceneObject>>> codeBindings_;
  double time_ = 0.0;
  double jumpedFrom_ = -1.0;  // start of the span a jump skipped, until the next frame; -1: none
  bool playing_ = false;
  bool paused_ = false;
  bool listed_ = false;
  uint64_t generation_ = 0;  // bumped by Play, Stop and jumps; a callback may do any of them
};

class TimelineSystem final : public EngineSystem {
 public:
  explicit TimelineSystem(Engine& engine) : engine_(engine) {}
  static TimelineSystem* Find();
  void Add(TimelinePlayer& p);
  void OnAnimate(float dt) override;

 private:
  Engine& engine_;
  std::vector<Ref<TimelinePlayer>> players_;
};

}  // namespace hl
