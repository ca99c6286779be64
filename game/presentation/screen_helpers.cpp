/*
 * Three independent components switch scene objects on and off: one polls the network every frame,
 * one runs a timed routine from its start, one polls a key release.
 */
#include "game/presentation/screen_helpers.h"

#include "platform/app/application.h"
#include "platform/core/registry.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"

namespace hl {

void internetChecker::Update() {
  if (SceneObject* alert = AlertCanvas.get())
    alert->SetActive(App().internetReachability() == NetworkReachability::NotReachable);
}

void internetChecker::Quit() { App().Quit(); }

namespace {
// Keeps the panel by reference across the wait, so the routine belongs on the panel's own
// component, which is where Start runs it.
Routine HideAfter(load& panel, float seconds) {
  co_await WaitForSeconds{seconds};
  panel.NOW();
}
}  // namespace

void load::Start() { StartRoutine(HideAfter(*this, 4.0f)); }
void load::NOW() { gameObject().SetActive(false); }

void GoAwayAtEscapeKey::Update() {
  // The device's back key arrives as Escape.
  if (Input::GetKeyUp(Key::Escape)) gameObject().SetActive(false);
}

HL_REGISTER(internetChecker, Behaviour) {
  t.field("AlertCanvas", &internetChecker::AlertCanvas);
  t.op("Quit", &internetChecker::Quit);
}

HL_REGISTER(load, Behaviour) { t.op("NOW", &load::NOW); }

HL_REGISTER(GoAwayAtEscapeKey, Behaviour) {}

}  // namespace hl
