#pragma once
// Reads a clip's bone curves and field curves; problems are reported at their value.
#include "platform/anim/animation_clip.h"
#include "platform/scene/data_reader.h"

namespace hl {

// `j` is the value of "bones"; the clip's length is read before.
void ReadBoneCurves(DataReader& r, const Json& j, AnimationClip& clip);
// `j` is the clip object; reads its "fields" array, when present, into the clip's field curves.
void ReadFieldCurves(DataReader& r, const Json& j, AnimationClip& clip);

}  // namespace hl
