#pragma once
// The cutscenes' subtitle track: each clip holds one line; every evaluated frame the mixer
// writes the line of the clip in effect into the bound text label, white with the clip's
// weight as alpha. Where clips overlap the later input wins, at its own weight.
#include "platform/timeline/timeline_asset.h"

#include <memory>
#include <string>
#include <vector>

namespace hl {

class SubtitleBehaviour : public TimelineClipBehaviour {
 public:
  std::string subtitleText;
};

class SubtitleClip : public TimelineClipAsset {
 public:
  std::string subtitleText;
  std::unique_ptr<TimelineClipBehaviour> CreateBehaviour() const override;
};

class SubtitleTrackMixer : public TimelineTrackMixer {
 public:
  // Does nothing unless bound to a text label; never restores the label afterwards.
  void ProcessFrame(Object* binding, const std::vector<TimelineMixerInput>& inputs) override;
};

}  // namespace hl
