#include "platform/anim/bone_curve_reader.h"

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
    bool ok = k.is_array() && k.size() == width;
    for (size_t c = 0; ok && c < width; ++c)
      ok = k[c].is_number() && std::isfinite(k[c].get<double>()) && std::fabs(k[c].get<double>()) < 1e9;
    if (!ok) {
      r.Error(fmt::format("a key must be {} of finite numbers, got {}", shape, k.dump()));
      return false;
    }
    const float t = k[0].get<float>();
    if (t < 0.0f || t > length) {
      FieldScope time(r, "0");
      r.Error(OutOfRangeMessage(k[0], ValueRange::Between(0.0, length)));
      return false;
    }
    if (!times.empty() && !(t > times.back())) {
      r.Error(fmt::format("key times must increase; {} does not follow {}", t, times.back()));
      return false;
    }
    times.push_back(t);
    if (!onKey(k)) return false;
  }
  return true;
}

void ReadCurve(DataReader& r, const std::string& bone, const Json& j, float length, BoneCurve& out) {
  out.bone = bone;
  if (!r.Object(j, "a bone's keys", {"rotation", "quaternion", "position"})) return;
  if (j.contains("rotation") && j.contains("quaternion")) {
    FieldScope s(r, "quaternion");
    return r.Error("give a bone's rotations as \"rotation\" (Euler degrees) or \"quaternion\", not both");
  }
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
      glm::quat q(k[4].get<float>(), k[1].get<float>(), k[2].get<float>(), k[3].get<float>());
      const float len = glm::length(q);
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

}  // namespace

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
    clip.bones.push_back(std::move(curve));
  }
}

}  // namespace hl
