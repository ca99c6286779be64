#pragma once
// Reads a clip's "bones" object into its bone curves; problems are reported at their value.
#include "platform/anim/animation_clip.h"
#include "platform/scene/data_reader.h"

namespace hl {

// `j` is the value of "bones"; the clip's length is read before.
void ReadBoneCurves(DataReader& r, const Json& j, AnimationClip& clip);

}  // namespace hl
