#include "game/interaction/ui_presser.h"

#include "game/core/missing_reference.h"
#include "platform/core/registry.h"
#include "platform/ui/image.h"

namespace hl {

void _UIPresser::Awake() {
  filler = GetComponent<Image>();
  if (!filler) ReportMissing(*this, "Awake", "the Image to fill");
}

void _UIPresser::OnPointerDown(const PointerEvent&) {
  pressed = true;
  StartRoutine(Presser());
}

void _UIPresser::OnPointerUp(const PointerEvent&) {
  pressed = false;
  StartRoutine(Presser());
}

void _UIPresser::AddFill(float amount) {
  if (Image* image = filler.get()) image->setFillAmount(image->fillAmount() + amount);
}

Routine _UIPresser::Presser() {
  if (!filler) co_return;
  // A run resumed after its wait always adds one more step before it looks at `pressed`.
  while (true) {
    AddFill(kFillStep);
    if (filler && filler->fillAmount() >= 1.0f && isFiller) {
      OnCompleteEvent.Invoke();
      // Hidden even if a callback showed the button again; this ends every run.
      gameObject().SetActive(false);
      if (Transform* parent = transform().parent()) parent->gameObject().SetActive(false);
      if (Image* image = filler.get()) image->setFillAmount(0.0f);
    }
    if (!pressed) break;
    co_await WaitForSeconds{kTick};
  }
  while (!pressed) {
    AddFill(-kFillStep);
    if (!filler || filler->fillAmount() <= 0.0f) co_return;
    co_await WaitForSeconds{kTick};
  }
}

HL_REGISTER(_UIPresser, Behaviour) {
  t.field("isFiller", &_UIPresser::isFiller);
  t.field("OnCompleteEvent", &_UIPresser::OnCompleteEvent);
}

}  // namespace hl
