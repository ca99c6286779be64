#pragma once
// A cutscene trigger: plays its manager cutscene, or its own asset on a given player with a
// skip button of its own that jumps to 0.2 s before the end.
#include "game/story/timeline_manager.h"
#include "platform/core/component.h"
#include "platform/scene/asset.h"
#include "platform/timeline/timeline_asset.h"
#include "platform/timeline/timeline_player.h"
#include "platform/ui/button.h"

namespace hl {

class TimelineController : public Behaviour {
 public:
  Cutscene cutscene = Cutscene::Intro;
  Asset<TimelineAsset> OverideThisTimeline;
  Ref<Button> SkipButton;
  Ref<TimelinePlayer> playableDirector;  // remembered by PlayThisTimeline

  void Play();
  void PlayThisTimeline(TimelinePlayer* playable);
  // Before any PlayThisTimeline it does nothing.
  void SkipCutscene();
};

}  // namespace hl
