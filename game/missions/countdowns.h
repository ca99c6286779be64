#pragma once
// The two countdowns, in one file pair because their class names differ only in letter case:
// `timer` counts minutes and seconds and fires OnTimerEnd; `Timer` counts seconds only, hides
// its label and fires the event list of an EventSys. Both show n, n - 1, ..., 0 one value per
// second of scaled time and end one second after showing 0. A countdown lives only as its
// routine: starting another runs both side by side on the same label.
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/routine.h"

namespace hl {

class EventSys;
class Text;

class timer : public Behaviour {
 public:
  Ref<Text> timerText;
  float Time = 0.0f;
  EventList OnTimerEnd;

  void StartTime() { StartRoutine(Timer(Time)); }
  Routine Timer(float totalTime);
};

class Timer : public Behaviour {
 public:
  Ref<EventSys> obj;
  Ref<Text> timerText;

  void setTimer(float time);
  Routine Time(float totalTime);
  void TriggerEvent();
};

}  // namespace hl
