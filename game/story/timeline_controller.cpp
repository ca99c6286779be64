/*
 * Play hands the cutscene to the TimelineManager, while PlayThisTimeline starts a given player
 * directly, remembers it and points the skip button at this controller. SkipCutscene acts on the
 * remembered player.
 */
#include "game/story/timeline_controller.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace hl {
namespace {
constexpr double kSkipLeadIn = 0.2;
}  // namespace

void TimelineController::Play() {
  if (TimelineManager* m = TimelineManager::Instance())
    m->PlayFromTimelines(cutscene);
  else
    LogErrorf("TimelineController on '{}': no TimelineManager in the scene", gameObject().path());
}

void TimelineController::PlayThisTimeline(TimelinePlayer* playable) {
  if (!playable) return;
  playable->Play(OverideThisTimeline);
  playableDirector = playable;
  if (Button* skip = SkipButton.get()) {
    // Clears earlier listeners, so repeated plays do not stack up and the button serves the latest
    // controller.
    skip->onClick.RemoveAllListeners();
    // Captures a Ref instead of `this`, because the button can outlive the controller.
    skip->onClick.AddListener([self = Ref<TimelineController>(this)] {
      if (TimelineController* c = self.get()) c->SkipCutscene();
    });
  } else {
    LogError("NoSkipButtton");
  }
}

void TimelineController::SkipCutscene() {
  // Jumps near the end rather than stopping, so the last stretch still plays: a 10 second cutscene
  // resumes at 9.8.
  if (TimelinePlayer* p = playableDirector.get()) p->setTime(p->duration() - kSkipLeadIn);
}

HL_REGISTER(TimelineController, Behaviour) {
  t.field("cutscene", &TimelineController::cutscene);
  t.field("OverideThisTimeline", &TimelineController::OverideThisTimeline);
  t.field("SkipButton", &TimelineController::SkipButton);
  t.field("playableDirector", &TimelineController::playableDirector);
  t.op("Play", &TimelineController::Play);
  t.op("PlayThisTimeline", &TimelineController::PlayThisTimeline);
  t.op("SkipCutscene", &TimelineController::SkipCutscene);
}

}  // namespace hl
