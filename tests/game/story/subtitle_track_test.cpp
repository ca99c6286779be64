// The subtitle track's mixer on a played timeline: the later clip wins an overlap at its own
// weight, nothing in effect clears the label, and without a text label nothing is written.
#include "game/story/subtitle_track.h"
#include "platform/core/scene_object.h"
#include "platform/scene/assets.h"
#include "platform/timeline/timeline_player.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl::test {
namespace {

// Plays a timeline with one subtitle track, moves it to chosen times and compares the bound
// label's text and colour with what the clips should give there. The clips are laid out to include
// an overlap, a gap, an empty line and a stretch after the last clip.
class SubtitleTrackTest : public EngineTest {
 protected:
  ~SubtitleTrackTest() override { AssetDatabase::Get().Clear(); }
  TimelinePlayer* Player() {
    Problems errors;
    auto asset =
        ParseTimelineAsset(R"({"duration": 5, "tracks": [{"name": "Subtitles", "kind": "SubtitleTrack",
        "clips": [
          {"start": 0, "duration": 1, "easeOut": 0.5, "fields": {"subtitleText": "Good morning"}},
          {"start": 0.5, "duration": 1, "easeIn": 0.5, "fields": {"subtitleText": "Morning!"}},
          {"start": 2, "duration": 1, "fields": {"subtitleText": "Breakfast?"}},
          {"start": 3, "duration": 1, "easeIn": 0.5, "fields": {"subtitleText": ""}}]}]})",
                           "Subtitled", errors);
    EXPECT_TRUE(asset && errors.empty()) << errors.Text();
    auto* p = SceneObject::Create("Director")->AddComponent<TimelinePlayer>();
    // Starting is left to the tests, which bind the label first or leave it unbound on purpose.
    p->playOnAwake = false;
    p->playableAsset = Asset<TimelineAsset>("Subtitled", asset);
    return p;
  }
};

TEST_F(SubtitleTrackTest, TheLaterClipInEffectWritesItsLineWhiteAtItsOwnWeight) {
  TimelinePlayer* p = Player();
  Text* label = SceneObject::Create("Subtitle")->AddComponent<Text>();
  // Red at first, so the white in every case must have been written by the mixer.
  label->setColor({1, 0, 0, 1});
  p->SetBinding("Subtitles", label);
  p->Play();
  // Paused so that time moves only through setTime below.
  p->Pause();
  struct Case {
    double time;
    const char* text;
    float alpha;
  };
  // At 0.625 the second clip is 0.125 second into its 0.5 ease-in, so its weight is 0.25. At 3.25
  // the empty line is 0.25 into the same ease, giving 0.5. The weights are exact in binary, so the
  // colours can be compared for equality.
  for (const Case& c :
       std::vector<Case>{{0.25, "Good morning", 1.0f},
                         // Cross-fade: the second clip wins at 0.25 while the first is at 0.75.
                         {0.625, "Morning!", 0.25f},
                         {0.875, "Morning!", 0.75f},
                         {1.25, "Morning!", 1.0f},
                         {1.75, "", 0.0f},  // between clips
                         {2.5, "Breakfast?", 1.0f},
                         {3.25, "", 0.5f},  // an empty line still fades
                         {4.5, "", 0.0f}}) {
    SCOPED_TRACE(c.time);
    p->setTime(c.time);
    p->Evaluate();
    EXPECT_EQ(label->text(), c.text);
    EXPECT_EQ(label->color(), glm::vec4(1, 1, 1, c.alpha));
  }
}

TEST_F(SubtitleTrackTest, WithoutATextLabelBoundTheMixerChangesNothing) {
  TimelinePlayer* p = Player();
  Text* label = SceneObject::Create("Subtitle")->AddComponent<Text>();
  label->setText("kept");
  p->Play();  // unbound
  p->setTime(2.5);
  // At 2.5 the "Breakfast?" clip is in effect, so a mixer that ignored the missing binding would
  // have text to write.
  p->Evaluate();
  SceneObject* notALabel = SceneObject::Create("Not a label");
  // The second case binds an object that has no Text component.
  p->SetBinding("Subtitles", notALabel);
  p->Evaluate();
  EXPECT_EQ(label->text(), "kept");
  // The test never sets a colour, so this is the label's default.
  EXPECT_EQ(label->color(), glm::vec4(50.0f / 255, 50.0f / 255, 50.0f / 255, 1));
}

}  // namespace
}  // namespace hl::test
