/*
 * Start and Update both test the network, and the first test that succeeds starts the load
 * routine, which marks itself in `load` so that later frames leave it alone. Until then each frame
 * without a network asks for the alert again.
 */
#include "game/presentation/splash.h"

#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

#include <utility>

namespace hl {
namespace {
bool Reachable() { return App().internetReachability() != NetworkReachability::NotReachable; }
}  // namespace

void Splash::Start() {
  App().setSleepTimeout(Application::kNeverSleep);
  if (Reachable()) {
    StartRoutine(LoadingScene("MainMenu"));
  } else {
    ShowAlert(true);
  }
}

void Splash::Update() {
  if (!Reachable()) {
    ShowAlert(true);
  } else if (!load) {
    StartRoutine(LoadingScene("MainMenu"));
  }
}

void Splash::OnApplicationPause(bool paused) {
  if (paused) Quit();
}

Routine Splash::LoadingScene(std::string scene) {
  // Set ahead of the first wait: Update keeps running during the two seconds and the load, and
  // would otherwise start another load.
  load = true;
  ShowAlert(false);
  co_await WaitForSeconds{2.0f};
  operation = SceneManager::Get().LoadSceneAsync(scene);
  while (!operation->isDone()) co_await NextFrame{};
}

void Splash::Quit() { App().Quit(); }

// Hiding without an Alert passes silently.
void Splash::ShowAlert(bool shown) {
  if (SceneObject* alert = Alert.get()) {
    alert->SetActive(shown);
  } else if (shown) {
    // Reported once: the splash asks every frame while the network is down.
    if (!std::exchange(alertReported_, true))
      LogErrorf("Splash: '{}' has no Alert to show while the network is unreachable", gameObject().path());
  }
}

HL_REGISTER(Splash, Behaviour) {
  t.field("Alert", &Splash::Alert);
  t.op("Quit", &Splash::Quit);
}

}  // namespace hl
