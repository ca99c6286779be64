/*
 * Runs the gameplay HUD from calls made by scene events and other components. Focus only records
 * the wanted state and passes movement control on; the tick list then calls TickUpdate, which
 * moves the controls' alpha towards that state. The result panels enter focus as they open, and
 * Restart, Next and LoadScene share one loading routine. References are tested before use, so a
 * HUD with parts left unassigned still works.
 */
#include "game/presentation/ui_manager.h"

#include "game/core/game_manager.h"
#include "game/core/hub.h"
#include "game/presentation/button_sound.h"
#include "game/presentation/clock_text.h"
#include "game/presentation/loading_display.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/math/math.h"
#include "platform/settings/settings_store.h"

#include <fmt/format.h>

namespace hl {

void UIManager::AddUpdate() { AddToTickList(this); }
void UIManager::RemoveUpdate() { RemoveFromTickList(this); }
void UIManager::TickUpdate() { HudFader(); }

void UIManager::Init() {
  gameManager = GameManager::Instance();
  // Starts transparent, so that the controls fade in through HudFader rather than appear at once.
  if (CanvasGroup* g = ControlsGroup.get()) g->setAlpha(0.0f);
}

void UIManager::HudFader() {
  CanvasGroup* g = ControlsGroup.get();
  if (!g) return;
  // Alpha changes by one unit per second: a frame of 0.02 s moves it by 0.02, and a full fade
  // takes about a second. MoveTowards stops at the target, so calling it after the fade is done
  // changes nothing.
  g->setAlpha(MoveTowards(g->alpha(), isFocus ? 0.0f : 1.0f, Time().deltaTime));
}

void UIManager::Focus(bool focus) {
  isFocus = focus;
  if (GameManager* gm = GameManager::Instance()) gm->SetControlls(!focus);
}

namespace {
void SetAll(const std::vector<Ref<SceneObject>>& list, bool active) {
  for (auto& o : list)
    if (SceneObject* obj = o.get()) obj->SetActive(active);
}
}  // namespace

// Leaves BikeControls alone. PlayerControls is shared with Ride, so whichever of the two was
// called last decides whether the walking controls show.
void UIManager::Drive(bool isDrive) {
  SetAll(PlayerControls, !isDrive);
  SetAll(CarControls, isDrive);
}

void UIManager::Ride(bool isRide) {
  SetAll(PlayerControls, !isRide);
  SetAll(BikeControls, isRide);
}

void UIManager::MissionComplete(int Coins) {
  if (SceneObject* p = MissionCompletePanel.get()) p->SetActive(true);
  // Kept for GiveDoubleCoins, which may be called later from the panel.
  DoubleCoins = Coins;
  Focus(true);
}

void UIManager::MissionFailed() {
  if (SceneObject* p = MissionFailedPanel.get()) p->SetActive(true);
  Focus(true);
}

// Changes the label only. The reward is widened before doubling, so a large int cannot overflow:
// 50 gives "X100".
void UIManager::GiveDoubleCoins() {
  if (Text* t = MissionRewardTxt.get())
    t->setText(fmt::format("X{}", static_cast<long long>(DoubleCoins) * 2));
}

void UIManager::Restart() { StartRoutine(LoadingScene("Gameplay")); }
void UIManager::Next() { StartRoutine(LoadingScene("Gameplay")); }
void UIManager::LoadScene(const std::string& str) { StartRoutine(LoadingScene(str)); }

Routine UIManager::LoadingScene(std::string scene) {
  // The time scale belongs to the engine, not the scene, so a paused or slowed game would carry
  // its scale into the load.
  Engine::current().setTimeScale(1.0f);
  if (SceneObject* l = Loading.get()) l->SetActive(true);
  operation = SceneManager::Get().LoadSceneAsync(scene);
  while (!operation->isDone()) {
    ShowLoadingProgress(LoadingSlider.get(), LoadingText.get(), operation->progress());
    co_await NextFrame{};
  }
}

// Shows the starting value at once, then counts down in whole seconds and includes zero: a total
// of 2 shows 2, 1 and 0 for a second each and hides the label after 3 seconds. A negative total
// leaves the label untouched.
Routine UIManager::Timer(float totalTime) {
  if (totalTime < 0.0f) co_return;
  while (true) {
    if (Text* t = timerText.get()) t->setText(ClockText(totalTime));
    totalTime -= 1.0f;
    co_await WaitForSeconds{1.0f};
    if (totalTime < 0.0f) {
      if (Text* t = timerText.get()) t->gameObject().SetActive(false);
      co_return;
    }
  }
}

void UIManager::PressButton() { PlayButtonSound(*this, ButtonSound, "UIManager"); }

// The parameter hides the type name Text in here, hence the `auto*`.
void UIManager::ChangeHint(const std::string& Text) {
  if (auto* t = HintText.get()) t->setText(Text);
}

void UIManager::SetLevel() { Settings().SetInt("Activity", 0); }

HL_REGISTER(UIManager, Behaviour) {
  t.field("InitFromGameManager", &UIManager::InitFromGameManager);
  t.field("ControlsGroup", &UIManager::ControlsGroup);
  t.field("ButtonSound", &UIManager::ButtonSound);
  t.field("PlayerControls", &UIManager::PlayerControls);
  t.field("CarControls", &UIManager::CarControls);
  t.field("BikeControls", &UIManager::BikeControls);
  t.field("MissionRewardTxt", &UIManager::MissionRewardTxt);
  t.field("MissionCompletePanel", &UIManager::MissionCompletePanel);
  t.field("MissionFailedPanel", &UIManager::MissionFailedPanel);
  t.field("Loading", &UIManager::Loading);
  t.field("LoadingSlider", &UIManager::LoadingSlider);
  t.field("LoadingText", &UIManager::LoadingText);
  t.field("HintText", &UIManager::HintText);
  t.field("timerText", &UIManager::timerText);
  t.op("Focus", &UIManager::Focus);
  t.op("Drive", &UIManager::Drive);
  t.op("Ride", &UIManager::Ride);
  t.op("MissionComplete", &UIManager::MissionComplete);
  t.op("MissionFailed", &UIManager::MissionFailed);
  t.op("GiveDoubleCoins", &UIManager::GiveDoubleCoins);
  t.op("Restart", &UIManager::Restart);
  t.op("Next", &UIManager::Next);
  t.op("LoadScene", &UIManager::LoadScene);
  // Timer only makes a routine; the wrapper starts it on the manager so that a scene event can
  // call it like the plain methods.
  t.opFn<float>("Timer", [](UIManager& u, float total) { u.StartRoutine(u.Timer(total)); });
  t.op("PressButton", &UIManager::PressButton);
  t.op("ChangeHint", &UIManager::ChangeHint);
  t.op("SetLevel", &UIManager::SetLevel);
}

}  // namespace hl
