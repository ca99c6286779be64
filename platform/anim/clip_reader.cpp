// Clip files: anim/clips/<name>.json (format in animation_clip.h).
#include "platform/anim/clip_reader.h"

#include "platform/anim/bone_curve_reader.h"
#include "platform/core/registry.h"
#include "platform/scene/assets.h"

#include <fmt/format.h>

#include <algorithm>

namespace hl {

HL_ASSET_KIND(AnimationClip, "AnimationClip", "anim/clips", {".json"}, LoadAnimationClip);

namespace {

// A plain number fills only `constant`. An object names a parameter and maps it either by scale
// and offset or by a table of points; Evaluate chooses between the two by whether `points` is
// empty.
void ReadDriven(DataReader& r, const Json& j, ParamDrivenValue& out) {
  if (j.is_number()) {
    r.ReadValue(j, out.constant);
    return;
  }
  if (!j.is_object())
    return r.Error(
        ExpectedMessage("a number or {\"param\": name, \"scale\": s, \"offset\": o} or {\"param\": name, "
                        "\"points\": [[p, v], ...]}",
                        j));
  if (!r.Object(j, "a parameter-driven value", {"param", "scale", "offset", "points"})) return;
  if (!r.ReadName(j, "param", out.param, true)) return;
  r.Read(j, "scale", out.scale);
  r.Read(j, "offset", out.offset);
  if (!j.contains("points")) return;
  // Evaluate ignores scale and offset once there are points, so accepting both would silently drop
  // one of them.
  if (j.contains("scale") || j.contains("offset"))
    return r.ErrorAt("points", "give either \"points\" or \"scale\"/\"offset\", not both");
  // An empty table would look to Evaluate like no table at all and fall back to scale and offset.
  if (j["points"].is_array() && j["points"].empty())
    return r.ErrorAt("points", "expected at least one [parameter, value] point, got an empty array");
  r.ReadArray(j, "points", [&](const Json& p, size_t) {
    glm::vec2 v;
    if (!r.ReadValue(p, v)) return;
    // Evaluate divides by the distance between neighbouring points, so it must be above zero. A
    // point out of order is reported and left out, and the next is compared with the last one
    // kept.
    if (!out.points.empty() && !(v.x > out.points.back().x))
      return r.Error(fmt::format("points must be in increasing order of the parameter; {} does not follow {}",
                                 v.x, out.points.back().x));
    out.points.push_back(v);
  });
}

// The single key chooses the type: {"int": 3} sets argKind to Int and arg to 3. ReadEvent ignores
// the returned flag and goes by the reader's problem count.
bool ReadEventArg(DataReader& r, const Json& j, AnimationEvent& ev) {
  FieldScope s(r, "arg");
  const std::vector<std::string_view> kinds = {"int", "float", "bool", "text"};
  if (!j.is_object() || j.size() != 1) {
    r.Error(ExpectedMessage("one of {\"int\"|\"float\"|\"bool\"|\"text\": value}", j));
    return false;
  }
  const std::string key = j.begin().key();
  const Json& v = j.begin().value();
  FieldScope k(r, key);
  if (key == "int") {
    int x = 0;
    if (!r.ReadValue(v, x)) return false;
    ev.argKind = ArgKind::Int, ev.arg = x;
  } else if (key == "float") {
    float x = 0;
    if (!r.ReadValue(v, x)) return false;
    ev.argKind = ArgKind::Float, ev.arg = x;
  } else if (key == "bool") {
    bool x = false;
    if (!r.ReadValue(v, x)) return false;
    ev.argKind = ArgKind::Bool, ev.arg = x;
  } else if (key == "text") {
    std::string x;
    if (!r.ReadValue(v, x)) return false;
    ev.argKind = ArgKind::Text, ev.arg = x;
  } else if (key == "object") {
    // Has its own branch because "object" is not among `kinds` and would otherwise be reported as
    // an unknown argument kind.
    r.Error("an animation event cannot pass a scene object");
    return false;
  } else {
    r.Error(UnknownChoiceMessage("argument kind", key, kinds));
    return false;
  }
  return true;
}

// The operation must exist on some registered component type with a matching argument, so a
// misspelt event name fails when the clip loads rather than silently at run time.
void ResolveEventOperation(DataReader& r, AnimationEvent& ev, const std::string& componentName) {
  std::vector<const OperationInfo*> ops;
  // A named component limits the search to that type. Without one, the operations of every
  // registered type that is not a scene object are candidates.
  if (!componentName.empty()) {
    FieldScope s(r, "component");
    const TypeInfo* type = Registry::Get().Find(componentName);
    if (!type || type->isSceneObject)
      return r.Error(
          UnknownNameMessage("component type", componentName,
                             r.problemsCapped() ? std::vector<std::string_view>() : Registry::Get().Names()));
    ev.component = type;
    ops = type->FindOperations(ev.call);
    if (ops.empty()) return r.Error(type->UnknownOperationMessage(ev.call));
  } else {
    for (const TypeInfo* t : Registry::Get().Types()) {
      if (t->isSceneObject) continue;
      // Taken by reference, because `ops` keeps pointers to the registry's own entries and a copy
      // would be gone after the loop step.
      for (auto& o : t->ops)
        if (o.name == ev.call) ops.push_back(&o);
    }
    if (ops.empty()) return r.ErrorAt("call", "no component type has an operation \"" + ev.call + "\"");
  }
  // One candidate with the right argument kind is enough; the other types may take something else
  // under the same name.
  for (const OperationInfo* o : ops)
    if (o->arg == ev.argKind) return;
  std::string kinds;
  for (const OperationInfo* o : ops) {
    std::string k = ArgKindName(o->arg);
    if (kinds.find(k) == std::string::npos) kinds += (kinds.empty() ? "" : ", ") + k;
  }
  r.ErrorAt("call",
            fmt::format("operation \"{}\" takes {}, not {}", ev.call, kinds, ArgKindName(ev.argKind)));
}

void ReadEvent(DataReader& r, const Json& ej, AnimationClip& clip) {
  if (!r.Object(ej, "an event", {"time", "call", "component", "arg"})) return;
  const size_t before = r.count();
  AnimationEvent ev;
  std::string component;
  r.ReadName(ej, "call", ev.call, true);
  r.ReadName(ej, "component", component, false);
  // The range includes both ends and uses clip.length, which must therefore be read before the
  // events.
  r.ReadRequired(ej, "time", ev.time, ValueRange::Between(0.0, clip.length));
  // A null "arg" counts as no argument, so argKind keeps its default.
  if (ej.contains("arg") && !ej["arg"].is_null()) ReadEventArg(r, ej["arg"], ev);
  // Resolved only when this event read without problems, since a missing name or a bad argument
  // would draw a second, misleading error here.
  if (r.count() == before) ResolveEventOperation(r, ev, component);
  clip.events.push_back(std::move(ev));
}

}  // namespace

// Success means that no problem was added since entry, not that the count is zero: an inline clip
// is read with its controller's reader, which may already hold problems from elsewhere in the
// file.
std::shared_ptr<AnimationClip> ReadAnimationClip(DataReader& r, const Json& j, std::string name) {
  const size_t before = r.count();
  auto clip = std::make_shared<AnimationClip>();
  clip->name = std::move(name);
  if (!r.Object(j, "a clip", {"length", "loop", "rootVelocity", "turnRate", "events", "bones", "fields"}))
    return nullptr;
  // Comes first because event times and curve key times are checked against it.
  r.ReadRequired(j, "length", clip->length, ValueRange::MoreThan(0.0));
  r.Read(j, "loop", clip->loop);
  if (auto it = j.find("rootVelocity"); it != j.end()) {
    FieldScope s(r, "rootVelocity");
    if (r.Object(*it, "\"rootVelocity\"", {"x", "y", "z"})) {
      const char* axes[] = {"x", "y", "z"};
      for (int i = 0; i < 3; ++i) {
        if (!it->contains(axes[i])) continue;
        FieldScope a(r, axes[i]);
        ReadDriven(r, (*it)[axes[i]], clip->rootVelocity[i]);
      }
    }
  }
  if (auto it = j.find("turnRate"); it != j.end()) {
    FieldScope s(r, "turnRate");
    ReadDriven(r, *it, clip->turnRate);
  }
  r.ReadArray(j, "events", [&](const Json& ej, size_t) { ReadEvent(r, ej, *clip); });
  // Sorted by time, with file order kept among equal times: A at 0.5, B at 0.2 and C at 0.5 become
  // B, A, C.
  std::stable_sort(clip->events.begin(), clip->events.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  // Curves wait for a clip without problems so far, because a bad length would make good key times
  // look out of range. A problem in the bones likewise skips the field curves.
  if (j.contains("bones") && r.count() == before) ReadBoneCurves(r, j["bones"], *clip);
  if (r.count() == before) ReadFieldCurves(r, j, *clip);
  return r.count() == before ? clip : nullptr;
}

// Without points the result is a straight line: scale 2, offset 1 and p = 3 give 7. With points
// [0, 0], [2, 4], [4, 5], p = 3 falls in the second span and gives 4 + 1 * 1 / 2 = 4.5.
float ParamDrivenValue::Evaluate(float p) const {
  if (!driven()) return constant;
  if (points.empty()) return offset + scale * p;
  // Outside the table the end values hold, with no extrapolation; a single point therefore gives
  // the same result for any ordinary p.
  if (p <= points.front().x) return points.front().y;
  if (p >= points.back().x) return points.back().y;
  for (size_t i = 1; i < points.size(); ++i)
    if (p <= points[i].x) {
      const glm::vec2 a = points[i - 1], b = points[i];
      return a.y + (b.y - a.y) * (p - a.x) / (b.x - a.x);
    }
  // Reached when p is NaN, for which every comparison above is false.
  return points.back().y;
}

std::shared_ptr<const AnimationClip> ParseAnimationClip(std::string_view text, std::string name,
                                                        Problems& problems) {
  // A copy, because the lambda moves `name` into the clip while the label for problems is still
  // needed.
  std::string file = name;
  return ParseData(text, std::move(file), problems, kAnimNoSceneReferences,
                   [&](DataReader& r, const Json& root) {
                     return std::shared_ptr<const AnimationClip>(ReadAnimationClip(r, root, std::move(name)));
                   });
}

std::shared_ptr<const AnimationClip> LoadAnimationClip(const std::filesystem::path& file,
                                                       Problems& problems) {
  return LoadData(file, problems, kAnimNoSceneReferences, [&](DataReader& r, const Json& root) {
    // The clip takes the file name without its extension: Walk.json becomes "Walk".
    return std::shared_ptr<const AnimationClip>(ReadAnimationClip(r, root, file.stem().string()));
  });
}

}  // namespace hl
