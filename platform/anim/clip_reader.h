#pragma once
// Reads one clip object (a clip file's root, or a clip given inline in a controller state).
#include "platform/anim/animation_clip.h"
#include "platform/scene/data_reader.h"

#include <memory>
#include <string>

namespace hl {

// Null when the clip had a problem (reported to `r`).
std::shared_ptr<AnimationClip> ReadAnimationClip(DataReader& r, const Json& j, std::string name);

inline constexpr const char* kAnimNoSceneReferences = "an animation asset cannot refer to scene objects";

}  // namespace hl
