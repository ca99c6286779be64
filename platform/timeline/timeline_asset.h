#pragma once
// Timeline assets: timelines/<name>.json. A timeline has tracks, each bound by its name to a
// scene object by the player that plays it:
//   {"duration": 6,            // optional; else the end of the last clip or marker
//    "tracks": [
//      {"name": "Cutscene", "kind": "activation", "clips": [{"start": 0, "duration": 6}]},
//      {"name": "Hero", "kind": "animation",
//       "clips": [{"start": 1, "duration": 2, "easeIn": 0.25, "state": "Wave"}]},
//      {"name": "Door", "kind": "signal",
//       "markers": [{"time": 2.5, "component": "Door", "call": "Open"}]},
//      {"name": "Subtitles", "kind": "SubtitleTrack",
//       "clips": [{"start": 0, "duration": 2, "easeIn": 0.5, "easeOut": 0.5,
//                  "fields": {"subtitleText": "Hello"}}]}]}
// activation: the bound object is active exactly while a clip covers the time.
// animation: when the time crosses a clip's start, the bound object's AnimationController
//   plays the clip's state (cross-fading over easeIn seconds when it has one).
// signal: when the time crosses a marker, a no-argument operation of a component on the
//   bound object runs (component "SceneObject" names operations of the object itself); the
//   component type and operation are resolved through the registry when the asset loads.
// Any other kind names a custom track registered with HL_TIMELINE_TRACK.
#include "platform/core/field_codec.h"
#include "platform/core/macros.h"
#include "platform/core/registry.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

class SceneObject;

// The per-clip data of a custom track, made for each player from the clip's fields.
class TimelineClipBehaviour {
 public:
  virtual ~TimelineClipBehaviour() = default;
};

struct TimelineMixerInput {
  const TimelineClipBehaviour* behaviour = nullptr;
  float weight = 0.0f;  // 0 outside the clip, 1 inside, linear over its ease in and out
};

// One per custom track of a playing player. Each evaluation gets the track's bound object
// (null when unbound or destroyed) and one input per clip, in the asset's clip order.
class TimelineTrackMixer {
 public:
  virtual ~TimelineTrackMixer() = default;
  virtual void ProcessFrame(SceneObject* binding, const std::vector<TimelineMixerInput>& inputs) = 0;
};

struct TimelineClipField {
  std::string name;
  std::function<Json()> schema;
  std::function<void(TimelineClipBehaviour&, const Json&, FieldContext&)> read;
};

struct TimelineTrackType {
  std::string name;
  std::function<std::unique_ptr<TimelineClipBehaviour>()> makeBehaviour;
  std::function<std::unique_ptr<TimelineTrackMixer>()> makeMixer;
  std::vector<TimelineClipField> fields;
  const TimelineClipField* FindField(std::string_view field) const;
  // A behaviour with `fields` read into it; errors go to `ctx`.
  std::unique_ptr<TimelineClipBehaviour> Build(const Json& fields, FieldContext& ctx) const;
};

class TimelineTrackRegistry {
 public:
  static TimelineTrackRegistry& Get();
  const TimelineTrackType* Find(std::string_view name) const;
  std::vector<const TimelineTrackType*> Types() const;  // by name
  TimelineTrackType& Add(std::string name);

 private:
  std::map<std::string, std::unique_ptr<TimelineTrackType>, std::less<>> types_;
};

template <class B>
class TimelineTrackBuilder {
 public:
  explicit TimelineTrackBuilder(TimelineTrackType& type) : type_(type) {}
  template <class M>
  TimelineTrackBuilder& field(const char* name, M B::*member) {
    TimelineClipField f;
    f.name = name;
    f.schema = [] { return FieldCodec<M>::Schema(); };
    f.read = [member](TimelineClipBehaviour& b, const Json& j, FieldContext& ctx) {
      FieldCodec<M>::Read(j, static_cast<B&>(b).*member, ctx);
    };
    type_.fields.push_back(std::move(f));
    return *this;
  }

 private:
  TimelineTrackType& type_;
};

namespace detail {
template <class B, class M>
bool RegisterTimelineTrack(const char* name, void (*body)(TimelineTrackBuilder<B>&)) {
  static_assert(std::is_base_of_v<TimelineClipBehaviour, B> && std::is_default_constructible_v<B>);
  static_assert(std::is_base_of_v<TimelineTrackMixer, M> && std::is_default_constructible_v<M>);
  TimelineTrackType& type = TimelineTrackRegistry::Get().Add(name);
  type.makeBehaviour = [] { return std::unique_ptr<TimelineClipBehaviour>(new B()); };
  type.makeMixer = [] { return std::unique_ptr<TimelineTrackMixer>(new M()); };
  TimelineTrackBuilder<B> b(type);
  body(b);
  return true;
}
}  // namespace detail

// HL_TIMELINE_TRACK(SubtitleTrack, SubtitleBehaviour, SubtitleTrackMixer) {
//   t.field("subtitleText", &SubtitleBehaviour::subtitleText);
// }
#define HL_TIMELINE_TRACK(Kind, Behaviour, Mixer)                                                       \
  static void HL_CONCAT(hl_timeline_track_body_, Kind)(::hl::TimelineTrackBuilder<Behaviour> & t);      \
  [[maybe_unused]] static const bool HL_CONCAT(hl_timeline_track_registered_, Kind) =                   \
      ::hl::detail::RegisterTimelineTrack<Behaviour, Mixer>(#Kind,                                      \
                                                            &HL_CONCAT(hl_timeline_track_body_, Kind)); \
  static void HL_CONCAT(hl_timeline_track_body_,                                                        \
                        Kind)([[maybe_unused]] ::hl::TimelineTrackBuilder<Behaviour> & t)

enum class TimelineTrackKind { Activation, Animation, Signal, Custom };

struct TimelineClip {
  double start = 0.0;
  double duration = 0.0;
  double easeIn = 0.0;
  double easeOut = 0.0;
  std::string state;             // animation tracks
  Json fields = Json::object();  // custom tracks, already checked against the track type

  double end() const { return start + duration; }
  // 0 outside [start, end), else 1 ramped linearly over the ease in and ease out.
  float WeightAt(double t) const;
};

struct TimelineMarker {
  double time = 0.0;
  const TypeInfo* component = nullptr;
  const OperationInfo* operation = nullptr;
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

// Errors are "line N: /json/pointer: message"; the asset database adds the file.
std::shared_ptr<const TimelineAsset> ParseTimelineAsset(std::string_view text, std::string name,
                                                        std::vector<std::string>& errors);
std::shared_ptr<const TimelineAsset> LoadTimelineAsset(const std::filesystem::path& file,
                                                       std::vector<std::string>& errors);

}  // namespace hl
