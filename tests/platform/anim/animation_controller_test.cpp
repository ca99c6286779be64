#include "platform/anim/animation_controller.h"
#include "platform/anim/animation_system.h"
#include "platform/anim/state_script.h"
#include "platform/core/registry.h"
#include "platform/core/transform.h"
#include "platform/math/math.h"
#include "tests/platform/anim/anim_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

namespace hl {
namespace {

using test::AnimTest;
using test::Controller;

// Walk by Forward (2 units per second at 1), jump on a bool, a hit on a trigger, a counter.
const char* kHero = R"({
  "parameters": [
    {"name": "Forward", "type": "float"},
    {"name": "Turn", "type": "float"},
    {"name": "OnGround", "type": "bool", "default": true},
    {"name": "Hit", "type": "trigger"},
    {"name": "Count", "type": "int", "default": 3},
    {"name": "Rate", "type": "float", "default": 1}
  ],
  "layers": [{
    "name": "Base",
    "defaultState": "Grounded",
    "states": [
      {"name": "Grounded", "clip": {"length": 1, "loop": true,
        "rootVelocity": {"z": {"param": "Forward", "scale": 2}},
        "turnRate": {"param": "Turn", "scale": 90}}},
      {"name": "Airborne", "clip": {"length": 0.5, "loop": true}},
      {"name": "Hurt", "clip": {"length": 0.41}},
      {"name": "Counted", "speed": 2, "speedParam": "Rate", "clip": {"length": 2, "loop": true}}
    ],
    "transitions": [
      {"from": "Grounded", "to": "Airborne", "duration": 0.09,
       "conditions": [{"param": "OnGround", "mode": "False"}]},
      {"from": "Airborne", "to": "Grounded", "conditions": [{"param": "OnGround"}]},
      {"from": "any", "to": "Hurt", "conditions": [{"param": "Hit"}]},
      {"from": "Hurt", "to": "Grounded", "exitTime": 1, "duration": 0.19},
      {"from": "Grounded", "to": "Counted",
       "conditions": [{"param": "Count", "mode": "Equals", "value": 7}]},
      {"from": "Counted", "to": "Grounded",
       "conditions": [{"param": "Count", "mode": "Less", "value": 0},
                      {"param": "Forward", "mode": "Greater", "value": 0.5}]}
    ]
  }]
})";

TEST_F(AnimTest, DampedFloatConvergesWithoutOvershoot) {
  auto* a = Make(Controller("Hero", kHero));
  float last = 0.0f;
  for (int i = 0; i < 50; ++i) {
    a->SetFloat("Forward", 1.0f, 0.1f, 0.02f);
    const float v = a->GetFloat("Forward");
    EXPECT_GE(v, last);
    EXPECT_LE(v, 1.0f);
    last = v;
  }
  EXPECT_NEAR(last, 1.0f, 1e-3f);
  // About two thirds of the way within the damping time, as a critically damped spring goes.
  a->SetFloat("Forward", 0.0f);
  for (int i = 0; i < 5; ++i) a->SetFloat(AnimationController::StringToHash("Forward"), 1.0f, 0.1f, 0.02f);
  EXPECT_GT(a->GetFloat("Forward"), 0.4f);
  EXPECT_LT(a->GetFloat("Forward"), 0.8f);
}

TEST_F(AnimTest, TransitionsFireOnTheirConditionsAndTakeTheirDuration) {
  auto* a = Make(Controller("Hero", kHero));
  Frames(2);
  ASSERT_TRUE(a->IsInState(0, "Grounded"));

  a->SetBool("OnGround", false);
  Frames(1);
  EXPECT_TRUE(a->IsInTransition(0));
  EXPECT_TRUE(a->IsInState(0, "Grounded"));  // the state being left, until the blend ends
  EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Airborne"));
  Frames(4);  // 0.08 s of the 0.09 s blend
  EXPECT_TRUE(a->IsInState(0, "Grounded"));
  Frames(1);
  EXPECT_TRUE(a->IsInState(0, "Airborne"));
  EXPECT_FALSE(a->IsInTransition(0));

  a->SetBool("OnGround", true);  // no duration: the next update switches
  Frames(1);
  EXPECT_TRUE(a->IsInState(0, "Grounded"));

  // Int equality, then two conditions that must hold together.
  a->SetInteger("Count", 7);
  Frames(1);
  EXPECT_TRUE(a->IsInState(0, "Counted"));
  a->SetInteger("Count", -1);
  Frames(3);
  EXPECT_TRUE(a->IsInState(0, "Counted"));
  a->SetFloat("Forward", 0.6f);
  Frames(1);
  EXPECT_TRUE(a->IsInState(0, "Grounded"));
}

TEST_F(AnimTest, TriggerIsConsumedAndExitTimeReturns) {
  auto* a = Make(Controller("Hero", kHero));
  Frames(1);
  a->SetTrigger("Hit");
  Frames(1);
  EXPECT_TRUE(a->IsInState(0, "Hurt"));
  EXPECT_FALSE(a->GetBool("Hit"));  // used up: the any-state transition does not fire again
  // Hurt lasts 0.41 s; at its end the 0.19 s blend back starts.
  Frames(20);
  EXPECT_FALSE(a->IsInTransition(0));
  Frames(1);
  EXPECT_TRUE(a->IsInTransition(0));
  Frames(10);
  EXPECT_TRUE(a->IsInState(0, "Grounded"));
  // A trigger reset before the update does nothing.
  a->SetTrigger("Hit");
  a->ResetTrigger("Hit");
  Frames(1);
  EXPECT_TRUE(a->IsInState(0, "Grounded"));
}

// A condition that stays true must not restart the state it leads to on every update.
TEST_F(AnimTest, AnyStateTransitionLeavesItsTargetRunning) {
  auto* a = Make(Controller("Falls", R"({"parameters": [{"name": "Down", "type": "bool"}],
      "layers": [{"name": "Base", "states": [{"name": "Stand"}, {"name": "Lie"}],
        "transitions": [{"from": "any", "to": "Lie", "conditions": [{"param": "Down"}]}]}]})"));
  a->SetBool("Down", true);
  Frames(11);
  EXPECT_TRUE(a->IsInState(0, "Lie"));
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4f);
}

TEST_F(AnimTest, PlayAndCrossFade) {
  auto* a = Make(Controller("Hero", kHero));
  a->Play("Airborne");
  EXPECT_TRUE(a->IsInState(0, "Airborne"));  // at once, not at the next update
  a->SetBool("OnGround", false);             // keep it there
  Frames(5);
  const float t = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
  EXPECT_NEAR(t, 0.1f / 0.5f, 1e-4f);
  a->Play("Airborne");  // already playing: keeps its time
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, t);
  a->Play("Airborne", 0, 0.5f);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);

  // CrossFade's duration is a fraction of the state being left: 0.18 x 0.5 s = 0.09 s.
  a->CrossFade("Hurt", 0.18f);
  EXPECT_TRUE(a->IsInTransition(0));
  Frames(4);
  EXPECT_TRUE(a->IsInState(0, "Airborne"));
  Frames(1);
  EXPECT_TRUE(a->IsInState(0, "Hurt"));

  a->CrossFadeInFixedTime("Grounded", 0.05f);
  Frames(2);
  EXPECT_TRUE(a->IsInState(0, "Hurt"));
  Frames(1);
  EXPECT_TRUE(a->IsInState(0, "Grounded"));

  log_.Clear();
  a->Play("Nowhere");
  a->Play("Nowhere");
  EXPECT_TRUE(a->IsInState(0, "Grounded"));
  ASSERT_EQ(log_.Count(LogLevel::Warning), 1u);  // once, not per call
  EXPECT_THAT(log_.texts()[0], ::testing::HasSubstr("has no state \"Nowhere\""));
}

TEST_F(AnimTest, SpeedsScaleStateTime) {
  auto* a = Make(Controller("Hero", kHero));
  a->Play("Counted");  // speed 2 x Rate
  a->SetFloat("Rate", 0.5f);
  a->speed = 2.0f;
  Frames(10);  // 0.2 s x 2 x 2 x 0.5 = 0.4 s of a 2 s clip
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4f);

  engine().setTimeScale(0.0f);
  Frames(10);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4f);
  a->updateMode = AnimatorUpdateMode::UnscaledTime;
  Frames(10);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f, 1e-4f);
}

// Records root motion instead of letting the controller move the transform.
class MotionTaker : public Behaviour {
 public:
  glm::vec3 total{0.0f};
  int calls = 0;
  bool TakesRootMotion() const override { return true; }
  void OnAnimatorMove() override {
    total += GetComponent<AnimationController>()->deltaPosition();
    ++calls;
  }
};
HL_REGISTER(MotionTaker, Behaviour) {}

TEST_F(AnimTest, RootMotionMovesTheCharacterByForward) {
  auto* a = Make(Controller("Hero", kHero));
  a->applyRootMotion = true;
  a->transform().setRotation(AngleAxis(90.0f, kUp));  // facing +x
  a->SetFloat("Forward", 0.5f);
  Frames(50);  // 1 s at 1 unit per second, along the facing
  EXPECT_NEAR(a->transform().position().x, 1.0f, 1e-3f);
  EXPECT_NEAR(a->transform().position().z, 0.0f, 1e-3f);
  EXPECT_NEAR(a->velocity().x, 1.0f, 1e-3f);

  // Turning: 90 degrees per second at Turn 1.
  a->SetFloat("Forward", 0.0f);
  a->SetFloat("Turn", 1.0f);
  Frames(50);
  EXPECT_NEAR(Angle(a->transform().rotation(), AngleAxis(180.0f, kUp)), 0.0f, 0.05f);

  // Off: the deltas are still there but nothing moves.
  a->SetFloat("Turn", 0.0f);
  a->SetFloat("Forward", 1.0f);
  a->applyRootMotion = false;
  const glm::vec3 before = a->transform().position();
  Frames(10);
  EXPECT_EQ(a->transform().position(), before);
  EXPECT_GT(glm::length(a->deltaPosition()), 0.0f);
}

TEST_F(AnimTest, ComponentThatTakesRootMotionAppliesItItself) {
  auto* a = Make(Controller("Hero", kHero));
  auto* taker = a->gameObject().AddComponent<MotionTaker>();
  a->applyRootMotion = true;
  a->SetFloat("Forward", 1.0f);
  Frames(25);
  EXPECT_EQ(taker->calls, 25);
  EXPECT_NEAR(taker->total.z, 1.0f, 1e-3f);
  EXPECT_EQ(a->transform().position(), glm::vec3(0.0f));

  // Disabled, it gives the work back to the controller.
  taker->SetEnabled(false);
  Frames(25);
  EXPECT_NEAR(a->transform().position().z, 1.0f, 1e-3f);
}

TEST_F(AnimTest, RootMotionBlendsAcrossATransition) {
  auto* a = Make(Controller("Hero", kHero));
  a->applyRootMotion = true;
  a->SetFloat("Forward", 1.0f);  // 2 units per second while grounded, none while airborne
  Frames(1);
  a->SetBool("OnGround", false);
  Frames(1);  // the transition starts after this update's motion
  const float start = a->transform().position().z;
  Frames(5);  // over the 0.09 s blend the weight of walking falls to 0
  float expected = 0.0f;
  for (int k = 1; k <= 5; ++k) expected += 2.0f * 0.02f * std::max(0.0f, 1.0f - 0.02f * k / 0.09f);
  EXPECT_NEAR(a->transform().position().z - start, expected, 1e-4f);
}

TEST_F(AnimTest, WithoutAnAssetNothingIsEvaluated) {
  auto* a = Make({});
  auto* taker = a->gameObject().AddComponent<MotionTaker>();
  a->applyRootMotion = true;
  a->SetFloat("Forward", 0.5f);
  a->SetBool("OnGround", true);
  a->SetInteger(AnimationController::StringToHash("State"), 4);
  a->Play("Grounded");
  a->CrossFade("Grounded", 0.1f);
  Frames(10);
  EXPECT_FLOAT_EQ(a->GetFloat("Forward"), 0.5f);
  EXPECT_TRUE(a->GetBool("OnGround"));
  EXPECT_EQ(a->GetInteger("State"), 4);
  EXPECT_FALSE(a->IsInState(0, "Grounded"));
  EXPECT_FALSE(a->GetCurrentAnimatorStateInfo(0).valid);
  EXPECT_EQ(taker->calls, 0);
  EXPECT_EQ(log_.lines().size(), 0u);
}

TEST_F(AnimTest, SwappingTheAssetStartsFromItsDefaults) {
  auto hero = Controller("Hero", kHero);
  auto other = Controller("Other", R"({"parameters": [{"name": "Forward", "type": "float", "default": 0.25}],
      "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
  auto* a = Make(hero);
  a->Play("Airborne");
  a->SetFloat("Forward", 1.0f);
  a->SetInteger("Count", 9);

  a->setRuntimeAnimatorController(other);
  EXPECT_TRUE(a->IsInState(0, "Idle"));
  EXPECT_FLOAT_EQ(a->GetFloat("Forward"), 0.25f);

  a->controller = {};  // cleared, as a cutscene does
  Frames(3);
  EXPECT_FALSE(a->hasController());

  a->controller = hero;  // the field alone is enough
  EXPECT_TRUE(a->IsInState(0, "Grounded"));
  EXPECT_FLOAT_EQ(a->GetFloat("Forward"), 0.0f);
  EXPECT_EQ(a->GetInteger("Count"), 3);
}

// Writes what it is told into a shared record.
std::vector<std::string>* g_record = nullptr;
struct RecordScript : StateScript {
  std::string Tag;
  bool PlayOnEnter = false;
  void Note(const char* what, const AnimatorStateInfo& info) {
    if (g_record) g_record->push_back(Tag + " " + what + " " + info.name);
  }
  void OnStateEnter(AnimationController& a, const AnimatorStateInfo& info, int) override {
    Note("enter", info);
    if (PlayOnEnter) a.SetBool("Go", false);
  }
  void OnStateUpdate(AnimationController&, const AnimatorStateInfo& info, int) override {
    Note("update", info);
  }
  void OnStateExit(AnimationController&, const AnimatorStateInfo& info, int) override { Note("exit", info); }
};
HL_STATE_SCRIPT(RecordScript) {
  t.field("Tag", &RecordScript::Tag);
  t.field("PlayOnEnter", &RecordScript::PlayOnEnter);
}

TEST_F(AnimTest, StateScriptsSeeEnterUpdateExitInOrder) {
  std::vector<std::string> record;
  g_record = &record;
  auto asset = Controller("Scripted", R"({
    "parameters": [{"name": "Go", "type": "bool"}],
    "layers": [{"name": "Base", "states": [
      {"name": "A", "scripts": [{"type": "RecordScript", "fields": {"Tag": "a"}}]},
      {"name": "B",
       "scripts": [{"type": "RecordScript", "fields": {"Tag": "b", "PlayOnEnter": true}}]}],
     "transitions": [{"from": "A", "to": "B", "duration": 0.03,
                      "conditions": [{"param": "Go"}]}]}]})");
  auto* a = Make(asset);
  auto* b = Make(asset, "Second");  // instances of its own
  Frames(1);
  a->SetBool("Go", true);
  Frames(3);
  a->Play("A");
  g_record = nullptr;
  // Each frame the first controller, then the second (whose scripts are its own).
  EXPECT_THAT(record,
              ::testing::ElementsAre("a enter A", "a update A", "a enter A", "a update A",   // defaults start
                                     "b enter B", "a update A", "b update B", "a update A",  // blend starts
                                     "a update A", "b update B", "a update A", "a exit A", "b update B",
                                     "a update A",               // blend ends at 0.04 s
                                     "b exit B", "a enter A"));  // Play
  (void)b;
  EXPECT_FALSE(a->GetBool("Go"));  // written by B's script
}

// Receives clip events.
class StepProbe : public Behaviour {
 public:
  std::vector<int> steps;
  void Footstep(int foot) { steps.push_back(foot); }
};
HL_REGISTER(StepProbe, Behaviour) { t.op("Footstep", &StepProbe::Footstep); }

TEST_F(AnimTest, ClipEventsCallOperationsOnTheSameObject) {
  auto* a = Make(Controller("Steps", R"({"layers": [{"name": "Base", "states": [
      {"name": "Walk", "clip": {"length": 0.4, "loop": true, "events": [
        {"time": 0, "call": "Footstep", "arg": {"int": 0}},
        {"time": 0.2, "call": "Footstep", "component": "StepProbe", "arg": {"int": 1}}]}}]}]})"));
  auto* probe = a->gameObject().AddComponent<StepProbe>();
  Frames(21);  // 0.42 s: the start, the right foot at 0.2, the left again on the loop at 0.4
  EXPECT_THAT(probe->steps, ::testing::ElementsAre(0, 1, 0));

  // No receiver: one warning, not one per pass.
  Destroy(probe);
  Frames(40);
  EXPECT_EQ(log_.Count(LogLevel::Warning), 1u);
}

TEST_F(AnimTest, SceneBoundOperations) {
  auto* a = Make(Controller("Hero", kHero));
  const TypeInfo* type = Registry::Get().Find("AnimationController");
  ASSERT_TRUE(type);
  auto call = [&](const char* op, const std::string& arg) {
    auto ops = type->FindOperations(op);
    ASSERT_EQ(ops.size(), 1u) << op;
    ASSERT_EQ(ops[0]->arg, ArgKind::Text) << op;
    ops[0]->invoke(*a, ArgValue(arg));
  };
  call("Play", "Airborne");
  EXPECT_TRUE(a->IsInState(0, "Airborne"));
  call("SetBoolFalse", "OnGround");
  EXPECT_FALSE(a->GetBool("OnGround"));
  call("SetBoolTrue", "OnGround");
  EXPECT_TRUE(a->GetBool("OnGround"));
  call("SetTrigger", "Hit");
  EXPECT_TRUE(a->GetBool("Hit"));
  call("ResetTrigger", "Hit");
  EXPECT_FALSE(a->GetBool("Hit"));
}

TEST_F(AnimTest, OnlyEnabledControllersOnActiveObjectsUpdate) {
  auto* a = Make(Controller("Hero", kHero));
  auto* system = engine().system<AnimationSystem>();
  ASSERT_TRUE(system);
  EXPECT_EQ(system->size(), 1u);
  a->Play("Airborne");
  a->SetBool("OnGround", false);
  a->SetEnabled(false);
  Frames(5);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);  // held where it was
  a->SetEnabled(true);
  a->gameObject().SetActive(false);
  Frames(5);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
  a->gameObject().SetActive(true);
  Frames(5);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4f);
  Destroy(&a->gameObject());
  Frames(1);
  EXPECT_EQ(system->size(), 0u);
}

}  // namespace
}  // namespace hl
