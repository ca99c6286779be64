#pragma once
// Timeline assets: timelines/<name>.json. A timeline has tracks, each bound by its name to a
// scene object by the player that plays it:
//   {"duration": 6,            // optional; else the end of the last clip or marker
//    "tracks": [
//      {"name": "Cutscene", "kind": "activation", "clips": [{"start": 0, "duration": 6}]},
//      {"name": "Hero", "kind": "animation",
//       "clips": [{"start": 1, "duration": 2, "easeIn": 0.25, "state": "Wave"}]},
//      {"name": "Door", "kind": "signal",
//       "markers": [{"time": 2.5, "component": "Door", "call": "Open", "retroactive": true}]},
//      {"name": "Subtitles", "kind": "SubtitleTrack",
//       "clips": [{"start": 0, "duration": 2, "easeIn": 0.5, "easeOut": 0.5,
//                  "fields": {"subtitleText": "Hello"}}]}]}
// activation: the bound object is active exactly while a clip covers the time.
// animation: when the time crosses a clip's start, the bound object's AnimationController
//   plays the clip's state (cross-fading over easeIn seconds when it has one).
// signal: when the time crosses a marker, a no-argument operation of a component on the
//   bound object runs (component "SceneObject" names operations of the object itself); the
//   component type and operation are resolved through the registry when the asset loads.
//   A "retroactive" marker also fires when a jump of the time passes over it; an "emitOnce"
//   marker fires once per play, not again on later passes of a loop.
// Any other kind names a custom track registered with HL_TIMELINE_TRACK: its clips' "fields"
//   are read into one clip asset per clip when the asset loads.
#include "platform/core/field_codec.h"
#include "platform/core/macros.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/type_registry.h"
#include "platform/scene/problems.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

class Object;
class SceneObject;

// The play-time state of one clip of a custom track: one per clip in each player that plays it,
// made once and kept from one play of the asset to the next.
class TimelineClipBehaviour {
 public:
  virtual ~TimelineClipBehaviour() = default;
};

// The data of one clip of a custom track, read from the clip's "fields" when the timeline asset
// loads (its registered fields), shared by every player of the asset.
class TimelineClipAsset {
 public:
  virtual ~TimelineClipAsset() = default;
  // Called when a player prepares the asset (at load, or its first play).
  virtual std::unique_ptr<TimelineClipBehaviour> CreateBehaviour() const = 0;
};

struct TimelineMixerInput {
  const TimelineClipBehaviour* behaviour = nullptr;
  float weight = 0.0f;  // 0 outside the clip, 1 inside, linear over its ease in and out
};

// One per custom track of a playing player, with one input per clip in the asset's clip order.
// Each evaluated frame gets the track's binding: the bound object's component of the track's
// binding type (the object itself when it has none, or when the track drives objects), or
// null when the track is unbound or its object destroyed.
class TimelineTrackMixer {
 public:
  virtual ~TimelineTrackMixer() = default;
  virtual void ProcessFrame(Object* binding, const std::vector<TimelineMixerInput>& inputs) = 0;
};

using TimelineClipField = FieldSpec<TimelineClipAsset>;

struct TimelineTrackType {
  std::string name;
  std::function<std::unique_ptr<TimelineClipAsset>()> makeClip;
  std::function<std::unique_ptr<TimelineTrackMixer>()> makeMixer;
  // What the mixer is handed for a bound scene object.
  std::function<Object*(SceneObject&)> resolveBinding;
  std::vector<TimelineClipField> fields;
  const TimelineClipField* FindField(std::string_view field) const { return FindFieldSpec(fields, field); }
  // A clip asset with `fields` read into it; problems go to `ctx`.
  std::unique_ptr<TimelineClipAsset> Build(const Json& fields, FieldContext& ctx) const;
};

class TimelineTrackRegistry : public NamedRegistry<TimelineTrackType> {
 public:
  static TimelineTrackRegistry& Get();
};

template <class C>
class TimelineTrackBuilder : public FieldsBuilder<TimelineTrackBuilder<C>, C, TimelineClipAsset> {
 public:
  explicit TimelineTrackBuilder(TimelineTrackType& type)
      : FieldsBuilder<TimelineTrackBuilder<C>, C, TimelineClipAsset>(type.fields) {}
};

namespace detail {
template <class C, class M, class Binding>
bool RegisterTimelineTrack(const char* name, void (*body)(TimelineTrackBuilder<C>&)) {
  static_assert(std::is_base_of_v<TimelineClipAsset, C> && std::is_default_constructible_v<C>);
  static_assert(std::is_base_of_v<TimelineTrackMixer, M> && std::is_default_constructible_v<M>);
  TimelineTrackType& type = TimelineTrackRegistry::Get().Add(name);
  type.makeClip = [] { return std::unique_ptr<TimelineClipAsset>(new C()); };
  type.makeMixer = [] { return std::unique_ptr<TimelineTrackMixer>(new M()); };
  type.resolveBinding = [](SceneObject& o) -> Object* {
    if constexpr (std::is_same_v<Binding, SceneObject>) {
      return &o;
    } else {
      Binding* c = o.GetComponent<Binding>();
      return c ? static_cast<Object*>(c) : &o;
    }
  };
  TimelineTrackBuilder<C> b(type);
  body(b);
  return true;
}
}  // namespace detail

// A custom track type: its clip asset class with the fields clips set, its mixer, and the
// component type its tracks drive (SceneObject for the object itself):
//   HL_TIMELINE_TRACK(SubtitleTrack, SubtitleClip, SubtitleTrackMixer, Text) {
//     t.field("subtitleText", &SubtitleClip::subtitleText);
//   }
#define HL_TIMELINE_TRACK(Kind, Clip, Mixer, Binding)                                                       \
  static void HL_CONCAT(hl_timeline_track_body_, Kind)(::hl::TimelineTrackBuilder<Clip> & t);               \
  [[maybe_unused]] static const bool HL_CONCAT(hl_timeline_track_registered_, Kind) =                       \
      ::hl::detail::RegisterTimelineTrack<Clip, Mixer, Binding>(#Kind,                                      \
                                                                &HL_CONCAT(hl_timeline_track_body_, Kind)); \
  static void HL_CONCAT(hl_timeline_track_body_, Kind)([[maybe_unused]] ::hl::TimelineTrackBuilder<Clip> & t)

enum class TimelineTrackKind { Activation, Animation, Signal, Custom };

struct TimelineClip {
  double start = 0.0;
  double duration = 0.0;
  double easeIn = 0.0;
  double easeOut = 0.0;
  std::string state;                               // animation tracks
  std::shared_ptr<const TimelineClipAsset> asset;  // custom tracks

  double end() const { return start + duration; }
  // 0 outside [start, end), else 1 ramped linearly over the ease in and ease out.
  float WeightAt(double t) const;
};

struct TimelineMarker {
  double time = 0.0;
  const TypeInfo* component = nullptr;
  const OperationInfo* operation = nullptr;
  bool retroactive = false;  // fires when a jump of the time passes over it
  bool emitOnce = false;     // once per play, not on every pass of a loop
};

struct TimelineTrack {
  std::string name;
  TimelineTrackKind kind = TimelineTrackKind::Activation;
  const TimelineTrackType* custom = nullptr;
  std::vector<TimelineClip> clips;
  std::vector<TimelineMarker> markers;  // signal tracks, by time
};

struct TimelineAsset {
  static constexpr const char* kAssetKind = "TimelineAsset";
  std::string name;
  double duration = 0.0;
  std::vector<TimelineTrack> tracks;
  const TimelineTrack* FindTrack(std::string_view name) const;
};

// Null with the problems found, each "file:line: /json/pointer: message"; text is labelled
// with `name`.
std::shared_ptr<const TimelineAsset> ParseTimelineAsset(std::string_view text, std::string name,
                                                        Problems& problems);
std::shared_ptr<const TimelineAsset> LoadTimelineAsset(const std::filesystem::path& file, Problems& problems);

}  // namespace hl
