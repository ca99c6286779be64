#pragma once
// The scene's cutscene hub: plays cutscene assets on the shared timeline player by their
// Cutscene value, owns the skip button (skipping jumps to 0.1 s before the end, so the last
// frames still play), the cinematic bars and the subtitle object, and gives movement control
// to the player at start-up.
#include "game/core/hub_manager.h"
#include "platform/anim/animation_controller.h"
#include "platform/core/component.h"
#include "platform/core/field_codec.h"
#include "platform/scene/asset.h"
#include "platform/timeline/timeline_asset.h"
#include "platform/timeline/timeline_player.h"
#include "platform/ui/button.h"

#include <array>
#include <vector>

namespace hl {

// Indexes TimelineManager::Custscens.
enum class Cutscene { Intro = 0, Level1Intro = 1 };
template <>
struct EnumNames<Cutscene> {
  static constexpr std::array names{"Intro", "Level1Intro"};
};

class TimelineManager : public HubManager<TimelineManager> {
 public:
  Ref<Button> SkipButton;
  Ref<TimelinePlayer> playableDirector;
  std::vector<Asset<TimelineAsset>> Custscens;
  Ref<SceneObject> AllCutscenesAssets;
  Ref<AnimationController> CinematicBars;
  Ref<SceneObject> Subtitles;  // carries the subtitle track's text label

  void InitOnStart() { Init(); }
  void Awake() override;
  void OnDestroy() override;

  void Init();
  void PlayFromTimelines(Cutscene CurrentCutscene);
  // Out of range plays nothing and leaves the skip button as it was.
  void PlayFromTimelines(int index);
  void SkipCutscene();
  void SkipButtonHadler(bool skiable);
  void isTimeLine(bool status);
  void SetAllTimeLineAssets();

 private:
  Ref<Button> skipListened_;  // the button that holds skipListener_
  EventList::ListenerId skipListener_ = 0;
};

}  // namespace hl
