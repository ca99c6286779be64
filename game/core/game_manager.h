#pragma once
// The hub of a gameplay scene: runs the managers' init list once at start, the tick list
// every frame and the fixed tick list every physics step; holds the player references.
#include "game/core/callback_list.h"
#include "game/core/instance_accessor.h"
#include "platform/anim/animation_controller.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/fpc/first_person_controller.h"
#include "platform/scene/asset.h"
#include "platform/scene/avatar.h"

#include <string>
#include <vector>

namespace hl {

class GameManager : public Behaviour, public InstanceAccessor<GameManager> {
 public:
  using m_InitAll = CallbackList;
  using TickUpdate = CallbackList;
  using FixedTickUpdate = CallbackList;

  m_InitAll m_InitAllBehavior;
  TickUpdate m_TickUpdate;
  FixedTickUpdate m_FixedTickUpdate;
  bool Mobile = false;
  Ref<AnimationController> Player;
  std::vector<Asset<Avatar>> PlayerAvatars;
  std::vector<Ref<SceneObject>> PlayerMeshes;
  Ref<FirstPersonController> Controller;

  using InstanceAccessor<GameManager>::Instance;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  void InitAllBehavior();
  void SetControlls(bool value);
  void ChangePlayer(int index);
  void SetPlayerRotationAndPosition(Transform* t);
  void UnParent(Transform* t);
  void TimeScale(float time);
  void GoogleAnalytic(const std::string& Msg);
  // The advertising hooks: they log, ask the ad facade, and never pass a failure on.
  void ShowAdds();
  void RewardedAds();
};

// Shows the chosen character's model inside a vehicle.
class CarCharacters : public Behaviour {
 public:
  std::vector<Ref<SceneObject>> PlayerMeshes;
  void ChangePlayer();
};

}  // namespace hl
