#include "game/story/subtitle_track.h"

#include "platform/core/scene_object.h"
#include "platform/ui/text.h"

namespace hl {

void SubtitleTrackMixer::ProcessFrame(SceneObject* binding, const std::vector<TimelineMixerInput>& inputs) {
  Text* label = binding ? binding->GetComponent<Text>() : nullptr;
  if (!label) return;
  const std::string* text = nullptr;
  float alpha = 0.0f;
  for (const TimelineMixerInput& in : inputs) {
    if (in.weight > 0.0f) {
      text = &static_cast<const SubtitleBehaviour*>(in.behaviour)->subtitleText;
      alpha = in.weight;
    }
  }
  label->setText(text ? std::string_view(*text) : std::string_view());
  label->setColor({1.0f, 1.0f, 1.0f, alpha});
}

HL_TIMELINE_TRACK(SubtitleTrack, SubtitleBehaviour, SubtitleTrackMixer) {
  t.field("subtitleText", &SubtitleBehaviour::subtitleText);
}

}  // namespace hl
