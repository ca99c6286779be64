#include "platform/timeline/timeline_asset.h"

#include "platform/scene/asset_reader.h"
#include "platform/scene/assets.h"
#include "platform/scene/json_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace hl {

HL_ASSET_KIND(TimelineAsset, "TimelineAsset", "timelines", {".json"}, LoadTimelineAsset);

const TimelineClipField* TimelineTrackType::FindField(std::string_view field) const {
  for (auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

std::unique_ptr<TimelineClipAsset> TimelineTrackType::Build(const Json& values, FieldContext& ctx) const {
  auto b = makeClip();
  for (auto it = values.begin(); it != values.end(); ++it) {
    FieldScope scope(ctx, it.key());
    const TimelineClipField* f = FindField(it.key());
    if (!f) {
      std::string known;
      for (auto& k : fields) known += (known.empty() ? "" : ", ") + k.name;
      ctx.Error(fmt::format("{} clips have no field \"{}\" (fields: {})", name, it.key(),
                            known.empty() ? "none" : known));
      continue;
    }
    f->read(*b, it.value(), ctx);
  }
  return b;
}

TimelineTrackRegistry& TimelineTrackRegistry::Get() {
  static TimelineTrackRegistry r;
  return r;
}

const TimelineTrackType* TimelineTrackRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

std::vector<const TimelineTrackType*> TimelineTrackRegistry::Types() const {
  std::vector<const TimelineTrackType*> out;
  for (auto& [n, t] : types_) out.push_back(t.get());
  return out;
}

TimelineTrackType& TimelineTrackRegistry::Add(std::string name) {
  auto& slot = types_[name];
  if (!slot) {
    slot = std::make_unique<TimelineTrackType>();
    slot->name = std::move(name);
  }
  return *slot;
}

float TimelineClip::WeightAt(double t) const {
  if (!(t >= start && t < end())) return 0.0f;
  double w = 1.0;
  if (easeIn > 0.0) w = std::min(w, (t - start) / easeIn);
  if (easeOut > 0.0) w = std::min(w, (end() - t) / easeOut);
  return static_cast<float>(std::clamp(w, 0.0, 1.0));
}

const TimelineTrack* TimelineAsset::FindTrack(std::string_view n) const {
  for (auto& t : tracks)
    if (t.name == n) return &t;
  return nullptr;
}

namespace {

constexpr const char* kNoSceneReferences =
    "a timeline asset cannot refer to scene objects; bind the track in the scene instead";

bool CheckKeys(AssetReader& r, const Json& j, const char* what, std::initializer_list<const char*> allowed) {
  if (!j.is_object()) {
    r.Error(fmt::format("{} must be an object, got {}", what, JsonTypeName(j)));
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (std::find_if(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }) !=
        allowed.end())
      continue;
    std::string list;
    for (const char* k : allowed) list += (list.empty() ? "" : ", ") + std::string(k);
    FieldScope s(r, it.key());
    r.Error(fmt::format("unknown key \"{}\" in {}; expected one of {}", it.key(), what, list));
  }
  return true;
}

// Reads an optional non-negative finite number of seconds.
void ReadSeconds(AssetReader& r, const Json& obj, const char* key, double& out, bool required,
                 bool positive = false) {
  auto it = obj.find(key);
  if (it == obj.end()) {
    if (required) r.Error(fmt::format("missing \"{}\" (seconds)", key));
    return;
  }
  FieldScope s(r, key);
  if (!it->is_number())
    return r.Error(fmt::format("\"{}\" must be a number of seconds, got {}", key, JsonTypeName(*it)));
  double v = it->get<double>();
  if (!std::isfinite(v) || v < 0.0 || (positive && v == 0.0) || v > 1e7)
    return r.Error(fmt::format("\"{}\" must be a {} number of seconds up to 1e7, got {}", key,
                               positive ? "positive" : "non-negative", it->dump()));
  out = v;
}

void ReadFlag(AssetReader& r, const Json& obj, const char* key, bool& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  FieldScope s(r, key);
  FieldCodec<bool>::Read(*it, out, r);
}

bool ReadText(AssetReader& r, const Json& obj, const char* key, std::string& out) {
  auto it = obj.find(key);
  if (it == obj.end()) {
    r.Error(fmt::format("missing \"{}\"", key));
    return false;
  }
  FieldScope s(r, key);
  if (!it->is_string() || it->get<std::string>().empty()) {
    r.Error(fmt::format("\"{}\" must be a non-empty text, got {}", key, it->dump()));
    return false;
  }
  out = it->get<std::string>();
  return true;
}

void ReadClip(AssetReader& r, const Json& j, TimelineTrack& track) {
  TimelineClip c;
  if (track.kind == TimelineTrackKind::Animation) {
    if (!CheckKeys(r, j, "an animation clip", {"start", "duration", "easeIn", "easeOut", "state"})) return;
    ReadText(r, j, "state", c.state);
  } else if (track.kind == TimelineTrackKind::Custom) {
    if (!CheckKeys(r, j, "a clip", {"start", "duration", "easeIn", "easeOut", "fields"})) return;
    if (auto it = j.find("fields"); it != j.end()) {
      FieldScope s(r, "fields");
      if (!it->is_object())
        r.Error("\"fields\" must be an object, got " + JsonTypeName(*it));
      else
        c.asset = track.custom->Build(*it, r);  // reports unknown fields and bad values here
    } else {
      c.asset = track.custom->Build(Json::object(), r);
    }
  } else {
    if (!CheckKeys(r, j, "a clip", {"start", "duration", "easeIn", "easeOut"})) return;
  }
  ReadSeconds(r, j, "start", c.start, true);
  ReadSeconds(r, j, "duration", c.duration, true, true);
  ReadSeconds(r, j, "easeIn", c.easeIn, false);
  ReadSeconds(r, j, "easeOut", c.easeOut, false);
  if (c.duration > 0.0 && c.easeIn + c.easeOut > c.duration + 1e-9)
    r.Error(fmt::format("easeIn + easeOut ({} s) is longer than the clip ({} s)", c.easeIn + c.easeOut,
                        c.duration));
  track.clips.push_back(std::move(c));
}

void ReadMarker(AssetReader& r, const Json& j, TimelineTrack& track) {
  if (!CheckKeys(r, j, "a marker", {"time", "component", "call", "retroactive", "emitOnce"})) return;
  TimelineMarker m;
  ReadSeconds(r, j, "time", m.time, true);
  ReadFlag(r, j, "retroactive", m.retroactive);
  ReadFlag(r, j, "emitOnce", m.emitOnce);
  std::string comp, op;
  if (ReadText(r, j, "component", comp)) {
    m.component = Registry::Get().Find(comp);
    if (!m.component) {
      FieldScope s(r, "component");
      r.Error(fmt::format("unknown component type \"{}\"", comp));
    }
  }
  if (ReadText(r, j, "call", op) && m.component) {
    FieldScope s(r, "call");
    const OperationInfo* found = nullptr;
    for (const OperationInfo* o : m.component->FindOperations(op))
      if (o->arg == ArgKind::None) found = o;
    if (!found) r.Error(fmt::format("{} has no operation \"{}\" without an argument", comp, op));
    m.operation = found;
  }
  if (m.component && m.operation) track.markers.push_back(m);
}

std::shared_ptr<const TimelineAsset> ReadTimeline(AssetReader& r, const Json& root, std::string name) {
  auto asset = std::make_shared<TimelineAsset>();
  asset->name = std::move(name);
  if (!CheckKeys(r, root, "a timeline", {"duration", "tracks"})) return nullptr;
  double duration = -1.0;
  ReadSeconds(r, root, "duration", duration, false);
  auto tracks = root.find("tracks");
  if (tracks != root.end()) {
    FieldScope ts(r, "tracks");
    if (!tracks->is_array()) {
      r.Error("\"tracks\" must be an array, got " + JsonTypeName(*tracks));
    } else {
      for (size_t i = 0; i < tracks->size(); ++i) {
        FieldScope s(r, std::to_string(i));
        const Json& tj = (*tracks)[i];
        if (!CheckKeys(r, tj, "a track", {"name", "kind", "clips", "markers"})) continue;
        TimelineTrack t;
        bool named = ReadText(r, tj, "name", t.name);
        if (named && asset->FindTrack(t.name)) {
          FieldScope n(r, "name");
          r.Error(fmt::format("two tracks are named \"{}\"; bindings go by track name", t.name));
        }
        std::string kind;
        if (!ReadText(r, tj, "kind", kind)) continue;
        if (kind == "activation") {
          t.kind = TimelineTrackKind::Activation;
        } else if (kind == "animation") {
          t.kind = TimelineTrackKind::Animation;
        } else if (kind == "signal") {
          t.kind = TimelineTrackKind::Signal;
        } else if ((t.custom = TimelineTrackRegistry::Get().Find(kind))) {
          t.kind = TimelineTrackKind::Custom;
        } else {
          std::string known = "activation, animation, signal";
          for (auto* c : TimelineTrackRegistry::Get().Types()) known += ", " + c->name;
          FieldScope k(r, "kind");
          r.Error(fmt::format("unknown track kind \"{}\"; expected one of {}", kind, known));
          continue;
        }
        const bool signal = t.kind == TimelineTrackKind::Signal;
        const char* listKey = signal ? "markers" : "clips";
        const char* otherKey = signal ? "clips" : "markers";
        if (tj.contains(otherKey)) {
          FieldScope k(r, otherKey);
          r.Error(fmt::format("{} tracks have \"{}\", not \"{}\"", kind, listKey, otherKey));
        }
        if (auto list = tj.find(listKey); list != tj.end()) {
          FieldScope ls(r, listKey);
          if (!list->is_array()) {
            r.Error(fmt::format("\"{}\" must be an array, got {}", listKey, JsonTypeName(*list)));
          } else {
            for (size_t c = 0; c < list->size(); ++c) {
              FieldScope cs(r, std::to_string(c));
              if (signal)
                ReadMarker(r, (*list)[c], t);
              else
                ReadClip(r, (*list)[c], t);
            }
          }
        }
        std::stable_sort(t.markers.begin(), t.markers.end(),
                         [](auto& a, auto& b) { return a.time < b.time; });
        asset->tracks.push_back(std::move(t));
      }
    }
  }
  if (r.count()) return nullptr;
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
                                                        std::vector<std::string>& errors) {
  return ParseAsset(text, errors, kNoSceneReferences,
                    [&](AssetReader& r, const Json& root) { return ReadTimeline(r, root, std::move(name)); });
}

std::shared_ptr<const TimelineAsset> LoadTimelineAsset(const std::filesystem::path& file,
                                                       std::vector<std::string>& errors) {
  return LoadAsset(file, errors, kNoSceneReferences, [&](AssetReader& r, const Json& root) {
    return ReadTimeline(r, root, file.stem().string());
  });
}

}  // namespace hl
