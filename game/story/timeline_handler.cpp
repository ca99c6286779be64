/*
 * Takes the runtime animator controller off a character while a timeline drives it; Init saves the
 * one that IsTimeLine(false) later puts back.
 */
#include "game/story/timeline_handler.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

namespace hl {

// Has to run while the character still has its own controller: during a timeline it would save the
// empty asset, leaving nothing to restore.
void TimelineHandler::Init() {
  m_Animator = GetComponent<AnimationController>();
  if (AnimationController* a = m_Animator.get())
    AnimatorController = a->runtimeAnimatorController();
  else
    LogErrorf("TimelineHandler on '{}' has no AnimationController on its object", gameObject().path());
  grounder = GetComponent<Grounder>();
}

void TimelineHandler::IsTimeLine(bool timeline) {
  if (!gameObject().activeInHierarchy()) return;
  if (AnimationController* a = m_Animator.get()) {
    if (timeline) {
      a->setRuntimeAnimatorController({});
      Log("Null Animator");
    } else {
      a->setRuntimeAnimatorController(AnimatorController);
    }
  }
  if (Grounder* g = grounder.get()) g->SetEnabled(!timeline);
}

HL_REGISTER(TimelineHandler, Behaviour) { t.op("IsTimeLine", &TimelineHandler::IsTimeLine); }

}  // namespace hl
