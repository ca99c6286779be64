// Household props: the states they play, the orange pours' delayed events, the fridge under
// system control, the shutter's collider, the fan's axis order and direction, material swaps,
// the switches, the countdown's EventSys handed over, the hint under a hidden parent, the
// recipe text, and the icon outline stopper with and without its object.
#include "game/interaction/event_sys.h"
#include "game/interaction/event_triggers.h"
#include "game/interaction/fan.h"
#include "game/interaction/fridge.h"
#include "game/interaction/icon_background_stopper.h"
#include "game/interaction/juicer.h"
#include "game/interaction/panel_manager.h"
#include "game/interaction/scene_switches.h"
#include "game/interaction/shutter_anim.h"
#include "game/missions/countdowns.h"
#include "platform/anim/animation_controller.h"
#include "platform/anim/animator_controller_asset.h"
#include "platform/core/scene_object.h"
#include "platform/math/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/scene/assets.h"
#include "platform/ui/image.h"
#include "platform/ui/outline.h"
#include "platform/ui/text.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

using ::testing::ElementsAre;

// One controller with every state the props play.
constexpr const char* kPropStates[] = {"IceCubesAdd", "StrawBerryAdd", "AddMilk", "BlendJuice", "Juice1",
                                       "Juice2",      "Juice3",        "Juice4",  "CapOpen",    "CapClose",
                                       "fridge",      "Open",          "Close"};

// Builds one animator controller and gives it to whatever Animated() creates. "Idle" is the
// default state and no transitions are defined, so a prop found in any other state got there
// through the call being tested.
class PropsTest : public test::EngineTest {
 protected:
  PropsTest() {
    std::string states = R"({"name": "Idle"})";
    // "Idle" opens the list without a comma, so each later entry can bring its own leading comma
    // and the joined text stays valid JSON.
    for (const char* s : kPropStates) states += std::string(R"(, {"name": ")") + s + R"("})";
    Problems errors;
    auto asset = ParseAnimatorController(
        R"({"parameters": [], "layers": [{"name": "Base", "defaultState": "Idle", "states": [)" + states +
            "]}]}",
        "Props", errors);
    // gtest's fatal ASSERT macros can't be used in a constructor, so a controller that fails to
    // parse is reported here and the test body still runs.
    EXPECT_TRUE(asset && errors.empty());
    props = Asset<AnimatorControllerAsset>("Props", asset);
  }
  // The asset database is one shared instance, so it is emptied after each test to keep one test's
  // assets out of the next.
  ~PropsTest() override { AssetDatabase::Get().Clear(); }
  AnimationController* Animated(const char* name) {
    auto* a = SceneObject::Create(name)->AddComponent<AnimationController>();
    a->controller = props;
    return a;
  }
  // Layer 0 is "Base", the controller's single layer.
  static bool In(AnimationController* a, const char* state) { return a->IsInState(0, state); }
  Asset<AnimatorControllerAsset> props;
};

// The calls run back to back with no frame between them, so each must switch its animator at once.
// The juicer's four calls share one animator, and each has to replace the state left by the one
// before.
TEST_F(PropsTest, KitchenPropsPlayTheirNamedStates) {
  auto* juicerAnim = Animated("Juicer");
  auto* juicer = juicerAnim->gameObject().AddComponent<JuicerHandler>();
  juicer->anim = juicerAnim;
  auto* capAnim = Animated("Cap");
  auto* cap = capAnim->gameObject().AddComponent<CapHandler>();
  cap->anim = capAnim;
  auto* fridgeAnim = Animated("Fridge");
  auto* fridge = fridgeAnim->gameObject().AddComponent<FridgeAnim>();
  fridge->anim = fridgeAnim;
  Frames(1);
  struct Case {
    // The lambdas capture the component pointers by reference, so the table is usable only inside
    // this test body.
    std::function<void()> op;
    AnimationController* anim;
    const char* state;
  } cases[] = {
      {[&] { juicer->IceCubesAdd(); }, juicerAnim, "IceCubesAdd"},
      {[&] { juicer->StrawBerryAdd(); }, juicerAnim, "StrawBerryAdd"},
      {[&] { juicer->AddMilk(); }, juicerAnim, "AddMilk"},
      {[&] { juicer->BlendJuice(); }, juicerAnim, "BlendJuice"},
      {[&] { cap->CapOpen(); }, capAnim, "CapOpen"},
      {[&] { cap->CapClose(); }, capAnim, "CapClose"},
      {[&] { fridge->PlayAnim(); }, fridgeAnim, "fridge"},
  };
  for (const Case& c : cases) {
    c.op();
    EXPECT_TRUE(In(c.anim, c.state)) << c.state;
  }
}

TEST_F(PropsTest, EachOrangePourPlaysItsStateAndStartsItsOwnDelayedEvent) {
  auto* anim = Animated("Oranges");
  auto* juice = anim->gameObject().AddComponent<OrangeJuice>();
  juice->orangeAnim = anim;
  auto* delay = SceneObject::Create("Delay")->AddComponent<DelayTriggerEvent>();
  int fired = 0;
  delay->Events.AddListener([&] { ++fired; });
  juice->delayObject = delay;
  Frames(1);
  juice->PlayJuice2();
  EXPECT_TRUE(In(anim, "Juice2"));
  // A second pour during the first wait must add a wait of its own, neither restarting nor
  // replacing the first. At 0.02 s a frame nothing has fired after 95 frames, and both events have
  // fired after 105 frames, or 2.1 s.
  juice->PlayJuice2();
  Frames(95);  // 1.9 s
  EXPECT_EQ(fired, 0);
  Frames(10);
  EXPECT_EQ(fired, 2);
  // Only the first entry names std::pair; the bare braces after it convert to the type deduced
  // from it.
  for (auto [op, state] : {std::pair{&OrangeJuice::PlayJuice1, "Juice1"},
                           {&OrangeJuice::PlayJuice3, "Juice3"},
                           {&OrangeJuice::PlayJuice4, "Juice4"}}) {
    (juice->*op)();
    EXPECT_TRUE(In(anim, state)) << state;
  }
}

TEST_F(PropsTest, FridgeObjectsAreRefusedUnderSystemControlButAlwaysHidden) {
  auto* action = SceneObject::Create("FridgeDoor")->AddComponent<OpenFridgeAction>();
  SceneObject* milk = SceneObject::Create("Milk");
  SceneObject* eggs = SceneObject::Create("Eggs");
  // Both objects start hidden, so a refused Activate shows as no change and the later showing must
  // come from the accepted one.
  milk->SetActive(false);
  eggs->SetActive(false);
  action->activeObj = {milk, eggs};
  action->ControlOff();
  action->Activate();
  EXPECT_FALSE(milk->activeSelf() || eggs->activeSelf());
  action->ControlOn();
  action->Activate();
  EXPECT_TRUE(milk->activeSelf() && eggs->activeSelf());
  // Control is switched off while both objects are shown, so the hiding below proves that
  // Deactivate ignores the flag that stops Activate.
  action->ControlOff();
  action->Deactivate();
  EXPECT_FALSE(milk->activeSelf() || eggs->activeSelf());
}

TEST_F(PropsTest, OpenShutterHidesItsFirstChildAndStopsBlockingRaysForGood) {
  auto* anim = Animated("Shutter");
  SceneObject& shutter = anim->gameObject();
  shutter.AddComponent<MeshFilter>();
  auto* collider = shutter.AddComponent<MeshCollider>();
  // The shutter's one child, and so the first child that OpenAnim hides.
  SceneObject* slats = SceneObject::Create("Slats", &shutter.transform());
  auto* s = shutter.AddComponent<ShutterAnim>();
  s->anim = anim;
  Frames(1);
  // The hit before opening shows that the collider blocks this ray; without it, the miss after
  // opening would prove nothing.
  EXPECT_TRUE(Physics::Raycast(Vec3(0, 0, -5), Vec3(0, 0, 1)));
  s->OpenAnim();
  EXPECT_TRUE(In(anim, "Open"));
  EXPECT_FALSE(slats->activeSelf());
  EXPECT_FALSE(collider->enabled());
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 0, -5), Vec3(0, 0, 1)));
  // Closing plays its own state but undoes neither change: the child stays hidden and the collider
  // stays off.
  s->CloseAnim();
  EXPECT_TRUE(In(anim, "Close"));
  EXPECT_FALSE(slats->activeSelf());
  EXPECT_FALSE(collider->enabled());
}

TEST_F(PropsTest, FanTurnsAboutTheFirstSetAxisAndChangesDirection) {
  auto* fan = SceneObject::Create("Fan")->AddComponent<Fan>();
  // With both x and z set, the turn is expected about x alone, so x must be tested before z.
  fan->x = fan->z = true;
  Frames(1, 0.1f);  // starts, then turns 25 degrees
  EXPECT_EQ(fan->c, 1);
  // One frame of 0.1 s gives 25 degrees, a speed of 250 degrees per second. A dot product of 1
  // between unit quaternions means the same rotation.
  EXPECT_NEAR(glm::dot(fan->transform().localRotation(), Euler(25, 0, 0)), 1.0f, 1e-6f);
  // c is the sign of the turn: 1 with Clock_Wise off, -1 with it on. A change of direction has to
  // flip both together.
  fan->Change_Rotation();
  EXPECT_EQ(fan->c, -1);
  EXPECT_TRUE(fan->Clock_Wise);
  // Two frames the other way give 25 - 2 × 25 = -25 degrees. The absolute value is taken because q
  // and -q describe the same rotation.
  Frames(2, 0.1f);
  EXPECT_NEAR(std::abs(glm::dot(fan->transform().localRotation(), Euler(-25, 0, 0))), 1.0f, 1e-6f);
  fan->Change_Rotation();
  EXPECT_EQ(fan->c, 1);

  SceneObject* still = SceneObject::Create("Still");
  auto* clockwise = still->AddComponent<Fan>();
  // Set before the first frame, so the fan must take c = -1 from the flag when it starts, without
  // a call to Change_Rotation.
  clockwise->Clock_Wise = true;
  clockwise->y = true;
  Frames(1, 0.1f);
  EXPECT_EQ(clockwise->c, -1);
  EXPECT_NEAR(std::abs(glm::dot(still->transform().localRotation(), Euler(0, -25, 0))), 1.0f, 1e-6f);
}

TEST_F(PropsTest, SwitchesMaterialsEventsAndTheCountdownHandOver) {
  auto wood = Asset<Material>("Wood", std::make_shared<Material>());
  auto gold = Asset<Material>("Gold", std::make_shared<Material>());
  SceneObject* statue = SceneObject::Create("Statue");
  // The statue is kept inactive while it is built, so that ChangeMaterial wakes with the
  // renderers, the children and newMat in place. No frame runs before the checks: the swap must
  // happen within SetActive(true).
  statue->SetActive(false);
  auto* body = statue->AddComponent<MeshRenderer>();
  body->sharedMaterials = {wood, wood};
  SceneObject* base = SceneObject::Create("Base", &statue->transform());
  base->AddComponent<MeshRenderer>()->sharedMaterials = {wood};
  SceneObject* hiddenPart = SceneObject::Create("HiddenPart", &statue->transform());
  hiddenPart->AddComponent<MeshRenderer>()->sharedMaterials = {wood};
  // Hidden by its own flag, this part stays inactive when the statue is shown, and its renderer
  // must keep the wood.
  hiddenPart->SetActive(false);
  statue->AddComponent<ChangeMaterial>()->newMat = gold;
  statue->SetActive(true);
  // Asserted because the next lines read slots 0 and 1; the swap has to fill both slots, not
  // shrink the list to one.
  ASSERT_EQ(body->materialCount(), 2u);
  EXPECT_EQ(body->DrawMaterial(0), gold.get());
  EXPECT_EQ(body->DrawMaterial(1), gold.get());
  EXPECT_EQ(base->GetComponent<MeshRenderer>()->DrawMaterial(0), gold.get());
  EXPECT_EQ(hiddenPart->GetComponent<MeshRenderer>()->DrawMaterial(0), wood.get());

  SceneObject* city = SceneObject::Create("City");
  city->SetActive(false);
  SceneObject::Create("Road")->AddComponent<CityActivator>()->city = city;
  auto* toggler = SceneObject::Create("Toggler")->AddComponent<OffGameobject>();
  auto* swap = toggler->gameObject().AddComponent<OffOnObj>();
  SceneObject* lamp = SceneObject::Create("Lamp");
  // The lamp is shared by both switch components, so each step below starts from the state the
  // previous one left.
  toggler->offobj = lamp;
  swap->off = lamp;
  swap->onn = city;
  Frames(1);
  EXPECT_TRUE(city->activeSelf());
  toggler->Offobj();
  EXPECT_FALSE(lamp->activeSelf());
  toggler->ONobj();
  EXPECT_TRUE(lamp->activeSelf());
  swap->Off();
  // The city is already shown by CityActivator, so it is hidden by hand to make the effect of Onn
  // visible.
  city->SetActive(false);
  swap->Onn();
  EXPECT_FALSE(lamp->activeSelf());
  EXPECT_TRUE(city->activeSelf());

  SceneObject* bell = SceneObject::Create("Bell");
  int rung = 0;
  bell->AddComponent<EventSys>()->Events.AddListener([&] { ++rung; });
  auto* invoker = SceneObject::Create("Invoker")->AddComponent<EventinvokerAnim>();
  invoker->EventObject = bell;
  invoker->InvokeEvent();
  invoker->EventObject = lamp;  // no EventSys: nothing
  invoker->InvokeEvent();
  EXPECT_EQ(rung, 1);

  auto* countdown = SceneObject::Create("Countdown")->AddComponent<Timer>();
  auto* teller = bell->AddComponent<Gameobjectteller>();
  teller->timer = countdown;
  teller->Setter();
  EXPECT_EQ(countdown->obj.get(), bell->GetComponent<EventSys>());
  auto* lampTeller = lamp->AddComponent<Gameobjectteller>();
  lampTeller->timer = countdown;
  lampTeller->Setter();
  // Setter overwrites the countdown's target even when its own object has no EventSys, so null
  // replaces the bell's rather than leaving it in place.
  EXPECT_EQ(countdown->obj.get(), nullptr);
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
}

TEST_F(PropsTest, HintUnderAHiddenParentIsAlwaysShown) {
  SceneObject* menu = SceneObject::Create("Menu");
  SceneObject* panel = SceneObject::Create("Panel", &menu->transform());
  // The button stands outside the menu, so hiding the menu later does not touch it.
  auto* hint = SceneObject::Create("HintButton")->AddComponent<HintOpen>();
  hint->panel = panel;
  hint->HintButton();
  EXPECT_FALSE(panel->activeSelf());
  hint->HintButton();
  EXPECT_TRUE(panel->activeSelf());
  // The panel's own flag stays on, but with its parent hidden it is no longer visible. The check
  // below reads that own flag, which must be on after the presses.
  menu->SetActive(false);
  hint->HintButton();
  hint->HintButton();
  EXPECT_TRUE(panel->activeSelf());
}

TEST_F(PropsTest, RecipePanelEndsEachLineWithABreakAndSaysWhatIsMissing) {
  auto* panel = SceneObject::Create("Recipe")->AddComponent<PanelManager>();
  auto* ingredients = SceneObject::Create("Ingredients")->AddComponent<Text>();
  auto* steps = SceneObject::Create("Steps")->AddComponent<Text>();
  auto* picture = SceneObject::Create("Picture")->AddComponent<Image>();
  panel->textIngredient = ingredients;
  panel->textRecipie = steps;
  panel->foodImage = picture;
  panel->Ingredients = "Milk, strawberries";
  panel->Recipie = {"Add milk", "Blend"};
  panel->sprite = "food/shake";
  panel->RecipeUpdate();
  EXPECT_EQ(ingredients->text(), "Milk, strawberries");
  EXPECT_EQ(steps->text(), "Add milk\nBlend\n");
  EXPECT_EQ(picture->sprite(), "food/shake");
  // An empty list must still write the label, or the two steps of the previous recipe would stay
  // on display.
  panel->Recipie.clear();
  panel->RecipeUpdate();
  EXPECT_EQ(steps->text(), "");

  panel->textRecipie.reset();
  panel->RecipeUpdate();
  // The list is matched exactly, so it also proves that the two complete updates logged nothing
  // and that the missing label is reported once.
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ElementsAre("PanelManager.RecipeUpdate on 'Recipe': the textRecipie label is missing"));
}

TEST_F(PropsTest, IconOutlineIsStoppedOnlyWhenTheItemAndItsChildrenExist) {
  auto* stopper = SceneObject::Create("Stopper")->AddComponent<IconBackGroundStopper>();
  stopper->isAllowedToStop = true;
  Frames(2);  // no item: nothing happens
  // The item appears after the stopper has run two frames, so a single lookup at its start would
  // miss it.
  SceneObject* item = SceneObject::Create(IconBackGroundStopper::kItemName);
  Frames(1);  // no children yet
  SceneObject* frame = SceneObject::Create("Frame", &item->transform());
  // The outline sits two levels below the item, on the first child of its first child.
  SceneObject* icon = SceneObject::Create("Icon", &frame->transform());
  auto* outline = icon->AddComponent<Outline>();
  // Permission is withdrawn before the next frame, or the stopper would disable the new outline
  // before the refusal could be checked.
  stopper->isAllowedToStop = false;
  Frames(1);
  EXPECT_TRUE(outline->enabled());
  stopper->isAllowedToStop = true;
  Frames(1);
  EXPECT_FALSE(outline->enabled());
  // The frames without an item and without children must pass silently, not merely without a
  // crash.
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre());
}

}  // namespace
}  // namespace hl
