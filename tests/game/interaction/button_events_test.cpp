// Action buttons bound on demand: tap and hold bindings of ButtonEventsAssign, the tap-to-fill
// TapButtonEvent with its slider and fading sprite, ButtonInvoker, and the conditional slot.
// Scene-wired click calls stay through every rebinding; run-time listeners do not.
#include "game/interaction/button_events_assign.h"
#include "game/interaction/conditional_trigger_events.h"
#include "game/interaction/tap_button_event.h"
#include "game/interaction/ui_presser.h"
#include "platform/math/random.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "tests/game/interaction/interaction_fixture.h"

namespace hl::test {
namespace {

using ::testing::ElementsAre;

// A hidden panel with the action button, whose click list has one scene-wired call; probes
// that the lists call; a ButtonEventsAssign, a TapButtonEvent with its slider and sprite, a
// ButtonInvoker and a conditional list.
constexpr const char* kButtons = R"([
  {"id": "wired", "name": "Wired", "components": [{"type": "Probe"}]},
  {"id": "clicked", "name": "Clicked", "components": [{"type": "Probe"}]},
  {"id": "extra", "name": "Extra", "components": [{"type": "Probe"}]},
  {"id": "full", "name": "Full", "components": [{"type": "Probe"}]},
  {"id": "cond", "name": "Cond", "components": [
    {"type": "ConditionalTriggerEvents", "OnTriggerEvent": [{"target": "extra", "component": "Probe", "call": "Hit"}]}]},
  {"id": "panel", "name": "Panel", "active": false, "children": [
    {"id": "btn", "name": "ActionButton", "components": [
      {"type": "Image", "fillAmount": 0.5},
      {"type": "_UIPresser"},
      {"type": "Button", "onClick": [{"target": "wired", "component": "Probe", "call": "Hit"}]}]}]},
  {"id": "slider", "name": "Progress", "active": false, "components": [{"type": "Slider"}]},
  {"id": "picture", "name": "Picture", "components": [{"type": "SpriteRenderer"}]},
  {"id": "offer", "name": "Offer", "components": [
    {"type": "ButtonEventsAssign", "Button": {"ref": "btn"}, "ConditionalEvents": {"ref": "cond"},
     "OnButtonClick": [{"target": "clicked", "component": "Probe", "call": "Hit"}]}]},
  {"id": "tap", "name": "Tap", "components": [
    {"type": "TapButtonEvent", "Button": {"ref": "btn"}, "Slider": {"ref": "slider"}, "Sprite": {"ref": "picture"},
     "OnButtonClick": [{"target": "clicked", "component": "Probe", "call": "Hit"}],
     "OnTriggerEvent": [{"target": "full", "component": "Probe", "call": "Hit"}]}]},
  {"id": "invoker", "name": "Invoker", "components": [{"type": "ButtonInvoker", "Button": {"ref": "btn"}}]}
])";

// The cached pointers belong to the scene that kButtons loads in the constructor. A test that
// calls LoadObjects again replaces that scene, so from then on it must look its components up by
// name, as the last tests here do with "B" and "Bare".
class ButtonEventsTest : public InteractionTest {
 protected:
  ButtonEventsTest() {
    LoadObjects(kButtons);
    Frames(1);
    button = Comp<Button>("ActionButton");
    image = Comp<Image>("ActionButton");
    presser = Comp<_UIPresser>("ActionButton");
    // Cleared last, so that nothing written while loading or during the first frame ends up in the
    // exact log lists the tests compare.
    log_.Clear();
  }
  // The button sits under a panel that the scene text starts inactive, so a true result means that
  // the binding switched on the parent as well as the button.
  bool Shown() { return Obj("ActionButton")->activeInHierarchy() && Obj("Panel")->activeSelf(); }
  int Hits(const char* probe) { return Comp<Probe>(probe)->hits; }
  Button* button = nullptr;
  Image* image = nullptr;
  _UIPresser* presser = nullptr;
};

// The order of the log lines is part of the check: the scene-wired call comes first, then the
// run-time binding runs the component's own list, and the conditional list comes last.
TEST_F(ButtonEventsTest, TapBindingFiresOnceThenHidesAndUnbinds) {
  auto* offer = Comp<ButtonEventsAssign>("Offer");
  offer->AssignEvents();
  EXPECT_TRUE(Shown());
  // The scene text starts the fill at 0.5, so a value of 1 shows that AssignEvents wrote it.
  EXPECT_EQ(image->fillAmount(), 1.0f);
  EXPECT_FALSE(presser->isFiller);
  button->Press();
  EXPECT_THAT(Infos(), ElementsAre("hit Wired", "hit Clicked", "hit Extra"));
  EXPECT_FALSE(Obj("ActionButton")->activeSelf());
  EXPECT_FALSE(Obj("Panel")->activeSelf());
  // The count covers run-time listeners alone. The wired call is not in it, which is why "hit
  // Wired" still shows up in later presses.
  EXPECT_EQ(button->onClick.listenerCount(), 0u);

  // Rebinding binds once, not twice; without the conditional slot only the own list fires.
  offer->RemoveConditionalEvent();
  offer->AssignEvents();
  // The second call in a row must replace the first binding. If it added another one, the next
  // press would log "hit Clicked" twice.
  offer->AssignEvents();
  log_.Clear();
  button->Press();
  EXPECT_THAT(Infos(), ElementsAre("hit Wired", "hit Clicked"));
  offer->AddConditionalEvent(Comp<ConditionalTriggerEvents>("Cond"));
  EXPECT_EQ(offer->ConditionalEvents.get(), Comp<ConditionalTriggerEvents>("Cond"));
}

// In hold mode the lists are run by the presser when its fill completes, so no run-time click
// listener is added and a plain press reaches the wired call alone.
TEST_F(ButtonEventsTest, HoldBindingFiresWhenTheFillCompletes) {
  auto* offer = Comp<ButtonEventsAssign>("Offer");
  // Set before AssignEvents, which hands the mode on to the presser when it binds.
  offer->isFiller = true;
  offer->AssignEvents();
  EXPECT_TRUE(presser->isFiller);
  EXPECT_EQ(image->fillAmount(), 0.0f);
  EXPECT_EQ(button->onClick.listenerCount(), 0u);  // a tap does nothing but the wired call
  button->Press();
  EXPECT_THAT(Infos(), ElementsAre("hit Wired"));
  log_.Clear();
  presser->OnPointerDown({});
  // No pointer-up is sent, so the button stays held for 400 × 0.01 = 4 seconds, which is enough
  // for the fill to complete.
  Frames(400, 0.01f);
  // "hit Wired" is absent because completing the hold does not go through the button's click list.
  EXPECT_THAT(Infos(), ElementsAre("hit Clicked", "hit Extra"));
  EXPECT_FALSE(Shown());
  EXPECT_EQ(image->fillAmount(), 0.0f);
}

// OnTap is called directly with a chosen upper limit, which keeps the slider steps apart from the
// click lists: the three taps leave the Clicked count at 0, and the two presses bring it to 2.
TEST_F(ButtonEventsTest, TapToFillRaisesTheSliderUntilFullThenHidesEverything) {
  auto* tap = Comp<TapButtonEvent>("Tap");
  auto* slider = Comp<Slider>("Progress");
  tap->AssignEvents();
  EXPECT_TRUE(Obj("Progress")->activeSelf());
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(presser->enabled());  // plain clicks while bound
  EXPECT_EQ(image->fillAmount(), 1.0f);

  // A tap adds a random step between 0 and the limit it is given. The seed makes the run
  // repeatable, and the checks use bounds instead of exact values.
  SeedRandom(3);
  float last = 0.0f;
  for (int i = 0; i < 3; ++i) {
    tap->OnTap(0.3f);
    EXPECT_GE(slider->value() - last, 0.0f);
    EXPECT_LE(slider->value() - last, 0.3f);
    last = slider->value();
  }
  // Three steps of at most 0.3 add up to at most 0.9, so the slider can't be full yet whatever the
  // seed.
  EXPECT_LT(slider->value(), 1.0f);
  button->Press();  // every press fires the click lists; the binding lasts
  button->Press();
  EXPECT_EQ(Hits("Clicked"), 2);
  EXPECT_EQ(Hits("Full"), 0);

  tap->OnTap(5.0f);  // a step of at most 1: this one fills it
  // Filling resets the slider to 0, so a value other than 0 means the first large tap fell short.
  // Without this condition a second tap would follow a completed fill and disturb the state
  // checked below.
  if (slider->value() != 0.0f) tap->OnTap(5.0f);
  EXPECT_EQ(Hits("Full"), 1);
  EXPECT_EQ(slider->value(), 0.0f);
  EXPECT_FALSE(Obj("Progress")->activeSelf());
  EXPECT_FALSE(Shown());
  // The presser was switched off for as long as the binding lasted, so it has to come back on for
  // a later hold binding to work.
  EXPECT_TRUE(presser->enabled());
  EXPECT_EQ(button->onClick.listenerCount(), 0u);

  tap->AssignEvents();  // shown again, empty
  EXPECT_TRUE(Obj("Progress")->activeSelf());
  EXPECT_EQ(slider->value(), 0.0f);
}

TEST_F(ButtonEventsTest, SpriteFadesInWithAddAndOutPastZeroWithRemove) {
  auto* tap = Comp<TapButtonEvent>("Tap");
  auto* picture = Comp<SpriteRenderer>("Picture");
  tap->ShowSprite = true;
  // With both flags set, each one decides something different: Remove gives the starting alpha of
  // 1, and Add gives the direction, so the next tap can't lower it.
  tap->Add = tap->Remove = true;  // Add wins
  tap->AssignEvents();
  EXPECT_EQ(tap->alpha, 1.0f);  // Remove sets the start
  tap->OnTap(0.2f);
  EXPECT_GE(tap->alpha, 1.0f);
  EXPECT_EQ(picture->color, Color(1, 1, 1, tap->alpha));

  tap->Add = false;
  tap->AssignEvents();
  EXPECT_EQ(tap->alpha, 1.0f);
  auto* slider = Comp<Slider>("Progress");
  // The tap in the Add part may have moved the slider, so it is set back to 0 to give the loop a
  // known start. Stopping at 0.5 with steps of at most 0.1 keeps it below about 0.6, well short of
  // the fill that would reset it and upset the comparison of steps.
  slider->setValue(0.0f);
  tap->alpha = 0.05f;
  // The limit of 1000 ends the loop even if the steps were to stay at zero.
  for (int i = 0; i < 1000 && slider->value() < 0.5f; ++i) {
    const float before = slider->value(), alphaBefore = tap->alpha;
    tap->OnTap(0.1f);
    EXPECT_NEAR(alphaBefore - tap->alpha, slider->value() - before, 1e-6f);  // the same step
  }
  // The slider rose by at least 0.5 and alpha fell by the same amount, so from 0.05 it ends at
  // about -0.45 or lower.
  EXPECT_LT(tap->alpha, 0.0f);  // not clamped
  EXPECT_EQ(picture->color.w, tap->alpha);
}

TEST_F(ButtonEventsTest, WithoutAnEndListTheTapButtonStaysBound) {
  LoadObjects(R"([
    {"id": "btn", "name": "B", "components": [{"type": "Image"}, {"type": "_UIPresser"}, {"type": "Button"}]},
    {"id": "s", "name": "S", "components": [{"type": "Slider"}]},
    {"id": "tap", "name": "Tap", "components": [{"type": "TapButtonEvent", "Button": {"ref": "btn"}, "Slider": {"ref": "s"}}]}
  ])");
  Frames(1);
  auto* tap = Comp<TapButtonEvent>("Tap");
  tap->AssignEvents();
  // Stands in for a completed fill. This scene gives the component no OnTriggerEvent list, and
  // then OnEvent leaves the button shown, the listener bound and the presser off.
  tap->OnEvent();
  EXPECT_TRUE(Obj("B")->activeSelf());
  EXPECT_EQ(Comp<Button>("B")->onClick.listenerCount(), 1u);
  EXPECT_FALSE(Comp<_UIPresser>("B")->enabled());
}

// The invoker runs the button's whole click list without a pointer event, so the result matches a
// real press, including the order.
TEST_F(ButtonEventsTest, InvokerFiresWiredAndRunTimeClicks) {
  Comp<ButtonEventsAssign>("Offer")->AssignEvents();
  Comp<ButtonInvoker>("Invoker")->OnClickInvokeButtton();
  EXPECT_THAT(Infos(), ElementsAre("hit Wired", "hit Clicked", "hit Extra"));
}

TEST_F(ButtonEventsTest, MissingReferencesAreOneErrorLineEach) {
  LoadObjects(R"([
    {"id": "offer", "name": "Offer", "components": [{"type": "ButtonEventsAssign"}, {"type": "ButtonInvoker"}]},
    {"id": "bare", "name": "Bare", "components": [{"type": "Button"}]},
    {"id": "tap", "name": "Tap", "components": [{"type": "TapButtonEvent", "Button": {"ref": "bare"}}]}
  ])");
  Frames(1);
  Comp<ButtonEventsAssign>("Offer")->AssignEvents();
  Comp<ButtonInvoker>("Offer")->OnClickInvokeButtton();
  // One call reports three missing pieces, so the method goes on past each of them instead of
  // returning at the first. The error lines below follow the order of the three calls.
  Comp<TapButtonEvent>("Tap")->AssignEvents();
  EXPECT_THAT(Errors(),
              ElementsAre("ButtonEventsAssign.AssignEvents on 'Offer': the Button is missing",
                          "ButtonInvoker.OnClickInvokeButtton on 'Offer': the Button is missing",
                          "TapButtonEvent.AssignEvents on 'Tap': the Slider is missing",
                          "TapButtonEvent.AssignEvents on 'Tap': the _UIPresser on the Button is missing",
                          "TapButtonEvent.AssignEvents on 'Tap': the Image on the Button is missing"));
  EXPECT_EQ(Comp<Button>("Bare")->onClick.listenerCount(), 1u);  // bound all the same
}

}  // namespace
}  // namespace hl::test
