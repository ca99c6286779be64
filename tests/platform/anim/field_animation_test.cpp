// Clips that drive component fields: a panel that slides and fades in and out on a bool, a
// child reached by its path, a cross-fade that blends, and the errors of bad curves.
#include "platform/anim/animation_controller.h"
#include "platform/core/transform.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "tests/platform/anim/anim_fixture.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using test::AnimTest;
using test::Controller;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Hidden above the screen until IsOpen; opening slides down and fades in over 0.2 s, closing
// the other way, then holds hidden. The badge (a child) turns red while open.
const char* kPanel = R"({
  "parameters": [{"name": "IsOpen", "type": "bool"}],
  "layers": [{
    "name": "Base",
    "defaultState": "Closed",
    "states": [
      {"name": "Closed", "clip": {"length": 0.1, "fields": [
        {"component": "RectTransform", "field": "anchoredPosition", "keys": [[0, 0, 700]]},
        {"component": "CanvasGroup", "field": "alpha", "keys": [[0, 0]]}]}},
      {"name": "Open", "clip": {"length": 0.2, "fields": [
        {"component": "RectTransform", "field": "anchoredPosition", "keys": [[0, 0, 700], [0.2, 0, 300]]},
        {"component": "CanvasGroup", "field": "alpha", "keys": [[0, 0], [0.2, 1]]},
        {"path": "Badge", "component": "Image", "field": "color", "keys": [[0, 1, 0, 0, 1]]}]}},
      {"name": "Closing", "clip": {"length": 0.2, "fields": [
        {"component": "RectTransform", "field": "anchoredPosition", "keys": [[0, 0, 300], [0.2, 0, 700]]},
        {"component": "CanvasGroup", "field": "alpha", "keys": [[0, 1], [0.2, 0]]}]}}
    ],
    "transitions": [
      {"from": "Closed", "to": "Open", "conditions": [{"param": "IsOpen"}]},
      {"from": "Open", "to": "Closing", "conditions": [{"param": "IsOpen", "mode": "False"}]},
      {"from": "Closing", "to": "Closed", "exitTime": 1}
    ]
  }]
})";

// Puts every target the panel clips name in place before the first frame: a RectTransform and a
// CanvasGroup on the panel itself, and an Image on its child. The pointers only refer to
// components on scene objects; the fixture does not delete them.
class FieldAnimationTest : public AnimTest {
 protected:
  FieldAnimationTest() {
    panel = Make(Controller("Panel", kPanel), "Panel");
    rect = panel->gameObject().AddComponent<RectTransform>();
    // Starts at the open position, so the 700 seen after the first frame can only come from the
    // Closed clip.
    rect->anchoredPosition = {0, 300};
    group = panel->gameObject().AddComponent<CanvasGroup>();
    SceneObject* badge = SceneObject::Create("Badge");
    // The Open clip reaches this image by the path "Badge", so both the name and the parent have
    // to match.
    badge->transform().SetParent(&panel->transform(), false);
    image = badge->AddComponent<Image>();
  }
  AnimationController* panel;
  RectTransform* rect;
  CanvasGroup* group;
  Image* image;
};

TEST_F(FieldAnimationTest, StatesSlideAndFadeTheirFieldsOnTheirTransitions) {
  // One frame is enough: Closed has a single key per curve, so it gives y 700 and alpha 0 at
  // whatever time it is sampled. It has no curve for the badge, whose colour therefore stays
  // white.
  Frames(1);
  EXPECT_EQ(rect->anchoredPosition, glm::vec2(0, 700));  // hidden from the first update
  EXPECT_EQ(group->alpha(), 0.0f);
  EXPECT_EQ(image->color(), glm::vec4(1, 1, 1, 1));

  panel->SetBool("IsOpen", true);
  Frames(1);  // the switch: Open starts at its first key
  // Five frames of 0.02 s bring Open to 0.1 s, half way between its keys: 700 + 0.5 * (300 - 700)
  // = 500, and alpha 0.5.
  Frames(5);  // 0.1 s into its 0.2 s
  EXPECT_NEAR(rect->anchoredPosition.y, 500.0f, 1e-3f);
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-5f);
  EXPECT_EQ(image->color(), glm::vec4(1, 0, 0, 1));  // on the child the path names
  // Open is now 0.3 s in, past its 0.2 s length. It does not loop, so the last keys stay in force.
  Frames(10);
  EXPECT_EQ(rect->anchoredPosition, glm::vec2(0, 300));  // held at the last key
  EXPECT_EQ(group->alpha(), 1.0f);

  panel->SetBool("IsOpen", false);
  Frames(1);
  Frames(5);
  EXPECT_NEAR(rect->anchoredPosition.y, 500.0f, 1e-3f);
  // 25 frames after the switch, 0.5 s have passed. Closing ends at 0.2 s and its exit time of 1
  // hands over to Closed, which stays because IsOpen is still false.
  Frames(20);
  EXPECT_TRUE(panel->IsInState(0, "Closed"));
  EXPECT_EQ(rect->anchoredPosition, glm::vec2(0, 700));
  EXPECT_EQ(group->alpha(), 0.0f);
  // ElementsAre with no arguments matches only an empty list, so a single error line fails the
  // test.
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
}

TEST_F(FieldAnimationTest, ACrossFadeBlendsTheTwoStatesByItsProgress) {
  Frames(1);
  // IsOpen stays false throughout, so the call alone brings Closing in, without passing through
  // Open.
  panel->CrossFadeInFixedTime("Closing", 0.2f, 0, 0.0f);  // from Closed (700) towards 300 at first
  // No extra frame is spent on a switch here, unlike with the bool: all five frames count towards
  // the 0.2 s fade.
  Frames(5);                                              // half way through the blend
  // Closing has moved 0.1 s: its sample is 500; half way from Closed's 700 gives 600.
  EXPECT_NEAR(rect->anchoredPosition.y, 600.0f, 1e-2f);
  // 0.3 s after the call both the fade and the 0.2 s Closing clip are over, so the exit transition
  // has run.
  Frames(10);
  EXPECT_TRUE(panel->IsInState(0, "Closed"));  // Closing played out and handed back
  EXPECT_EQ(rect->anchoredPosition, glm::vec2(0, 700));
}

// The four expected lines cover all three clips, although IsOpen stays true and Closing is never
// entered: targets are checked for the whole controller, not just for the states that play. Each
// absent target gives one line per clip, however many frames run.
TEST_F(AnimTest, AMissingTargetIsOneErrorLineAndTheOtherCurvesStillPlay) {
  AnimationController* bare = Make(Controller("Bare", kPanel), "Bare");  // no badge, no group
  // Added after the controller but before the first frame, which is early enough for the curves to
  // find it.
  auto* rect = bare->gameObject().AddComponent<RectTransform>();
  Frames(1);
  bare->SetBool("IsOpen", true);
  // 0.4 s is twice the length of Open, so the slide has ended at 300 despite the curves that have
  // no target.
  Frames(20);
  EXPECT_EQ(rect->anchoredPosition, glm::vec2(0, 300));
  EXPECT_THAT(
      log_.texts(LogLevel::Error),
      ElementsAre("AnimationController on 'Bare': the clip \"Bare/Closed\" animates CanvasGroup.alpha on "
                  "the object, which has no CanvasGroup",
                  "AnimationController on 'Bare': the clip \"Bare/Open\" animates CanvasGroup.alpha on "
                  "the object, which has no CanvasGroup",
                  "AnimationController on 'Bare': the clip \"Bare/Open\" animates Image.color on "
                  "its child \"Badge\", which is not there",
                  "AnimationController on 'Bare': the clip \"Bare/Closing\" animates CanvasGroup.alpha "
                  "on the object, which has no CanvasGroup"));
}

// Each case is one entry of a clip's field list with a single mistake in it.
TEST_F(AnimTest, BadFieldCurvesReportLocatedErrors) {
  struct Case {
    const char* what;
    const char* curve;
    // The place within the curve, then the message. For example "/keys/1/1" is the second key's
    // entry after its time, the 1.5 in [0.5, 1.5].
    const char* expected;
  } cases[] = {
      {"no such component", R"({"component": "RectTransfrom", "field": "sizeDelta", "keys": [[0, 1, 1]]})",
       "/component: unknown component type \"RectTransfrom\" (did you mean \"RectTransform\"?)"},
      {"a field no clip may drive", R"({"component": "Text", "field": "text", "keys": [[0, 1]]})",
       "/field: the field \"text\" of Text cannot be animated; the animated fields of Text are \"color\""},
      {"a misspelt field", R"({"component": "CanvasGroup", "field": "alfa", "keys": [[0, 1]]})",
       "/field: unknown field of CanvasGroup \"alfa\" (did you mean \"alpha\"?)"},
      {"keys of the wrong width", R"({"component": "RectTransform", "field": "sizeDelta", "keys": [[0, 1]]})",
       "/keys/0: a key must be [time, 2 values] of finite numbers, got [0,1]"},
      {"a value outside the field's range",
       R"({"component": "CanvasGroup", "field": "alpha", "keys": [[0, 0], [0.5, 1.5]]})",
       "/keys/1/1: 1.5 is out of range 0..1"},
      {"keys out of order", R"({"component": "CanvasGroup", "field": "alpha", "keys": [[0.5, 0], [0.2, 1]]})",
       "/keys/1: key times must increase; 0.2 does not follow 0.5"},
      {"an empty path step",
       R"({"path": "A//B", "component": "Image", "field": "color", "keys": [[0, 1, 1, 1, 1]]})",
       "/path: a path is child names joined by '/', got \"A//B\""},
      {"an empty path", R"({"path": "", "component": "Image", "field": "color", "keys": [[0, 1, 1, 1, 1]]})",
       "/path: expected a name"},
  };
  for (const Case& c : cases) {
    // A fresh list per case, so that an error from an earlier curve cannot satisfy a later one.
    Problems errors;
    // Wraps the curve as the first field of the first state in the first layer, which is why one
    // fixed location prefix serves all the cases below.
    const std::string json = std::string(R"({"layers": [{"name": "B", "states": [{"name": "A",
        "clip": {"length": 1, "fields": [)") +
                             c.curve + "]}}]}]}";
    auto asset = ParseAnimatorController(json, "Bad", errors);
    EXPECT_FALSE(asset) << c.what;
    EXPECT_THAT(errors.Text(), HasSubstr(std::string("/layers/0/states/0/clip/fields/0") + c.expected))
        << c.what;
  }
}

}  // namespace
}  // namespace hl
