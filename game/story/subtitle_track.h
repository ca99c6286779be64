#pragma once
// The cutscenes' subtitle track: each clip holds one line; every evaluated frame the mixer
// writes the line of the clip in effect into the bound text label, white with the clip's
// weight as alpha. Where clips overlap the later input wins, at its own weight.
#include "platform/timeline/timeline_asset.h"

#include <string>
#include <vector>

namespace hl {

class SubtitleBehaviour : public TimelineClipBehaviour {
 public:
  std::string subtitleText;
};

class SubtitleTrackMixer : public TimelineTrackMixer {
 public:
  // Does nothing without a text label to write; never restores the label afterwards.
  void ProcessFrame(SceneObject* binding, const std::vector<TimelineMixerInput>& inputs) override;
};

}  // namespace hl
