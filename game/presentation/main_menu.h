#pragma once
// The main menu: loads the next scene behind an interstitial and a progress bar, opens the
// rating, more-games and privacy pages, plays the click.
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/scene/asset.h"
#include "platform/scene/audio_clip.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

#include <memory>
#include <string>

namespace hl {

class MainMenu : public Behaviour {
 public:
  std::string Rate;
  std::string More;
  std::string Policy;
  Ref<Slider> LoadingSlider;
  Ref<Text> LoadingText;
  Ref<SceneObject> Loading;
  std::shared_ptr<AsyncOperation> operation;
  Asset<AudioClip> ButtonSound;

  // Each call runs its own load, with its own advertisement.
  void SceneLoad(const std::string& scene);
  Routine LoadingScene(std::string scene);
  void RateUs();
  void MoreGames();
  void PrivacyPolicy();
  // An interstitial; a failing facade is logged as "Ads Error" and the caller goes on.
  void Adds();
  void GoogleAnalytic(const std::string& Msg);
  void PressButton();
  void PlayButtonAnimaor();
};

}  // namespace hl
