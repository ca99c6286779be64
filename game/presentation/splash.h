#pragma once
// The first scene's component: keeps the device awake, waits for the network (showing an
// alert while there is none) and, 2 seconds later, loads the main menu. Leaving the
// application while the splash shows ends it.
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/scene/scene_manager.h"

#include <memory>
#include <string>

namespace hl {

class Splash : public Behaviour {
 public:
  Ref<SceneObject> Alert;
  bool load = false;
  std::shared_ptr<AsyncOperation> operation;

  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

  // Once started the splash never loads again, but the alert still follows the network.
  Routine LoadingScene(std::string scene);
  void Quit();

 private:
  void ShowAlert(bool shown);
  bool alertReported_ = false;
};

}  // namespace hl
