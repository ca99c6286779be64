#pragma once
// Sits on the object that is active exactly while its cutscene runs: enabling marks the start
// (skip button per SkipAble, subtitles shown and cleared, movement control taken, start events)
// and disabling the end (skip button and subtitles hidden, control back, end events).
#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace hl {

class TimelineEvents : public Behaviour {
 public:
  bool SkipAble = false;
  EventList OnTimelineStart;
  EventList OnTimelineEnd;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace hl
