#pragma once
// The gameplay HUD: focus mode (controls fade out, movement control taken away), the control
// sets for walking, driving and riding, the result panels, the hint, the button click, the
// clock, and scene loads behind the loading panel.
#include "game/core/callback_list.h"
#include "game/core/hub_manager.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/scene/asset.h"
#include "platform/scene/audio_clip.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

#include <memory>
#include <string>
#include <vector>

namespace hl {

class GameManager;

class UIManager final : public HubManager<UIManager>, public IUpdateOptimizer {
 public:
  Ref<CanvasGroup> ControlsGroup;
  Asset<AudioClip> ButtonSound;
  std::vector<Ref<SceneObject>> PlayerControls;
  std::vector<Ref<SceneObject>> CarControls;
  std::vector<Ref<SceneObject>> BikeControls;
  Ref<Text> MissionRewardTxt;
  Ref<SceneObject> MissionCompletePanel;
  Ref<SceneObject> MissionFailedPanel;
  Ref<SceneObject> Loading;
  Ref<Slider> LoadingSlider;
  Ref<Text> LoadingText;
  Ref<Text> HintText;
  Ref<Text> timerText;
  std::shared_ptr<AsyncOperation> operation;
  Ref<GameManager> gameManager;
  bool isFocus = false;
  int DoubleCoins = 0;

  void InitOnStart() { Init(); }
  void OnEnable() override { AddUpdate(); }
  void OnDisable() override { RemoveUpdate(); }

  void AddUpdate() override;
  void RemoveUpdate() override;
  void TickUpdate() override;

  void Init();
  void HudFader();
  void Focus(bool focus);
  void Drive(bool isDrive);
  void Ride(bool isRide);
  void MissionComplete(int Coins);
  void MissionFailed();
  void GiveDoubleCoins();
  void Restart();
  void Next();
  void LoadScene(const std::string& str);
  Routine LoadingScene(std::string scene);
  Routine Timer(float totalTime);
  void PressButton();
  void ChangeHint(const std::string& Text);
  void SetLevel();
};

}  // namespace hl
