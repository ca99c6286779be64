/*
 * Carries out the main menu's button actions: loading a scene, opening links, showing ads, and
 * playing the click and an animation. SceneLoad starts a routine that shows ads, waits briefly,
 * opens the loading panel and then redraws the progress each frame until the load is done. The
 * other actions finish within their call and share no state with it.
 */
#include "game/presentation/main_menu.h"

#include "game/ads/adds_calling.h"
#include "game/presentation/button_sound.h"
#include "game/presentation/loading_display.h"
#include "platform/anim/animation_controller.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/settings/settings_store.h"

namespace hl {

void MainMenu::SceneLoad(const std::string& scene) { StartRoutine(LoadingScene(scene)); }

// The name is taken by value because the routine outlives the call to SceneLoad; a reference could
// dangle after the first wait.
Routine MainMenu::LoadingScene(std::string scene) {
  Adds();
  co_await WaitForSeconds{0.3f};
  if (SceneObject* panel = Loading.get()) panel->SetActive(true);
  operation = SceneManager::Get().LoadSceneAsync(scene);
  while (!operation->isDone()) {
    // The widgets are fetched anew each frame, since they may disappear while the scene loads.
    ShowLoadingProgress(LoadingSlider.get(), LoadingText.get(), operation->progress());
    co_await NextFrame{};
  }
}

void MainMenu::RateUs() {
  // The mark is stored before the page opens and records the press, not whether a rating was
  // given.
  Settings().SetInt("RateUs", 1);
  App().OpenURL(Rate);
}

void MainMenu::MoreGames() { App().OpenURL(More); }
void MainMenu::PrivacyPolicy() { App().OpenURL(Policy); }

void MainMenu::Adds() {
  // LoadingScene calls this first, so an exception is caught here; if it escaped, the scene load
  // would not start.
  try {
    AddsCalling::Show_Ads();
  } catch (...) {
    Log("Ads Error");
  }
}

void MainMenu::GoogleAnalytic(const std::string& Msg) {
  try {
    Log(Msg);
  } catch (...) {
    Log("Analytic Error");
  }
}

void MainMenu::PressButton() { PlayButtonSound(*this, ButtonSound, "MainMenu"); }

// Depends on child order: the controller must sit on the child at index 1. It is enabled here, and
// nothing in this class disables it again.
void MainMenu::PlayButtonAnimaor() {
  Transform* child = transform().GetChild(1);
  AnimationController* animator = child ? child->gameObject().GetComponent<AnimationController>() : nullptr;
  if (!animator) {
    LogErrorf("MainMenu.PlayButtonAnimaor: '{}' has no animation controller on its second child",
              gameObject().path());
    return;
  }
  animator->SetEnabled(true);
}

HL_REGISTER(MainMenu, Behaviour) {
  t.field("Rate", &MainMenu::Rate);
  t.field("More", &MainMenu::More);
  t.field("Policy", &MainMenu::Policy);
  t.field("LoadingSlider", &MainMenu::LoadingSlider);
  t.field("LoadingText", &MainMenu::LoadingText);
  t.field("Loading", &MainMenu::Loading);
  t.field("ButtonSound", &MainMenu::ButtonSound);
  t.op("SceneLoad", &MainMenu::SceneLoad);
  t.op("RateUs", &MainMenu::RateUs);
  t.op("MoreGames", &MainMenu::MoreGames);
  t.op("PrivacyPolicy", &MainMenu::PrivacyPolicy);
  t.op("Adds", &MainMenu::Adds);
  t.op("GoogleAnalytic", &MainMenu::GoogleAnalytic);
  t.op("PressButton", &MainMenu::PressButton);
  t.op("PlayButtonAnimaor", &MainMenu::PlayButtonAnimaor);
}

}  // namespace hl
