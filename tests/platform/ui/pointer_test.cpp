#include "tests/platform/ui/ui_fixture.h"

#include "platform/ui/text.h"

#include <gmock/gmock.h>

namespace hl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(UITest, TopmostWidgetIsHitFirstAcrossSiblingsAndCanvases) {
  // The overlay canvas is made first but sorts above the HUD, so its panel wins where both are.
  Canvas* overlay = MakeCanvas("Overlay", 5);
  Canvas* hud = MakeCanvas("HUD", 0);
  MakeWidget("Back", hud, 0, 0, 400, 400);
  MakeWidget("Front", hud, 100, 100, 100, 100);
  MakeWidget("Panel", overlay, 150, 150, 100, 100);
  SceneObject* hidden = MakeWidget("Hidden", overlay, 0, 0, 50, 50);
  hidden->SetActive(false);
  MakeWidget("NotTarget", overlay, 300, 0, 50, 50)->GetComponent<Image>()->setRaycastTarget(false);

  EXPECT_EQ(HitName({50, 50}), "Back");     // the hidden one lets it through
  EXPECT_EQ(HitName({120, 120}), "Front");  // a later sibling is above
  EXPECT_EQ(HitName({160, 160}), "Panel");  // a higher canvas is above
  EXPECT_EQ(HitName({310, 10}), "Back");    // not a raycast target
  EXPECT_EQ(HitName({500, 500}), "");
  EXPECT_EQ(HitName({400, 10}), "");  // the right edge is outside
}

TEST_F(UITest, CanvasGroupsDecideWhetherWidgetsBlockPointers) {
  Canvas* c = MakeCanvas("C");
  MakeWidget("Below", c, 0, 0, 200, 200);
  SceneObject* outer = MakeWidget("Outer", c, 0, 0, 200, 200, false);
  SceneObject* inner = MakeWidget("Inner", outer, 0, 0, 200, 200, false);
  MakeWidget("Cover", inner, 0, 0, 200, 200);
  auto* outerGroup = outer->AddComponent<CanvasGroup>();
  auto* innerGroup = inner->AddComponent<CanvasGroup>();

  EXPECT_EQ(HitName({10, 10}), "Cover");
  outerGroup->setAlpha(0.0f);  // invisible, still blocking: a faded-out fader still eats input
  EXPECT_EQ(HitName({10, 10}), "Cover");
  outerGroup->setBlocksRaycasts(false);  // not blocking: pointers reach what is below
  EXPECT_EQ(HitName({10, 10}), "Below");
  innerGroup->setIgnoreParentGroups(true);  // the inner group no longer hears the outer one
  EXPECT_EQ(HitName({10, 10}), "Cover");
  innerGroup->SetEnabled(false);  // a disabled group counts for nothing
  EXPECT_EQ(HitName({10, 10}), "Below");
}

TEST_F(UITest, ClickNeedsDownAndUpOnTheSameInteractableButton) {
  struct Case {
    const char* name;
    glm::vec2 down, up;
    bool interactable, groupInteractable;
    int clicks;
  };
  const Case cases[] = {
      {"down and up on it", {50, 50}, {60, 60}, true, true, 1},
      {"on its label (bubbles up)", {15, 15}, {15, 15}, true, true, 1},
      {"released on the other button", {50, 50}, {250, 50}, true, true, 0},
      {"released outside", {50, 50}, {700, 700}, true, true, 0},
      {"pressed outside, released on it", {700, 700}, {50, 50}, true, true, 0},
      {"not interactable", {50, 50}, {50, 50}, false, true, 0},
      {"group not interactable", {50, 50}, {50, 50}, true, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RestartEngine();
    Canvas* c = MakeCanvas("C");
    SceneObject* a = MakeWidget("A", c, 0, 0, 100, 100);
    SceneObject* label = MakeWidget("Label", a, 10, 10, 20, 20, false);
    label->AddComponent<Text>();
    SceneObject* b = MakeWidget("B", c, 200, 0, 100, 100);
    auto* button = a->AddComponent<Button>();
    auto* other = b->AddComponent<Button>();
    a->AddComponent<CanvasGroup>()->setInteractable(k.groupInteractable);
    button->setInteractable(k.interactable);
    int clicks = 0, otherClicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    other->onClick.AddListener([&] { ++otherClicks; });
    Click(k.down, k.up);
    EXPECT_EQ(clicks, k.clicks);
    EXPECT_EQ(otherClicks, 0);
    EXPECT_FALSE(button->pressed());
  }
}

TEST_F(UITest, ClickShorterThanAFrameStillClicks) {
  Canvas* c = MakeCanvas("C");
  auto* button = MakeWidget("A", c, 0, 0, 100, 100)->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  input().MoveMouse({10, 10});
  input().PressMouse(0);
  input().ReleaseMouse(0);
  Frames(1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UITest, PointerDownAndUpGoToTheNearestHandlerAndUpFollowsTheDown) {
  Canvas* c = MakeCanvas("C");
  SceneObject* holder = MakeWidget("Holder", c, 0, 0, 200, 200, false);
  MakeWidget("Icon", holder, 0, 0, 100, 100);  // no handler of its own: the holder gets it
  auto* rec = holder->AddComponent<PointerRecorder>();

  input().MoveMouse({20, 20});
  input().PressMouse(0);
  Frames(1);
  EXPECT_THAT(rec->events, ElementsAre("down -1 @20,20"));
  // Released far away: the up still goes to the object that got the down.
  input().MoveMouse({900, 600});
  input().ReleaseMouse(0);
  Frames(1);
  EXPECT_THAT(rec->events, ElementsAre("down -1 @20,20", "up -1 @900,600"));

  // Fingers are pointers of their own, told apart by id.
  rec->events.clear();
  input().TouchDown(3, {30, 40});
  Frames(1);
  input().TouchMove(3, {35, 45});
  Frames(1);
  input().TouchUp(3, {36, 46});
  Frames(1);
  EXPECT_THAT(rec->events, ElementsAre("down 3 @30,40", "up 3 @36,46"));

  // A disabled handler hears nothing.
  rec->events.clear();
  rec->SetEnabled(false);
  Click({20, 20});
  EXPECT_THAT(rec->events, IsEmpty());
}

TEST_F(UITest, PointerUpIsNotSentToAnObjectDeactivatedWhileHeld) {
  Canvas* c = MakeCanvas("C");
  SceneObject* w = MakeWidget("W", c, 0, 0, 100, 100);
  auto* rec = w->AddComponent<PointerRecorder>();
  input().TouchDown(0, {10, 10});
  Frames(1);
  w->SetActive(false);
  input().TouchUp(0, {10, 10});
  Frames(1);
  EXPECT_THAT(rec->events, ElementsAre("down 0 @10,10"));
}

TEST_F(UITest, IsPointerOverWidgetAsksPerFinger) {
  Canvas* c = MakeCanvas("C");
  MakeWidget("Stick", c, 0, 0, 300, 300);
  input().TouchDown(0, {100, 100});  // on the stick
  input().TouchDown(1, {900, 400});  // on the open view
  input().MoveMouse({50, 50});
  Frames(1);
  EXPECT_TRUE(UISystem::IsPointerOverWidget(0));
  EXPECT_FALSE(UISystem::IsPointerOverWidget(1));
  EXPECT_FALSE(UISystem::IsPointerOverWidget(7));  // no such finger this frame
  EXPECT_TRUE(UISystem::IsPointerOverWidget(kMousePointerId));

  // In the frame a finger lifts, its last position still counts.
  input().TouchUp(0, {120, 120});
  Frames(1);
  ASSERT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(UISystem::IsPointerOverWidget(0));
  Frames(1);
  EXPECT_FALSE(UISystem::IsPointerOverWidget(0));
}

TEST_F(UITest, AClickThatDestroysItsOwnCanvasEndsCleanly) {
  Canvas* c = MakeCanvas("C");
  Ref<SceneObject> canvasObject(&c->gameObject());
  auto* button = MakeWidget("W", c, 0, 0, 100, 100)->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] {
    ++clicks;
    Destroy(canvasObject.get());
  });
  Click({10, 10});
  Click({10, 10});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(canvasObject);
  EXPECT_FALSE(UISystem::IsPointerOverWidget(kMousePointerId));
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace hl::test
