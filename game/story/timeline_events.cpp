/*
 * Turns the enabling and disabling of its object into the start and end of a cutscene: the
 * manager's skip button, subtitles and control state are set first, then the matching event list
 * fires.
 */
#include "game/story/timeline_events.h"

#include "game/story/timeline_manager.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/ui/text.h"

namespace hl {

void TimelineEvents::OnEnable() {
  // Without a manager only the events fire.
  if (TimelineManager* m = TimelineManager::Instance()) {
    m->SkipButtonHadler(SkipAble);
    if (SceneObject* subtitles = m->Subtitles.get()) {
      subtitles->SetActive(true);
      // Drops text left by an earlier cutscene.
      if (Text* label = subtitles->GetComponent<Text>()) label->setText("");
    }
    m->isTimeLine(true);
  }
  // Comes last, so start listeners already find the cutscene state in place.
  OnTimelineStart.Invoke();
}

void TimelineEvents::OnDisable() {
  if (TimelineManager* m = TimelineManager::Instance()) {
    m->SkipButtonHadler(false);
    if (SceneObject* subtitles = m->Subtitles.get()) subtitles->SetActive(false);
    m->isTimeLine(false);
  }
  OnTimelineEnd.Invoke();
}

HL_REGISTER(TimelineEvents, Behaviour) {
  t.field("SkipAble", &TimelineEvents::SkipAble);
  t.field("OnTimelineStart", &TimelineEvents::OnTimelineStart);
  t.field("OnTimelineEnd", &TimelineEvents::OnTimelineEnd);
}

}  // namespace hl
