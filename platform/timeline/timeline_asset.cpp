/*
 * Turns timeline JSON into a TimelineAsset and answers lookups on the result. Both entry points,
 * one for text and one for a file, hand ReadTimeline to the shared data reader; it reads each
 * track through ReadTrack, which passes list entries to ReadClip or ReadMarker. Problems collect
 * in the one DataReader, so a single pass can report several, and ReadTimeline gives up the whole
 * asset if any were counted. The helpers may therefore leave half-read clips and tracks in the
 * asset.
 */
#include "platform/timeline/timeline_asset.h"

#include "platform/scene/assets.h"
#include "platform/scene/data_reader.h"
#include "platform/scene/json_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace hl {

HL_ASSET_KIND(TimelineAsset, "TimelineAsset", "timelines", {".json"}, LoadTimelineAsset);

// The clip is returned even when its values were bad; the problems go to ctx, and the caller must
// check there before using it.
std::unique_ptr<TimelineClipAsset> TimelineTrackType::Build(const Json& values, FieldContext& ctx) const {
  auto b = makeClip();
  ReadFieldValues(name, fields, *b, values, ctx);
  return b;
}

// Built on the first call, so it can be used during static initialisation, whatever order the
// source files are initialised in.
TimelineTrackRegistry& TimelineTrackRegistry::Get() {
  static TimelineTrackRegistry r;
  return r;
}

// The smaller of the two ramps wins, and the end is exclusive. For a clip from 2 to 6 with easeIn
// 1 and easeOut 2, t = 2.25 gives 0.25, t = 5 gives 0.5 and t = 6 gives 0. The negated test also
// sends a NaN time to 0.
float TimelineClip::WeightAt(double t) const {
  if (!(t >= start && t < end())) return 0.0f;
  double w = 1.0;
  if (easeIn > 0.0) w = std::min(w, (t - start) / easeIn);
  if (easeOut > 0.0) w = std::min(w, (end() - t) / easeOut);
  return static_cast<float>(std::clamp(w, 0.0, 1.0));
}

// The pointer refers into the tracks vector, so it lasts only as long as the asset and an
// unchanged track list.
const TimelineTrack* TimelineAsset::FindTrack(std::string_view n) const {
  for (auto& t : tracks)
    if (t.name == n) return &t;
  return nullptr;
}

namespace {

constexpr const char* kNoSceneReferences =
    "a timeline asset cannot refer to scene objects; bind the track in the scene instead";

constexpr double kMaxSeconds = 1e7;
const ValueRange kSeconds = ValueRange::Between(0.0, kMaxSeconds);
const ValueRange kPositiveSeconds{0.0, kMaxSeconds, true};

void ReadClip(DataReader& r, const Json& j, TimelineTrack& track) {
  TimelineClip c;
  // Lets the ease check below run only if this clip raised no problem; otherwise it could complain
  // about defaults left by a failed read.
  const size_t before = r.count();
  if (track.kind == TimelineTrackKind::Animation) {
    if (!r.Object(j, "an animation clip", {"start", "duration", "easeIn", "easeOut", "state"})) return;
    r.ReadName(j, "state", c.state, true);
  } else if (track.kind == TimelineTrackKind::Custom) {
    if (!r.Object(j, "a clip", {"start", "duration", "easeIn", "easeOut", "fields"})) return;
    if (auto it = j.find("fields"); it != j.end()) {
      FieldScope s(r, "fields");
      if (!it->is_object())
        r.Error(ExpectedMessage("an object of clip fields", *it));
      else
        c.asset = track.custom->Build(*it, r);  // reports unknown fields and bad values here
    } else {
      // With no "fields" key the clip is still built, from an empty object, so a custom clip goes
      // through the same field reading either way.
      c.asset = track.custom->Build(Json::object(), r);
    }
  } else {
    if (!r.Object(j, "a clip", {"start", "duration", "easeIn", "easeOut"})) return;
  }
  r.ReadRequired(j, "start", c.start, kSeconds);
  r.ReadRequired(j, "duration", c.duration, kPositiveSeconds);
  r.Read(j, "easeIn", c.easeIn, kSeconds);
  r.Read(j, "easeOut", c.easeOut, kSeconds);
  // Eases may fill the clip exactly. The tolerance absorbs rounding: 0.1 + 0.2 comes out slightly
  // above 0.3 in doubles and would otherwise be refused.
  if (r.count() == before && c.easeIn + c.easeOut > c.duration + 1e-9)
    r.Error(fmt::format("easeIn + easeOut ({} s) is longer than the clip ({} s)", c.easeIn + c.easeOut,
                        c.duration));
  track.clips.push_back(std::move(c));
}

void ReadMarker(DataReader& r, const Json& j, TimelineTrack& track) {
  if (!r.Object(j, "a marker", {"time", "component", "call", "retroactive", "emitOnce"})) return;
  TimelineMarker m;
  r.ReadRequired(j, "time", m.time, kSeconds);
  r.Read(j, "retroactive", m.retroactive);
  r.Read(j, "emitOnce", m.emitOnce);
  std::string comp, op;
  if (r.ReadName(j, "component", comp, true)) {
    m.component = Registry::Get().Find(comp);
    if (!m.component)
      r.ErrorAt("component", UnknownNameMessage("component type", comp,
                                                r.problemsCapped() ? std::vector<std::string_view>()
                                                                   : Registry::Get().Names()));
  }
  if (r.ReadName(j, "call", op, true) && m.component) {
    FieldScope s(r, "call");
    auto ops = m.component->FindOperations(op);
    // One name can have several operations with different argument kinds; a marker passes no
    // argument, so only that form is accepted.
    for (const OperationInfo* o : ops)
      if (o->arg == ArgKind::None) m.operation = o;
    if (ops.empty()) {
      r.Error(m.component->UnknownOperationMessage(op));
    } else if (!m.operation) {
      r.Error(fmt::format("operation \"{}\" of {} takes {}, not none", op, comp, ArgKindName(ops[0]->arg)));
    }
  }
  // A stored marker has both pointers set, so neither needs a null check later.
  if (m.component && m.operation) track.markers.push_back(m);
}

void ReadTrack(DataReader& r, const Json& tj, TimelineAsset& asset, std::unordered_set<std::string>& names) {
  if (!r.Object(tj, "a track", {"name", "kind", "clips", "markers"})) return;
  TimelineTrack t;
  // A name that failed to read skips the insert, so it isn't also reported as a duplicate.
  if (r.ReadName(tj, "name", t.name, true) && !names.insert(t.name).second)
    r.ErrorAt("name", DuplicateNameMessage("track name", t.name) + "; bindings go by track name");
  std::string kind;
  if (!r.ReadName(tj, "kind", kind, true)) return;
  if (kind == "activation") {
    t.kind = TimelineTrackKind::Activation;
  } else if (kind == "animation") {
    t.kind = TimelineTrackKind::Animation;
  } else if (kind == "signal") {
    // Built-in kinds are compared first, so a registered type with one of their names is never
    // reached from here. The assignment leaves custom null when nothing is found.
    t.kind = TimelineTrackKind::Signal;
  } else if ((t.custom = TimelineTrackRegistry::Get().Find(kind))) {
    t.kind = TimelineTrackKind::Custom;
  } else {
    std::vector<std::string_view> known = {"activation", "animation", "signal"};
    for (std::string_view n : TimelineTrackRegistry::Get().Names()) known.push_back(n);
    return r.ErrorAt("kind", UnknownChoiceMessage("track kind", kind, known));
  }
  const bool signal = t.kind == TimelineTrackKind::Signal;
  const char* listKey = signal ? "markers" : "clips";
  const char* otherKey = signal ? "clips" : "markers";
  if (tj.contains(otherKey))
    r.ErrorAt(otherKey, fmt::format("{} tracks have \"{}\", not \"{}\"", kind, listKey, otherKey));
  r.ReadArray(tj, listKey, [&](const Json& e, size_t) {
    if (signal)
      ReadMarker(r, e, t);
    else
      ReadClip(r, e, t);
  });
  // Markers end up in time order, and those with equal times keep their file order. Clips stay as
  // written.
  std::stable_sort(t.markers.begin(), t.markers.end(), [](auto& a, auto& b) { return a.time < b.time; });
  asset.tracks.push_back(std::move(t));
}

std::shared_ptr<const TimelineAsset> ReadTimeline(DataReader& r, const Json& root, std::string name) {
  auto asset = std::make_shared<TimelineAsset>();
  asset->name = std::move(name);
  if (!r.Object(root, "a timeline", {"duration", "tracks"})) return nullptr;
  // Negative means not given, as the accepted range starts at 0; an explicit 0 is kept.
  double duration = -1.0;
  r.Read(root, "duration", duration, kSeconds);
  std::unordered_set<std::string> names;
  r.ReadArray(root, "tracks", [&](const Json& tj, size_t) { ReadTrack(r, tj, *asset, names); });
  if (r.count()) return nullptr;
  // Without a duration the timeline ends at its last clip end or marker: a clip ending at 6 and a
  // marker at 7.5 give 7.5, and no tracks give 0.
  if (duration < 0.0) {
    duration = 0.0;
    for (auto& t : asset->tracks) {
      for (auto& c : t.clips) duration = std::max(duration, c.end());
      for (auto& m : t.markers) duration = std::max(duration, m.time);
    }
  }
  asset->duration = duration;
  return asset;
}

}  // namespace

std::shared_ptr<const TimelineAsset> ParseTimelineAsset(std::string_view text, std::string name,
                                                        Problems& problems) {
  // Copied because the name serves twice: as the label passed to ParseData and, moved inside the
  // callback, as the asset's name.
  std::string file = name;
  return ParseData(text, std::move(file), problems, kNoSceneReferences,
                   [&](DataReader& r, const Json& root) { return ReadTimeline(r, root, std::move(name)); });
}

std::shared_ptr<const TimelineAsset> LoadTimelineAsset(const std::filesystem::path& file,
                                                       Problems& problems) {
  // The asset is named after the file without its extension: intro.json becomes "intro".
  return LoadData(file, problems, kNoSceneReferences, [&](DataReader& r, const Json& root) {
    return ReadTimeline(r, root, file.stem().string());
  });
}

}  // namespace hl
