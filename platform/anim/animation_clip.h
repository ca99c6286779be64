#pragma once
// A clip: its length, whether it loops, how far it carries the character (root motion, as
// velocities), the named events on its time line and, for a skeleton, bone curves.
// Clips live in anim/clips/<name>.json or inline in a controller's state:
//   {"length": 1.0, "loop": true,
//    "rootVelocity": {"z": {"param": "Forward", "scale": 2.0}},
//    "turnRate": {"param": "Turn", "points": [[-3.14, -120], [3.14, 120]]},
//    "events": [{"time": 0.5, "call": "Footstep", "arg": {"int": 1}}],
//    "bones": {"LeftUpperLeg": {"rotation": [[0, -20, 0, 0], [0.5, 20, 0, 0]]},
//              "Hips": {"position": [[0, 0, 0.95, 0]], "quaternion": [[0, 0, 0, 0, 1]]}}}
// Bone keys are [time, x, y, z] (rotations as Euler degrees) or [time, x, y, z, w] (quaternions),
// local to the bone's parent; positions are for the avatar's own proportions.
// Component fields registered with animatedField (UI positions, alphas, colours) take curves:
//    "fields": [{"path": "Panel/Title", "component": "RectTransform", "field": "anchoredPosition",
//                "keys": [[0, 0, 700], [0.4, 0, 250]]}]
// one number per float of the field after the time; "path" names a descendant of the
// controller's object (none: the object itself). Values between keys are linear.
#include "platform/core/event_list.h"
#include "platform/core/registry.h"
#include "platform/scene/problems.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hl {

// A per-second amount: a constant, or a function of one controller parameter, either linear
// (offset + scale * p) or piecewise linear through sorted points, held flat past the ends.
struct ParamDrivenValue {
  float constant = 0.0f;
  std::string param;  // empty: constant
  float scale = 1.0f;
  float offset = 0.0f;
  std::vector<glm::vec2> points;  // (parameter value, amount); used when not empty

  bool driven() const { return !param.empty(); }
  bool zero() const { return !driven() && constant == 0.0f; }
  // The amount for a parameter value (ignored when constant).
  float Evaluate(float p) const;
};

// An operation called on the components of the controller's scene object when the clip's
// time passes `time`. Resolved against the registry when the clip loads.
struct AnimationEvent {
  float time = 0.0f;                    // seconds into the clip
  std::string call;                     // operation name
  const TypeInfo* component = nullptr;  // when set, only components of this type receive it
  ArgKind argKind = ArgKind::None;
  ArgValue arg;
};

// The keys of one bone, by strictly increasing time within the clip.
struct BoneCurve {
  std::string bone;
  std::vector<float> rotationTimes;
  std::vector<glm::quat> rotations;  // each on the same side as the one before
  std::vector<float> positionTimes;
  std::vector<glm::vec3> positions;
};

// The keys of one component field, by strictly increasing time within the clip.
struct FieldCurve {
  std::string path;                     // child names under the controller's object, '/'-separated
  const TypeInfo* component = nullptr;  // resolved when the clip loads
  std::string field;
  const FieldInfo* info = nullptr;  // an animated field of `component`
  int width = 1;                    // floats per key
  std::vector<float> times;
  std::vector<float> values;  // `width` per key
};

struct AnimationClip {
  static constexpr const char* kAssetKind = "AnimationClip";
  std::string name;
  float length = 1.0f;  // seconds, > 0
  bool loop = false;
  // Root motion in the character's own frame (x right, y up, z forward), units per second.
  ParamDrivenValue rootVelocity[3];
  ParamDrivenValue turnRate;           // degrees per second about the character's up axis
  std::vector<AnimationEvent> events;  // by time
  std::vector<BoneCurve> bones;        // by bone name
  std::vector<FieldCurve> fields;

  bool hasRootMotion() const {
    return !rootVelocity[0].zero() || !rootVelocity[1].zero() || !rootVelocity[2].zero() || !turnRate.zero();
  }
};

// Loads anim/clips/<name>.json; null with the problems found.
std::shared_ptr<const AnimationClip> LoadAnimationClip(const std::filesystem::path& file, Problems& problems);
// The same from text; `name` becomes the clip's name and labels the problems.
std::shared_ptr<const AnimationClip> ParseAnimationClip(std::string_view text, std::string name,
                                                        Problems& problems);

}  // namespace hl
