/*
 * Turns the "bones" and "fields" parts of a clip's JSON into curves that hold key times and key
 * values in parallel arrays. Bone curves and field curves both pass through ReadKeys, which checks
 * the shape, range and order of the keys and hands each accepted key to a callback that stores its
 * values. Errors go to the DataReader at the path built by the nested FieldScopes, and reading
 * goes on with the next curve. A curve may be appended half filled after an error, so callers
 * judge the result by the reader's problem count. The clip's length must be set first, because it
 * bounds the key times.
 */
#include "platform/anim/bone_curve_reader.h"

#include "platform/core/registry.h"
#include "platform/math/math.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace hl {
namespace {

// Keys [time, v0, v1, ...] of `width` numbers each; false (reported) on the first bad one.
template <class OnKey>
bool ReadKeys(DataReader& r, const Json& keys, size_t width, const char* shape, float length,
              std::vector<float>& times, OnKey onKey) {
  if (!keys.is_array() || keys.empty()) {
    r.Error(ExpectedMessage(fmt::format("a non-empty array of keys {}", shape), keys));
    return false;
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    FieldScope e(r, std::to_string(i));
    const Json& k = keys[i];
    // `width` counts the time as well, so the rotation key [0.5, 0, 90, 0] has width 4. Once the
    // shape is wrong, `ok` keeps the loop from indexing into the key.
    bool ok = k.is_array() && k.size() == width;
    for (size_t c = 0; ok && c < width; ++c)
      ok = k[c].is_number() && std::isfinite(k[c].get<double>()) && std::fabs(k[c].get<double>()) < 1e9;
    if (!ok) {
      r.Error(fmt::format("a key must be {} of finite numbers, got {}", shape, k.dump()));
      return false;
    }
    const float t = k[0].get<float>();
    // Both ends are allowed: in a clip of length 2 a key at 2 is accepted, and one at 2.1 is
    // reported at element 0 of its key.
    if (t < 0.0f || t > length) {
      FieldScope time(r, "0");
      r.Error(OutOfRangeMessage(k[0], ValueRange::Between(0.0, length)));
      return false;
    }
    // Strictly increasing: times 0, 0.5, 0.5 stop at the third key, since two equal times would
    // leave a span of zero to interpolate over.
    if (!times.empty() && !(t > times.back())) {
      r.Error(fmt::format("key times must increase; {} does not follow {}", t, times.back()));
      return false;
    }
    // The time is stored before the callback runs, so a key the callback refuses leaves a time
    // without its full set of values.
    times.push_back(t);
    if (!onKey(k)) return false;
  }
  return true;
}

void ReadCurve(DataReader& r, const std::string& bone, const Json& j, float length, BoneCurve& out) {
  out.bone = bone;
  if (!r.Object(j, "a bone's keys", {"rotation", "quaternion", "position"})) return;
  // Both forms fill the same rotations and rotationTimes, so only one may be given. Positions have
  // times of their own and need not match the rotation keys.
  if (j.contains("rotation") && j.contains("quaternion")) {
    FieldScope s(r, "quaternion");
    return r.Error("give a bone's rotations as \"rotation\" (Euler degrees) or \"quaternion\", not both");
  }
  // q and -q are the same rotation, so changing the sign loses nothing. The comparison is with the
  // stored key, after any flip of its own, which carries the choice along the whole track.
  auto keep = [&](glm::quat q) {
    // Each key on the same side as the one before, so interpolation takes the short way.
    if (!out.rotations.empty() && glm::dot(out.rotations.back(), q) < 0.0f) q = -q;
    out.rotations.push_back(q);
  };
  if (j.contains("rotation")) {
    FieldScope s(r, "rotation");
    ReadKeys(r, j["rotation"], 4, "[time, x, y, z] (degrees)", length, out.rotationTimes, [&](const Json& k) {
      keep(Euler(k[1].get<float>(), k[2].get<float>(), k[3].get<float>()));
      return true;
    });
  }
  if (j.contains("quaternion")) {
    FieldScope s(r, "quaternion");
    ReadKeys(r, j["quaternion"], 5, "[time, x, y, z, w]", length, out.rotationTimes, [&](const Json& k) {
      // The file order is x, y, z, w but the constructor takes w first, hence k[4] in front: [0,
      // 0, 0, 0, 1] is the identity at time 0.
      glm::quat q(k[4].get<float>(), k[1].get<float>(), k[2].get<float>(), k[3].get<float>());
      const float len = glm::length(q);
      // Guards the division below; the negated form also catches NaN. A key with x, y, z, w of 0,
      // 0, 0, 2 has length 2 and is stored as 0, 0, 0, 1.
      if (!(len > 1e-6f) || !std::isfinite(len)) {
        r.Error("a quaternion key must not be zero; got " + k.dump());
        return false;
      }
      keep(q / len);
      return true;
    });
  }
  if (j.contains("position")) {
    FieldScope s(r, "position");
    ReadKeys(r, j["position"], 4, "[time, x, y, z]", length, out.positionTimes, [&](const Json& k) {
      out.positions.emplace_back(k[1].get<float>(), k[2].get<float>(), k[3].get<float>());
      return true;
    });
  }
}

// The animated field `name` of `type`: reported and null when there is none.
const FieldInfo* AnimatedField(DataReader& r, const TypeInfo& type, const std::string& name) {
  FieldScope s(r, "field");
  // Gathered before the lookup because both error messages list these names.
  std::vector<std::string_view> animated;
  for (const FieldInfo* f : type.AllFields())
    if (f->numbers) animated.push_back(f->name);
  const FieldInfo* f = type.FindField(name);
  // A field can be animated when its `numbers` is set; a field that exists without it gets a
  // different message from a name that is unknown.
  if (f && f->numbers) return f;
  std::string list;
  for (std::string_view a : animated) list += fmt::format("{}\"{}\"", list.empty() ? "" : ", ", a);
  std::string which = list.empty() ? fmt::format("{} has no animated fields", type.name)
                                   : fmt::format("the animated fields of {} are {}", type.name, list);
  if (f)
    r.Error(fmt::format("the field \"{}\" of {} cannot be animated; {}", name, type.name, which));
  else
    r.Error(fmt::format("{}; {}", UnknownNameMessage("field of " + type.name, name, animated), which));
  return nullptr;
}

void ReadFieldCurve(DataReader& r, const Json& j, float length, FieldCurve& out) {
  if (!r.Object(j, "a field curve", {"path", "component", "field", "keys"})) return;
  // All the names are read before stopping, so one pass reports each bad one; the registry lookup
  // needs them all good.
  const size_t before = r.count();
  std::string component;
  r.ReadName(j, "component", component, true);
  r.ReadName(j, "field", out.field, true);
  if (j.contains("path")) {
    r.ReadName(j, "path", out.path, false);
    // "hand/lamp" passes, while "/hand", "hand/" and "hand//lamp" are reported.
    if (!out.path.empty() &&
        (out.path.front() == '/' || out.path.back() == '/' || out.path.find("//") != std::string::npos)) {
      FieldScope ps(r, "path");
      return r.Error(fmt::format("a path is child names joined by '/', got \"{}\"", out.path));
    }
  }
  if (r.count() != before) return;
  const TypeInfo* type = Registry::Get().Find(component);
  if (!type || type->isSceneObject) {
    FieldScope cs(r, "component");
    return r.Error(
        UnknownNameMessage("component type", component,
                           r.problemsCapped() ? std::vector<std::string_view>() : Registry::Get().Names()));
  }
  const FieldInfo* field = AnimatedField(r, *type, out.field);
  if (!field) return;
  // Set only once component and field are both resolved; ReadFieldCurves takes a non-null
  // component as the sign that the curve is to be kept.
  out.component = type;
  out.info = field;
  out.width = field->numberCount;
  const std::string shape =
      out.width == 1 ? std::string("[time, value]") : fmt::format("[time, {} values]", out.width);
  if (!r.Require(j, "keys")) return;
  FieldScope ks(r, "keys");
  ReadKeys(
      r, j["keys"], static_cast<size_t>(out.width) + 1, shape.c_str(), length, out.times, [&](const Json& k) {
        for (int c = 1; c <= out.width; ++c) {
          const double v = k[static_cast<size_t>(c)].get<double>();
          // Either bound may be absent, and a value equal to a bound passes. With a range of 0 to
          // 1, the key [0.5, 1.2] is reported at its element 1.
          if ((field->min && v < *field->min) || (field->max && v > *field->max)) {
            FieldScope vs(r, std::to_string(c));
            r.Error(
                OutOfRangeMessage(k[static_cast<size_t>(c)], ValueRange::Between(field->min, field->max)));
            return false;
          }
          // Values lie flat, `width` per key: with width 3, the values of key 2 start at
          // values[6].
          out.values.push_back(static_cast<float>(v));
        }
        return true;
      });
}

}  // namespace

void ReadFieldCurves(DataReader& r, const Json& j, AnimationClip& clip) {
  r.ReadArray(j, "fields", [&](const Json& fj, size_t) {
    FieldCurve curve;
    ReadFieldCurve(r, fj, clip.length, curve);
    if (curve.component) clip.fields.push_back(std::move(curve));
  });
}

void ReadBoneCurves(DataReader& r, const Json& j, AnimationClip& clip) {
  FieldScope s(r, "bones");
  if (!j.is_object()) return r.Error(ExpectedMessage("an object of bone names", j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    FieldScope b(r, it.key());
    if (it.key().empty()) {
      r.Error("a bone name must not be empty");
      continue;
    }
    BoneCurve curve;
    ReadCurve(r, it.key(), it.value(), clip.length, curve);
    // Appended even when ReadCurve reported a problem; ReadAnimationClip then drops the whole
    // clip.
    clip.bones.push_back(std::move(curve));
  }
}

}  // namespace hl
