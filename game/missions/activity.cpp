/*
 * Runs the life of one mission, from activation to its result. Enabling the object looks up the
 * HUD, logs the start and begins the delayed OnInit routine. The result methods then use that
 * stored HUD reference, so Init has to run before them.
 */
#include "game/missions/activity.h"

#include "game/core/game_manager.h"
#include "game/presentation/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace hl {

void Activity::Awake() { gameObject().SetActive(false); }

void Activity::OnEnable() {
  // Init comes first so that the HUD reference is set before any OnInit callback can complete or
  // fail the mission.
  Init();
  StartRoutine(OnActivityInitIEnumerator(OnInitDelayTimer));
}

void Activity::Init() {
  UI = UIManager::Instance();
  if (GameManager* gm = GameManager::Instance()) gm->GoogleAnalytic(gameObject().name() + " Activity Start");
}

void Activity::OnActivityInit() { StartRoutine(OnActivityInitIEnumerator(OnInitDelayTimer)); }

// The delay is passed by value, so changing OnInitDelayTimer later does not affect a wait in
// progress.
Routine Activity::OnActivityInitIEnumerator(float timer) {
  co_await WaitForSeconds{timer};
  OnInit.Invoke();
}

void Activity::ActivityComplete(float delay) { StartRoutine(OnComlpleteIEnumerator(delay)); }

Routine Activity::OnComlpleteIEnumerator(float delay) {
  co_await WaitForSeconds{delay};
  ActivityComplete();
}

// A missing HUD is only logged; the analytics entry and OnComplete still follow. OnComplete fires
// last, after the panel call.
void Activity::ActivityComplete() {
  if (UIManager* ui = UI.get())
    ui->MissionComplete(Cash);
  else
    LogErrorf("Activity '{}' has no HUD to show its completion", gameObject().name());
  if (GameManager* gm = GameManager::Instance())
    gm->GoogleAnalytic(gameObject().name() + " Activity Completed");
  OnComplete.Invoke();
}

void Activity::ActivityFailed() {
  if (UIManager* ui = UI.get())
    ui->MissionFailed();
  else
    LogErrorf("Activity '{}' has no HUD to show its failure", gameObject().name());
  OnFailed.Invoke();
}

HL_REGISTER(Activity, Behaviour) {
  t.field("Cash", &Activity::Cash);
  t.field("Time", &Activity::Time);
  t.field("OnInitDelayTimer", &Activity::OnInitDelayTimer);
  t.field("OnInit", &Activity::OnInit);
  t.field("OnComplete", &Activity::OnComplete);
  t.field("OnFailed", &Activity::OnFailed);
  t.op("Init", &Activity::Init);
  t.op("OnActivityInit", &Activity::OnActivityInit);
  // The explicit signatures pick between the two overloads, which share one registered name.
  t.op<void(float)>("ActivityComplete", &Activity::ActivityComplete);
  t.op<void()>("ActivityComplete", &Activity::ActivityComplete);
  t.op("ActivityFailed", &Activity::ActivityFailed);
}

}  // namespace hl
