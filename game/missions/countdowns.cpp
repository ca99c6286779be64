/*
 * Runs two label countdowns as coroutines that wait a second between values and act only after the
 * last wait. The routine of `timer` ends by invoking its own event list; that of `Timer` hides the
 * label and goes through TriggerEvent, which is also registered as an operation of its own.
 */
#include "game/missions/countdowns.h"

#include "game/core/missing_reference.h"
#include "game/interaction/event_sys.h"
#include "game/presentation/clock_text.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"

namespace hl {

Routine timer::Timer(float totalTime) {
  if (totalTime < 0.0f) co_return;
  if (!timerText) ReportMissing(*this, "StartTime", "the timerText label");
  while (true) {
    if (Text* label = timerText.get()) label->setText(ClockText(totalTime));
    totalTime -= 1.0f;
    co_await WaitForSeconds{1.0f};
    if (totalTime < 0.0f) break;
  }
  OnTimerEnd.Invoke();
}

void Timer::setTimer(float time) {
  if (Text* label = timerText.get())
    label->gameObject().SetActive(true);
  else
    ReportMissing(*this, "setTimer", "the timerText label");
  StartRoutine(Time(time));
}

Routine Timer::Time(float totalTime) {
  if (totalTime < 0.0f) co_return;
  while (true) {
    // The label is fetched again after each wait, so the count goes on without it if it is gone.
    if (Text* label = timerText.get()) label->setText(ClockSecondsText(totalTime));
    totalTime -= 1.0f;
    co_await WaitForSeconds{1.0f};
    if (totalTime < 0.0f) break;
  }
  if (Text* label = timerText.get()) label->gameObject().SetActive(false);
  TriggerEvent();
}

void Timer::TriggerEvent() {
  EventSys* target = obj.get();
  if (!target) return;
  Log("there");
  target->Events.Invoke();
}

HL_REGISTER(timer, Behaviour) {
  t.field("timerText", &timer::timerText);
  t.field("Time", &timer::Time);
  t.field("OnTimerEnd", &timer::OnTimerEnd);
  t.op("StartTime", &timer::StartTime);
}

HL_REGISTER(Timer, Behaviour) {
  t.field("obj", &Timer::obj);
  t.field("timerText", &Timer::timerText);
  t.op("setTimer", &Timer::setTimer);
  t.op("TriggerEvent", &Timer::TriggerEvent);
}

}  // namespace hl
