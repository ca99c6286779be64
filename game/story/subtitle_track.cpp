/*
 * Carries each clip's line into a behaviour, from which the mixer picks one per frame and writes
 * it to the bound label.
 */
#include "game/story/subtitle_track.h"

#include "platform/ui/text.h"

#include <string_view>

namespace hl {

std::unique_ptr<TimelineClipBehaviour> SubtitleClip::CreateBehaviour() const {
  auto b = std::make_unique<SubtitleBehaviour>();
  b->subtitleText = subtitleText;
  return b;
}

void SubtitleTrackMixer::ProcessFrame(Object* binding, const std::vector<TimelineMixerInput>& inputs) {
  auto* label = dynamic_cast<Text*>(binding);
  if (!label) return;
  const std::string* text = nullptr;
  float alpha = 0.0f;
  // Runs to the end without stopping, so the last positive weight wins: 0.7 then 0.3 shows the
  // second line at alpha 0.3.
  for (const TimelineMixerInput& in : inputs) {
    if (in.weight > 0.0f) {
      text = &static_cast<const SubtitleBehaviour*>(in.behaviour)->subtitleText;
      alpha = in.weight;
    }
  }
  // With no clip in effect the label is emptied and fully transparent.
  label->setText(text ? std::string_view(*text) : std::string_view());
  label->setColor({1.0f, 1.0f, 1.0f, alpha});
}

// Its tracks drive the Text on the bound object.
HL_TIMELINE_TRACK(SubtitleTrack, SubtitleClip, SubtitleTrackMixer, Text) {
  t.field("subtitleText", &SubtitleClip::subtitleText);
}

}  // namespace hl
