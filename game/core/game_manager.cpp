/*
 * Runs the scene's callback lists and switches the playable character. Start takes the
 * first-person controller from the player's object and then runs the init list; Update and
 * FixedUpdate run the two tick lists. ChangePlayer stores the chosen index in the settings under
 * "CurrentPlayer", and CarCharacters reads that key back to show the matching model in a vehicle.
 * The analytics and advertising calls catch what their inner call throws, so the caller carries
 * on.
 */
#include "game/core/game_manager.h"

#include "game/ads/adds_calling.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/settings/settings_store.h"

namespace hl {

// If another living hub is cached already, that one stays, and the helpers in hub.h go on adding
// to its lists.
void GameManager::Awake() { CacheInstance(); }

void GameManager::Start() {
  // Done before the init list runs, so an Init callback that calls SetControlls already finds the
  // controller.
  if (AnimationController* player = Player.get())
    Controller = player->gameObject().GetComponent<FirstPersonController>();
  InitAllBehavior();
}

void GameManager::Update() { m_TickUpdate.Run(); }

void GameManager::FixedUpdate() { m_FixedTickUpdate.Run(); }

void GameManager::InitAllBehavior() {
  // Set before the run so that Init callbacks can read it; a value loaded into the registered
  // field is overwritten here.
  Mobile = App().isMobilePlatform();
  App().setTargetFrameRate(60);
  m_InitAllBehavior.Run();
}

void GameManager::SetControlls(bool value) {
  if (FirstPersonController* c = Controller.get()) c->CanControl = value;
}

void GameManager::ChangePlayer(int index) {
  // One index picks from both lists, so the shorter one sets the limit: 4 avatars and 3 meshes
  // allow 0 to 2, and index 3 is logged and changes nothing.
  const int count = static_cast<int>(std::min(PlayerAvatars.size(), PlayerMeshes.size()));
  if (index < 0 || index >= count) {
    LogErrorf("GameManager.ChangePlayer: index {} is outside the {} selectable characters", index, count);
    return;
  }
  AnimationController* player = Player.get();
  // The old avatar comes off before the models are hidden, and the new one is set before its model
  // is shown, so no model is activated under the previous character's avatar.
  if (player) player->setAvatar({});
  Settings().SetInt("CurrentPlayer", index);
  for (auto& mesh : PlayerMeshes)
    if (SceneObject* m = mesh.get()) m->SetActive(false);
  if (player) player->setAvatar(PlayerAvatars[static_cast<size_t>(index)]);
  if (SceneObject* m = PlayerMeshes[static_cast<size_t>(index)].get()) m->SetActive(true);
}

void GameManager::SetPlayerRotationAndPosition(Transform* t) {
  AnimationController* player = Player.get();
  if (!t || !player) return;
  player->transform().SetPositionAndRotation(t->position(), t->rotation());
}

void GameManager::UnParent(Transform* t) {
  if (t) t->SetParent(nullptr, true);
}

void GameManager::TimeScale(float time) { Engine::current().setTimeScale(time); }

void GameManager::GoogleAnalytic(const std::string& Msg) {
  try {
    Log(Msg);
  } catch (...) {
    Log("Analytic Error");
  }
}

void GameManager::ShowAdds() {
  Log("ShowingAdd");
  try {
    AddsCalling::Show_Ads();
  } catch (...) {
    Log("ShowAdds");
  }
}

void GameManager::RewardedAds() {
  Log("ShowingRewardedVideo");
  try {
    AddsCalling::Show_Rewarded_Ads();
  } catch (...) {
    Log("RewardedAds");
  }
}

void CarCharacters::ChangePlayer() {
  if (PlayerMeshes.empty()) return;
  // With nothing stored the index is 0, the first model. ChangePlayer checked the index against
  // the hub's lists, not this one, so it is tested again: a stored 2 with two vehicle models is
  // logged and leaves the models as they are.
  const int index = Settings().GetInt("CurrentPlayer", 0);
  if (index < 0 || index >= static_cast<int>(PlayerMeshes.size())) {
    LogErrorf("CarCharacters.ChangePlayer: stored player {} is outside the {} vehicle models", index,
              PlayerMeshes.size());
    return;
  }
  for (auto& mesh : PlayerMeshes)
    if (SceneObject* m = mesh.get()) m->SetActive(false);
  if (SceneObject* m = PlayerMeshes[static_cast<size_t>(index)].get()) m->SetActive(true);
}

// Controller and the three callback lists are not registered because they are filled at run time.
HL_REGISTER(GameManager, Behaviour) {
  t.field("Mobile", &GameManager::Mobile);
  t.field("Player", &GameManager::Player);
  t.field("PlayerAvatars", &GameManager::PlayerAvatars);
  t.field("PlayerMeshes", &GameManager::PlayerMeshes);
  t.op("SetControlls", &GameManager::SetControlls);
  t.op("ChangePlayer", &GameManager::ChangePlayer);
  t.op("SetPlayerRotationAndPosition", &GameManager::SetPlayerRotationAndPosition);
  t.op("UnParent", &GameManager::UnParent);
  t.op("TimeScale", &GameManager::TimeScale);
  t.op("GoogleAnalytic", &GameManager::GoogleAnalytic);
  t.op("ShowAdds", &GameManager::ShowAdds);
  t.op("RewardedAds", &GameManager::RewardedAds);
}

HL_REGISTER(CarCharacters, Behaviour) {
  t.field("PlayerMeshes", &CarCharacters::PlayerMeshes);
  t.op("ChangePlayer", &CarCharacters::ChangePlayer);
}

}  // namespace hl
