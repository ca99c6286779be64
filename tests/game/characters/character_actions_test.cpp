// Character actions of both families: the start and end protocol, replacement of the current
// trigger, pinning to an action point from the hub's tick list, and turning to look.
#include "game/characters/humanoid_ai_behaviour.h"
#include "game/characters/humanoid_behavior.h"
#include "game/core/game_manager.h"
#include "game/player/state_ik.h"
#include "platform/anim/animation_controller.h"
#include "platform/anim/animator_controller_asset.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/ik/full_body_ik.h"
#include "platform/math/math.h"
#include "platform/scene/assets.h"
#include "tests/platform/anim/anim_fixture.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace hl {
namespace {

using ::testing::ElementsAre;

const char* kHumanoid = R"({
  "parameters": [{"name": "Action", "type": "bool"}],
  "layers": [{"name": "Base", "defaultState": "none", "states": [
    {"name": "none", "clip": {"length": 1, "loop": true}},
    {"name": "Wave", "clip": {"length": 1, "loop": true}},
    {"name": "Sit", "clip": {"length": 1, "loop": true}}]}]})";

const char* kAI = R"({
  "parameters": [{"name": "Action", "type": "bool"}, {"name": "ActionID", "type": "int"}],
  "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})";

// Runs one callback from inside the hub's tick, once.
class TickStarter : public Behaviour {
 public:
  std::function<void()> action;
  void TickUpdate() {
    if (auto a = std::exchange(action, nullptr)) a();
  }
};
HL_REGISTER(TickStarter, Behaviour) {}

class CharacterActionsTest : public test::EngineTest {
 protected:
  static constexpr float kDt = 1.0f / 16.0f;  // pin times fall exactly on frames

  CharacterActionsTest() { hub = SceneObject::Create("Hub")->AddComponent<GameManager>(); }
  ~CharacterActionsTest() override { AssetDatabase::Get().Clear(); }

  HumanoidBehavior* Character(const char* name = "Mom") {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<AnimationController>()->controller = test::Controller("Humanoid", kHumanoid);
    auto* h = o->AddComponent<HumanoidBehavior>();
    h->CharacterName = name;
    return h;
  }
  // Records its start and end events and hand-pose switches into `log`.
  template <class T, class C>
  T* Trigger(C* who, const char* name, decltype(T::ActionToPerform) action) {
    SceneObject* o = SceneObject::Create(name);
    auto* t = o->AddComponent<T>();
    t->Behavior = who;
    t->ActionToPerform = action;
    std::string n = name;
    t->OnActionStart.AddListener([this, n] { events.push_back(n + " start"); });
    t->OnActionEnd.AddListener([this, n] { events.push_back(n + " end"); });
    return t;
  }
  // A hand-pose set on the trigger whose right poser shows whether it is on.
  HandPoser* WithPose(StateIK*& set, Component* trigger) {
    auto* poser = trigger->gameObject().AddComponent<HandPoser>();
    poser->SetEnabled(false);
    set = trigger->gameObject().AddComponent<StateIK>();
    set->RightHandPoser = poser;
    set->RightHandPoseTransfrom = &trigger->transform();
    return poser;
  }
  template <class T>
  size_t Registrations(T* trigger) {
    return hub->m_TickUpdate.Count(MakeCallback<&T::TickUpdate>(trigger));
  }

  GameManager* hub = nullptr;
  std::vector<std::string> events;
};

TEST_F(CharacterActionsTest, StateActionsCrossFadeAndStopReturnsToNoneKeepingTheTriggerRemembered) {
  HumanoidBehavior* mom = Character();
  auto* wave = Trigger<ActionTrigger>(mom, "Wave", "Wave");
  mom->DefaultAction = wave;
  Frames(1);  // starts in its default action
  AnimationController* anim = mom->m_Animator.get();
  ASSERT_EQ(anim, mom->GetComponent<AnimationController>());
  EXPECT_THAT(events, ElementsAre("Wave start"));
  EXPECT_EQ(mom->ActionPerforming, "Wave");
  EXPECT_EQ(mom->CurrentTrigger.get(), wave);
  EXPECT_TRUE(anim->GetBool("Action"));
  Frames(3, kDt);  // the cross-fade is 0.1 of a one-second state
  EXPECT_TRUE(anim->IsInState(0, "Wave"));

  wave->StopAction(false);
  Frames(3, kDt);
  EXPECT_TRUE(anim->IsInState(0, "none"));
  EXPECT_FALSE(anim->GetBool("Action"));
  EXPECT_EQ(mom->CurrentTrigger.get(), wave);
  EXPECT_EQ(mom->ActionPerforming, "Wave");

  // The remembered trigger fires its end once more when the next action starts.
  auto* sit = Trigger<ActionTrigger>(mom, "Sit", "Sit");
  events.clear();
  sit->SetAction();
  EXPECT_THAT(events, ElementsAre("Wave end", "Sit start"));
  Frames(3, kDt);
  EXPECT_TRUE(anim->IsInState(0, "Sit"));

  // An events-only stop leaves the animation; a full stop from a trigger that is not the
  // current one still sends the character to "none".
  events.clear();
  sit->StopAction(true);
  Frames(3, kDt);
  EXPECT_TRUE(anim->IsInState(0, "Sit"));
  EXPECT_TRUE(anim->GetBool("Action"));
  wave->StopAction(false);
  Frames(3, kDt);
  EXPECT_TRUE(anim->IsInState(0, "none"));
  EXPECT_THAT(events, ElementsAre("Sit end", "Wave end"));
}

TEST_F(CharacterActionsTest, NumberedActionsSetTheirIdAndStopOnlyClearsTheActionFlag) {
  SceneObject* o = SceneObject::Create("Dad");
  SceneObject* model = SceneObject::Create("Model", &o->transform());
  AnimationController* anim = model->AddComponent<AnimationController>();
  anim->controller = test::Controller("AI", kAI);
  auto* dad = o->AddComponent<HumanoidAIBehaviour>();
  auto* looks = Trigger<AIActionTrigger>(dad, "Looks", AIActions::LooksAround);
  auto* sleeps = Trigger<AIActionTrigger>(dad, "Sleeps", AIActions::Sleeping);
  Frames(1);
  EXPECT_EQ(dad->m_Animator.get(), anim) << "found on a child";
  EXPECT_TRUE(events.empty()) << "no default action: nothing at start";
  dad->SetDefaultState();
  EXPECT_TRUE(events.empty());

  looks->SetAction();
  EXPECT_EQ(anim->GetInteger("ActionID"), 1);
  sleeps->SetAction();
  EXPECT_EQ(anim->GetInteger("ActionID"), 2);
  EXPECT_TRUE(anim->GetBool("Action"));
  EXPECT_EQ(dad->ActionPerforming, AIActions::Sleeping);
  sleeps->StopAction(false);
  EXPECT_FALSE(anim->GetBool("Action"));
  EXPECT_EQ(anim->GetInteger("ActionID"), 2);
  EXPECT_EQ(dad->CurrentTrigger.get(), sleeps);
  EXPECT_THAT(events, ElementsAre("Looks start", "Looks end", "Sleeps start", "Sleeps end"));
}

TEST_F(CharacterActionsTest, ReplacingTurnsTheOldHandPoseOffBeforeTheNewOneGoesOn) {
  HumanoidBehavior* mom = Character();
  auto* a = Trigger<ActionTrigger>(mom, "A", "Wave");
  auto* b = Trigger<ActionTrigger>(mom, "B", "Sit");
  StateIK *poseA = nullptr, *poseB = nullptr;
  HandPoser* handA = WithPose(poseA, a);
  HandPoser* handB = WithPose(poseB, b);
  a->Ik = poseA;
  b->Ik = poseB;
  Frames(1);
  a->SetAction();
  EXPECT_TRUE(handA->enabled());
  // The same trigger again: its own end first, then its start.
  events.clear();
  a->SetAction();
  EXPECT_THAT(events, ElementsAre("A end", "A start"));
  EXPECT_TRUE(handA->enabled());
  b->OnActionStart.AddListener([&] { events.push_back(handA->enabled() ? "A still posed" : "A unposed"); });
  events.clear();
  b->SetAction();
  EXPECT_THAT(events, ElementsAre("A end", "B start", "A unposed"));
  EXPECT_FALSE(handA->enabled());
  EXPECT_TRUE(handB->enabled());
  b->StopAction(true);
  EXPECT_FALSE(handB->enabled());
}

TEST_F(CharacterActionsTest, AnActionPointHoldsTheCharacterForItsTimeFromTheTickList) {
  HumanoidBehavior* mom = Character();
  Transform* point = &SceneObject::Create("Chair")->transform();
  point->SetPositionAndRotation({2, 0, 3}, Euler(0, 90, 0));
  auto* sit = Trigger<ActionTrigger>(mom, "Sit", "Sit");
  sit->TeleportPosition = point;
  auto* wave = Trigger<ActionTrigger>(mom, "Wave", "Wave");
  Frames(1);

  // Counts the frames in which the character was put back on the point.
  auto pinnedFrames = [&](int frames) {
    int pinned = 0;
    for (int i = 0; i < frames; ++i) {
      mom->transform().setPosition({9, 9, 9});
      Frames(1, kDt);
      if (mom->transform().position() == glm::vec3(2, 0, 3)) ++pinned;
    }
    return pinned;
  };
  struct Case {
    float time;
    int frames;
  };
  for (const Case& c : std::vector<Case>{{0.5f, 8}, {0.0f, 1}, {0.25f, 4}}) {
    SCOPED_TRACE(c.time);
    sit->positionSetTimer = c.time;
    sit->SetAction();
    EXPECT_FALSE(sit->PositionSet);
    EXPECT_EQ(Registrations(sit), 1u);
    EXPECT_EQ(pinnedFrames(c.frames + 3), c.frames);
    EXPECT_TRUE(sit->PositionSet);
    EXPECT_EQ(Registrations(sit), 0u) << "left the list from inside its own tick";
  }
  EXPECT_NEAR(Angle(mom->transform().rotation(), Euler(0, 90, 0)), 0.0f, 0.01f);

  // Stopping does not end a pin; no action point, no registration.
  sit->positionSetTimer = 0.5f;
  sit->SetAction();
  sit->StopAction(false);
  EXPECT_EQ(pinnedFrames(2), 2);
  wave->SetAction();
  EXPECT_EQ(Registrations(wave), 0u);

  // Started from inside the hub's tick: the first pin is in the next frame.
  Frames(10, kDt);
  auto* starter = SceneObject::Create("Starter")->AddComponent<TickStarter>();
  hub->m_TickUpdate.Add(MakeCallback<&TickStarter::TickUpdate>(starter));
  starter->action = [&] { sit->SetAction(); };
  mom->transform().setPosition({9, 9, 9});
  Frames(1, kDt);
  EXPECT_EQ(sit->timer, 0.0f);
  EXPECT_EQ(mom->transform().position(), glm::vec3(9, 9, 9));
  EXPECT_EQ(pinnedFrames(1), 1);
}

TEST_F(CharacterActionsTest, LookAtTurnsOnlyAboutTheVerticalAxisBySlerpOfFrameTimeTimesRate) {
  HumanoidBehavior* mom = Character();
  Transform* t = &SceneObject::Create("Window")->transform();
  t->setPosition({10, 10, 0});  // up and to the right: only the turn to +x counts
  Frames(1, 0.1f);
  mom->LookAt(t, 5.0f);  // factor 0.5: half way to 90 degrees
  EXPECT_NEAR(Angle(mom->transform().rotation(), Euler(0, 45, 0)), 0.0f, 0.01f);
  mom->LookAt(t, 100.0f);  // clamped to the whole way
  EXPECT_NEAR(Angle(mom->transform().rotation(), Euler(0, 90, 0)), 0.0f, 0.01f);
  mom->LookAt(nullptr, 5.0f);
  EXPECT_NEAR(Angle(mom->transform().rotation(), Euler(0, 90, 0)), 0.0f, 0.01f);
}

TEST_F(CharacterActionsTest, ATriggerWithoutACharacterReportsItAndDoesNothing) {
  auto* lost = Trigger<ActionTrigger>(static_cast<HumanoidBehavior*>(nullptr), "Lost", "Wave");
  lost->SetAction();
  lost->StopAction(false);
  EXPECT_THAT(log_.texts(LogLevel::Error),
              ElementsAre("ActionTrigger on 'Lost' has no Behavior to perform its action",
                          "ActionTrigger on 'Lost' has no Behavior to stop"));
  EXPECT_THAT(events, ElementsAre("Lost end"));
}

}  // namespace
}  // namespace hl
