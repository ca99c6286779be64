/*
 * Runs screen fades as routines that hold the start alpha, move it to the target and then fire
 * OnFadeEnd. DoFading replaces whatever is running, while fade chains two fades on top of it. UI
 * focus is taken at the start of a fade and settled by FocusUI at its end.
 */
#include "game/presentation/fading.h"

#include "game/presentation/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/math/math.h"

namespace hl {

void Fading::Init() {
  if (FadeOutOnLoad) DoFading(FadingMode::FadeOut, 1.0f, 1.0f, true);
}

// Stopping the routines also drops the second half of a dip begun by fade, and a fade cut short
// does not invoke OnFadeEnd.
void Fading::DoFading(FadingMode Mode, float Speed, float wait, bool FocusUI) {
  StopAllRoutines();
  StartRoutine(FadingNumerator(Mode, Speed, wait, FocusUI));
}

void Fading::fade(float t) { StartRoutine(FadeIn(t)); }

Routine Fading::FadingNumerator(FadingMode Mode, float Speed, float wait, bool FocusUI) {
  if (!Fader) {
    LogErrorf("Fading: '{}' has no Fader canvas group; the fade is skipped", gameObject().path());
    co_return;
  }
  Fader->setBlocksRaycasts(true);
  // A fade starts from the end opposite its target, whatever the alpha was, and stays there for
  // wait seconds.
  Fader->setAlpha(Mode == FadingMode::FadeOut ? 1.0f : 0.0f);
  Fader->gameObject().SetActive(true);
  if (UIManager* ui = UIManager::Instance()) ui->Focus(true);
  co_await WaitForSeconds{wait};
  const float target = static_cast<float>(Mode);
  // The fader is fetched again after each suspension because it may have gone meanwhile; the loop
  // then ends and the closing steps still run.
  while (CanvasGroup* f = Fader.get()) {
    if (Approximately(f->alpha(), target)) {
      f->setAlpha(target);
      break;
    }
    // Speed is alpha per second: 1 takes one second for the full range, 2 takes half a second.
    f->setAlpha(MoveTowards(f->alpha(), target, Time().deltaTime * Speed));
    co_await NextFrame{};
  }
  if (CanvasGroup* f = Fader.get()) f->setBlocksRaycasts(false);
  // FocusUI true gives the focus back when the fade ends; false leaves it with the UI.
  if (UIManager* ui = UIManager::Instance()) ui->Focus(!FocusUI);
  OnFadeEnd.Invoke();
}

// t counts from the start of the darkening, which itself takes about a second, so a shorter t
// would have both fades driving the alpha at once. With t = 2 the screen is black after 1 s,
// starts clearing at 3 s and is clear at about 4 s. OnFadeEnd fires for both halves.
Routine Fading::FadeIn(float t) {
  StartRoutine(FadingNumerator(FadingMode::FadeIn, 1.0f, 0.0f, true));
  co_await WaitForSeconds{t};
  StartRoutine(FadingNumerator(FadingMode::FadeOut, 1.0f, 1.0f, true));
}

HL_REGISTER(Fading, Behaviour) {
  t.field("InitFromGameManager", &Fading::InitFromGameManager);
  t.field("Fader", &Fading::Fader);
  t.field("FadeOutOnLoad", &Fading::FadeOutOnLoad);
  t.field("OnFadeEnd", &Fading::OnFadeEnd);
  t.op("fade", &Fading::fade);
}

}  // namespace hl
