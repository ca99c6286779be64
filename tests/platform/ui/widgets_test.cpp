/*
 * Checks how widgets turn layout, setters and pointer input into rectangles, values, draw items
 * and virtual axes or buttons. Most tests build a small scene with the fixture's helpers, act on
 * it and read the result back. Pointer input is queued first and takes effect when Frames runs, so
 * a frame comes between a touch or mouse step and its check. Layout, slider setters and the draw
 * list are read with no frame in between, so they have to be current at once. The last test needs
 * no scene and only looks up type descriptions in the registry.
 */
#include "tests/platform/ui/ui_fixture.h"

#include "platform/core/registry.h"
#include "platform/input/touch_input.h"
#include "platform/ui/joystick.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/touch_button.h"

#include <gmock/gmock.h>

#include <cmath>

namespace hl::test {
namespace {

// Rectangles come out of float arithmetic on anchors, pivots and scales, hence the tolerance.
// EXPECT rather than ASSERT lets one failure report all four numbers.
void ExpectRect(const ScreenRect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST_F(UITest, AnchoredRectanglesFollowAnchorsPivotAndCanvasScale) {
  input().SetScreenSize(3840, 1080);  // twice as wide as the reference, as high
  SceneObject* root = SceneObject::Create("Canvas");
  root->AddComponent<RectTransform>();
  Canvas* canvas = root->AddComponent<Canvas>();  // 1920x1080 reference
  struct Case {
    float match, scale;
  };
  // Matching width doubles, height keeps 1, half-way is the geometric mean.
  for (Case k : {Case{0.0f, 2.0f}, Case{1.0f, 1.0f}, Case{0.5f, std::sqrt(2.0f)}}) {
    // The ratios to the reference are 3840 / 1920 = 2 and 1080 / 1080 = 1. A plain average would
    // give 1.5 at match 0.5, so the expected 1.414 tells the geometric blend from a linear one.
    canvas->matchWidthOrHeight = k.match;
    EXPECT_NEAR(canvas->scale(), k.scale, 1e-4f) << "match " << k.match;
  }
  canvas->matchWidthOrHeight = 1.0f;  // scale 1 from here on: canvas units are pixels

  SceneObject* panel = SceneObject::Create("Panel", &root->transform());
  auto* p = panel->AddComponent<RectTransform>();
  p->anchorMin = {0.5f, 0.0f};
  p->anchorMax = {1.0f, 1.0f};      // the right half, full height...
  p->sizeDelta = {-20.0f, -20.0f};  // ...inset by 10 on each side
  // The anchors span x 1920..3840 and y 0..1080. sizeDelta is added to that span, giving 1920 - 20
  // = 1900 by 1080 - 20 = 1060, and the default pivot splits the inset evenly, which puts the
  // corner at (1930, 10).
  ExpectRect(p->screenRect(), 1930, 10, 1900, 1060);

  SceneObject* icon = SceneObject::Create("Icon", &panel->transform());
  auto* i = icon->AddComponent<RectTransform>();  // centred point anchors, 100x100
  i->pivot = {1.0f, 0.0f};
  // The panel's centre is (2880, 540), so the pivot lands on (2910, 500) and the icon covers x
  // 2810..2910, y 500..600.
  i->anchoredPosition = {30.0f, -40.0f};
  // The pivot (its bottom-right corner) sits 30 right and 40 below the panel's centre.
  ExpectRect(i->screenRect(), 1930 + 950 + 30 - 100, 10 + 530 - 40, 100, 100);

  // An object between them without a RectTransform passes its parent's rectangle on.
  SceneObject* plain = SceneObject::Create("Plain", &panel->transform());
  icon->transform().SetParent(&plain->transform(), false);
  ExpectRect(i->screenRect(), 1930 + 950 + 30 - 100, 10 + 530 - 40, 100, 100);
}

TEST_F(UITest, SliderKeepsItsValueInRangeAndReportsChanges) {
  struct Case {
    float min, max;
    bool whole;
    float set, expected;
  };
  // Whole numbers round halves to the even neighbour: 2.5 gives 2 while 3.5 gives 4. Limits hold
  // for them too, so 12.2 ends at 10.
  const Case cases[] = {
      {0, 1, false, 0.25f, 0.25f}, {0, 1, false, 1.5f, 1.0f}, {0, 1, false, -3.0f, 0.0f},
      {0, 10, true, 2.5f, 2.0f},   {0, 10, true, 3.5f, 4.0f}, {0, 10, true, 12.2f, 10.0f},
      {5, 2, false, 9.0f, 5.0f},  // a reversed range still holds values between its ends
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message()
                 << k.min << ".." << k.max << (k.whole ? " whole" : "") << " set " << k.set);
    Slider* s = SceneObject::Create("S")->AddComponent<Slider>();
    s->setMinValue(k.min);
    s->setMaxValue(k.max);
    s->setWholeNumbers(k.whole);
    s->SetValueWithoutNotify(k.min);
    // Whether an event is due depends on the start value. Setting -3 in 0..1 lands on 0 again, and
    // 9 in the reversed 5..2 range lands on 5 again, so neither may fire.
    const float before = s->value();
    int changes = 0;
    s->onValueChanged.AddListener([&] { ++changes; });
    s->setValue(k.set);
    EXPECT_FLOAT_EQ(s->value(), k.expected);
    s->setValue(k.set);  // the same again: no change, no event
    EXPECT_EQ(changes, k.expected != before ? 1 : 0);
  }
  Slider* s = SceneObject::Create("S")->AddComponent<Slider>();
  // NaN compares unequal even to itself, so neither a range check nor a test for "changed" can be
  // relied on to stop it. The setter has to refuse it and keep the old value.
  s->setValue(NAN);
  EXPECT_EQ(s->value(), 0.0f);
  EXPECT_TRUE(log_.Contains("Slider on 'S': value must be a number; keeping 0"));
}

TEST_F(UITest, SliderFillImageIsTheFirstChildOfTheSecondChild) {
  Canvas* c = MakeCanvas("C");
  SceneObject* s = MakeWidget("Loading", c, 0, 0, 400, 20, false);
  Slider* slider = s->AddComponent<Slider>();
  EXPECT_EQ(slider->fillImage(), nullptr);  // not laid out yet: no fill, no crash
  // Creation order is sibling order, and the fill is found by position. Background must come first
  // so that Fill Area is the second child.
  MakeWidget("Background", s, 0, 0, 400, 20);
  SceneObject* area = MakeWidget("Fill Area", s, 0, 0, 400, 20, false);
  SceneObject* fill = MakeWidget("Fill", area, 0, 0, 400, 20);
  Image* image = fill->GetComponent<Image>();
  image->setType(ImageType::Filled);
  ASSERT_EQ(slider->fillImage(), image);
  ASSERT_EQ(s->transform().GetChild(1)->GetChild(0)->gameObject().GetComponent<Image>(), image);

  for (auto [set, expected] : {std::pair{0.45f, 0.45f}, {1.7f, 1.0f}, {-0.2f, 0.0f}}) {
    slider->fillImage()->setFillAmount(set);
    EXPECT_FLOAT_EQ(image->fillAmount(), expected);
  }

  // With fillRect set, the fill's anchors follow the value; dragging on the slider sets it.
  slider->fillRect = fill->GetComponent<RectTransform>();
  // MakeWidget left the fill's anchorMax at (0, 0), so the setter has to write both coordinates: x
  // from the value and y as the full height.
  slider->setValue(0.25f);
  EXPECT_EQ(fill->GetComponent<RectTransform>()->anchorMax, glm::vec2(0.25f, 1.0f));
  // The slider object has no Image, so the press lands on an image below it and has to travel up.
  // 300 of 400 pixels gives 0.75, and moving to 100 with the button still held gives 0.25.
  input().MoveMouse({300, 10});
  input().PressMouse(0);
  Frames(1);
  EXPECT_FLOAT_EQ(slider->value(), 0.75f);
  input().MoveMouse({100, 10});
  Frames(1);
  EXPECT_FLOAT_EQ(slider->value(), 0.25f);
}

TEST_F(UITest, DrawListIsBackToFrontWithGroupAlphaMultipliedDown) {
  Canvas* top = MakeCanvas("Top", 1);
  Canvas* hud = MakeCanvas("HUD", 0);
  SceneObject* controls = MakeWidget("Controls", hud, 0, 0, 500, 500, false);
  controls->AddComponent<CanvasGroup>()->setAlpha(0.5f);
  SceneObject* pad = MakeWidget("Pad", controls, 0, 0, 100, 100);
  pad->AddComponent<CanvasGroup>()->setAlpha(0.5f);
  pad->GetComponent<Image>()->setColor({1, 0, 0, 0.8f});
  SceneObject* label = MakeWidget("Label", pad, 0, 0, 10, 10, false);
  label->AddComponent<Text>()->setText("GO");
  SceneObject* clear = MakeWidget("Clear", hud, 0, 0, 10, 10);
  clear->GetComponent<Image>()->setColor({1, 1, 1, 0});  // invisible: not listed
  MakeWidget("Fader", top, 0, 0, 1280, 720);

  std::vector<std::string> names;
  for (const UIDrawItem& d : UISystem::Get().DrawList()) names.push_back(d.object->name());
  EXPECT_THAT(names, ::testing::ElementsAre("Pad", "Label", "Fader"));
  const UIDrawItem pd = UISystem::Get().DrawList()[0];
  // The two nested groups multiply to 0.5 × 0.5 = 0.25. The item's colour already includes that,
  // 0.8 × 0.25 = 0.2, so applying alpha to it again would fade the widget twice.
  EXPECT_FLOAT_EQ(pd.alpha, 0.25f);
  EXPECT_FLOAT_EQ(pd.color.w, 0.2f);
  ExpectRect(pd.rect, 0, 0, 100, 100);

  hud->SetEnabled(false);  // a disabled canvas draws nothing and takes no pointers
  EXPECT_EQ(UISystem::Get().DrawList().size(), 1u);
  EXPECT_EQ(HitName({5, 5}), "Fader");
}

TEST_F(UITest, JoystickSetsItsAxesWhileHeldAndZeroesThemOnRelease) {
  TouchInput::SetMode(TouchInput::Mode::Mobile);
  Canvas* c = MakeCanvas("C");
  SceneObject* stickObject = MakeWidget("Stick", c, 100, 100, 200, 200);  // centre (200, 200)
  Joystick* stick = stickObject->AddComponent<Joystick>();
  stick->movementRange = 50.0f;
  SceneObject* knob = MakeWidget("Knob", stickObject, 75, 75, 50, 50);
  stick->handle = knob->GetComponent<RectTransform>();  // set after enabling: rests where it is

  // Offsets are measured from the stick's centre and divided by the range: 25 / 50 = 0.5 and -10 /
  // 50 = -0.2. The knob moves by the same (25, -10) from its rest at (75, 75).
  input().TouchDown(0, {225, 190});
  Frames(1);
  EXPECT_FLOAT_EQ(TouchInput::GetAxis("Horizontal"), 0.5f);
  EXPECT_FLOAT_EQ(TouchInput::GetAxis("Vertical"), -0.2f);
  EXPECT_EQ(knob->GetComponent<RectTransform>()->anchoredPosition, glm::vec2(100, 65));

  // Each axis is limited on its own, so a full diagonal gives (1, 1).
  input().TouchMove(0, {400, 400});
  Frames(1);
  // The finger has left the stick's rectangle, which ends at 300, but the stick goes on following
  // the finger that pressed it.
  EXPECT_FLOAT_EQ(TouchInput::GetAxis("Horizontal"), 1.0f);
  EXPECT_FLOAT_EQ(TouchInput::GetAxis("Vertical"), 1.0f);

  // A second finger on the stick does not take it over.
  input().TouchDown(1, {150, 200});
  Frames(1);
  // Finger 1 is 50 left of the centre and would read as -1 if it had taken over.
  EXPECT_FLOAT_EQ(TouchInput::GetAxis("Horizontal"), 1.0f);

  // Finger 1 is still down at this point. The stick goes to rest all the same and isn't handed on
  // to it.
  input().TouchUp(0, {400, 400});
  Frames(1);
  EXPECT_FLOAT_EQ(TouchInput::GetAxis("Horizontal"), 0.0f);
  EXPECT_FLOAT_EQ(TouchInput::GetAxis("Vertical"), 0.0f);
  EXPECT_EQ(knob->GetComponent<RectTransform>()->anchoredPosition, glm::vec2(75, 75));

  // Disabled while held: back to 0 at once.
  input().TouchDown(2, {250, 200});
  Frames(1);
  EXPECT_FLOAT_EQ(TouchInput::GetAxis("Horizontal"), 1.0f);
  stickObject->SetActive(false);
  // No frame runs before this check, so disabling must clear the axis itself. It can't wait for
  // the finger to lift, as an inactive object is not sent the pointer up.
  EXPECT_FLOAT_EQ(TouchInput::GetAxis("Horizontal"), 0.0f);
}

TEST_F(UITest, TouchButtonHoldsItsVirtualButtonWhilePressed) {
  TouchInput::SetMode(TouchInput::Mode::Mobile);
  Canvas* c = MakeCanvas("C");
  auto* jump = MakeWidget("JumpButton", c, 1000, 0, 200, 200)->AddComponent<TouchButton>();
  jump->buttonName = "Jump";

  input().TouchDown(4, {1100, 100});
  Frames(1);  // pressed in this frame's input step: seen in this frame
  EXPECT_TRUE(TouchInput::GetButtonDown("Jump"));
  EXPECT_TRUE(TouchInput::GetButton("Jump"));
  // A second frame with the finger still down separates the two queries: GetButtonDown holds for
  // the frame of the press, GetButton for as long as the press lasts.
  Frames(1);
  EXPECT_FALSE(TouchInput::GetButtonDown("Jump"));
  EXPECT_TRUE(TouchInput::GetButton("Jump"));
  input().TouchUp(4, {10, 10});  // lifted elsewhere still releases it
  Frames(1);
  EXPECT_TRUE(TouchInput::GetButtonUp("Jump"));
  EXPECT_FALSE(TouchInput::GetButton("Jump"));
}

TEST(UIRegistry, WidgetFieldsAndOperationsAreRegistered) {
  struct Case {
    const char* type;
    std::vector<const char*> fields, ops;
  };
  // The lists name what must be present. An extra field or operation passes, while a renamed or
  // dropped one fails.
  const Case cases[] = {
      {"Canvas",
       {"sortingOrder", "uiScaleMode", "referenceResolution", "matchWidthOrHeight"},
       {"SetSortingOrder"}},
      {"RectTransform", {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"}, {}},
      {"CanvasGroup", {"alpha", "interactable", "blocksRaycasts", "ignoreParentGroups"}, {"SetAlpha"}},
      {"Text", {"text", "fontSize", "color", "alignment", "raycastTarget"}, {"SetText", "SetEnabled"}},
      {"Image",
       {"sprite", "color", "fillAmount", "fillMethod", "fillOrigin", "raycastTarget"},
       {"SetFillAmount", "SetEnabled"}},
      {"Slider", {"minValue", "maxValue", "value", "wholeNumbers", "onValueChanged"}, {"SetValue"}},
      {"Button", {"interactable", "onClick"}, {"SetInteractable", "Press"}},
      {"Joystick", {"movementRange", "horizontalAxisName", "verticalAxisName"}, {}},
      {"TouchButton", {"buttonName"}, {}},
  };
  for (const Case& k : cases) {
    const TypeInfo* t = Registry::Get().Find(k.type);
    // ASSERT, because t is dereferenced next. A missing type therefore ends the test, and the
    // types listed after it go unchecked.
    ASSERT_NE(t, nullptr) << k.type;
    EXPECT_TRUE(t->factory) << k.type;
    for (const char* f : k.fields) EXPECT_NE(t->FindField(f), nullptr) << k.type << "." << f;
    for (const char* o : k.ops) EXPECT_FALSE(t->FindOperations(o).empty()) << k.type << "." << o;
  }
}

}  // namespace
}  // namespace hl::test
