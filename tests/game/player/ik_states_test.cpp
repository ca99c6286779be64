// Hand-pose sets, head-look fading, the development hands rig and the bool-writing state script.
#include "game/core/game_manager.h"
#include "game/player/hand_animator_manager.h"
#include "game/player/look_at_ik_handler.h"
#include "game/player/m_animator_set_bool.h"
#include "game/player/state_ik.h"
#include "platform/anim/animation_controller.h"
#include "platform/anim/animator_controller_asset.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/ik/full_body_ik.h"
#include "platform/input/input.h"
#include "platform/scene/assets.h"
#include "tests/platform/anim/anim_fixture.h"
#include "tests/testkit/testkit.h"

#include <gmock/gmock.h>

namespace hl {
namespace {

class IKStatesTest : public test::EngineTest {
 protected:
  // AssetDatabase::Get() is shared by the tests of one process, so it is emptied here to keep the
  // assets of one test out of the next.
  ~IKStatesTest() override { AssetDatabase::Get().Clear(); }
  Input& input() { return *engine().system<Input>(); }
  Transform* Point(const char* name) { return &SceneObject::Create(name)->transform(); }
  // Gives a new object an animation controller built from JSON, so that each test declares just
  // the parameters and states it checks.
  AnimationController* Animated(const char* name, const std::string& json) {
    auto* a = SceneObject::Create(name)->AddComponent<AnimationController>();
    a->controller = test::Controller(name, json);
    return a;
  }
};

TEST_F(IKStatesTest, SetIkDrivesOnlyTheChosenWeightsAndPosersOfTheGivenHands) {
  struct Case {
    bool position, rotation, left, right;
  };
  // The cases cover each pairing of position and rotation, and a missing hand on either side. With
  // {false, true, true, false} only the left rotation weight goes to 1 and back to 0; the other
  // three weights stay as they were.
  for (const Case& c : std::vector<Case>{{true, false, true, true},
                                         {false, true, true, false},
                                         {true, true, false, true},
                                         {false, false, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.position << c.rotation << c.left << c.right);
    auto* body = SceneObject::Create("Body")->AddComponent<FullBodyIK>();
    // A quarter is neither the on nor the off value, so a weight that SetIk wrongly writes shows
    // up in both passes.
    body->leftHand.positionWeight = body->leftHand.rotationWeight = 0.25f;
    body->rightHand.positionWeight = body->rightHand.rotationWeight = 0.25f;
    auto* set = SceneObject::Create("Pose")->AddComponent<StateIK>();
    set->Body = body;
    set->EffectPostion = c.position;
    set->EffectRotation = c.rotation;
    Transform* l = Point("L");
    Transform* r = Point("R");
    if (c.left) set->LeftHand = l;
    if (c.right) set->RightHand = r;
    // On comes before off, so that the second pass finds targets already pinned and can check that
    // they are kept.
    for (bool on : {true, false}) {
      set->SetIk(on);
      const float x = on ? 1.0f : 0.0f;
      // Off keeps the targets: only the weights drop.
      EXPECT_EQ(body->leftHand.target.get(), c.left ? l : nullptr);
      EXPECT_EQ(body->rightHand.target.get(), c.right ? r : nullptr);
      EXPECT_EQ(body->leftHand.positionWeight, c.left && c.position ? x : 0.25f);
      EXPECT_EQ(body->leftHand.rotationWeight, c.left && c.rotation ? x : 0.25f);
      EXPECT_EQ(body->rightHand.positionWeight, c.right && c.position ? x : 0.25f);
      EXPECT_EQ(body->rightHand.rotationWeight, c.right && c.rotation ? x : 0.25f);
    }
  }
  // The set has a Body here, so a hand left without a target is no error.
  EXPECT_TRUE(log_.texts(LogLevel::Error).empty());
}

TEST_F(IKStatesTest, PosersTakeTheirReferenceHandOnlyWhileOnAndAnUntriggeredSetFollowsItsEnabledFlag) {
  auto* rightPoser = SceneObject::Create("HandR")->AddComponent<HandPoser>();
  auto* leftPoser = SceneObject::Create("HandL")->AddComponent<HandPoser>();
  Transform* refR = Point("RefR");
  Transform* refL = Point("RefL");
  SceneObject* owner = SceneObject::Create("Pose");
  // Inactive while the fields are filled in. With HandleFromActionTrigger off, enabling applies
  // the set at once, so the posers and their reference hands have to be in place before the owner
  // is activated.
  owner->SetActive(false);
  auto* set = owner->AddComponent<StateIK>();
  set->HandleFromActionTrigger = false;
  set->RightHandPoser = rightPoser;
  set->LeftHandPoser = leftPoser;
  set->RightHandPoseTransfrom = refR;
  set->LeftHandPoseTransForm = refL;
  owner->SetActive(true);
  EXPECT_EQ(rightPoser->poseRoot.get(), refR);
  EXPECT_EQ(leftPoser->poseRoot.get(), refL);
  EXPECT_TRUE(rightPoser->enabled() && leftPoser->enabled());
  // Disabling the set acts like SetIk(false): each poser loses its pose root and is itself
  // disabled.
  set->SetEnabled(false);
  EXPECT_EQ(rightPoser->poseRoot.get(), nullptr);
  EXPECT_EQ(leftPoser->poseRoot.get(), nullptr);
  EXPECT_FALSE(rightPoser->enabled() || leftPoser->enabled());

  // Driven by triggers, enabling does nothing; with nothing set SetIk changes nothing.
  auto* idle = SceneObject::Create("Idle")->AddComponent<StateIK>();
  // Switched on by hand, since the first set has just turned it off. It stays on through the next
  // three calls because the idle set does not refer to it yet.
  rightPoser->SetEnabled(true);
  idle->SetEnabled(false);
  idle->SetEnabled(true);
  idle->SetIk(false);
  EXPECT_TRUE(rightPoser->enabled());
  // Hand targets without a body: one error line, the posers still switch.
  idle->LeftHand = refL;
  idle->RightHandPoser = rightPoser;
  idle->SetIk(false);
  EXPECT_THAT(log_.texts(LogLevel::Error),
              testing::ElementsAre("StateIK on 'Idle' has hand targets but no Body to pin them with"));
  // The missing body does not cut SetIk short: the poser is switched off although the hand could
  // not be released.
  EXPECT_FALSE(rightPoser->enabled());
}

TEST_F(IKStatesTest, HeadLookFadesOutWithTheCameraInFrontAndInWithItBehindInHalfASecond) {
  // The handler is ticked from the hub's list, so a GameManager has to exist before w can change.
  SceneObject::Create("Hub")->AddComponent<GameManager>();
  SceneObject* character = SceneObject::Create("Character");
  auto* look = character->AddComponent<LookAtIK>();
  auto* handler = character->AddComponent<LookAtIKHandler>();
  auto* cam = SceneObject::Create("Cam")->AddComponent<Camera>();
  handler->camera = cam;
  // Each case starts w at the end opposite to the one it should reach. The last two cameras lie on
  // either side of the 75 degree limit, at 76.5 and 73.3 degrees, and so pin down the cone's edge.
  struct Case {
    glm::vec3 camera;
    float from, to;
  };
  // Facing +z; 75 degrees off the facing is already outside the cone.
  for (const Case& c : std::vector<Case>{{{0, 1, 5}, 1, 0},
                                         {{0, 1, -5}, 0, 1},
                                         {{5, 0, 1.2f}, 0, 1},     // 76.5 degrees
                                         {{5, 0, 1.5f}, 1, 0}}) {  // 73.3 degrees
    SCOPED_TRACE(testing::Message() << c.camera.x << " " << c.camera.z);
    cam->transform().setPosition(c.camera);
    handler->w = c.from;
    Frames(15, 0.02f);
    // 15 frames of 0.02 s are 0.3 s, which is 0.6 of the half-second fade: w falls from 1 to 0.4
    // or rises from 0 to 0.6.
    EXPECT_NEAR(handler->w, c.from + (c.to - c.from) * 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(look->weight, handler->w);
    // 0.52 s in all, just past the full fade, so w has to stop at 0 or 1 and not overshoot.
    Frames(11, 0.02f);
    EXPECT_FLOAT_EQ(handler->w, c.to);
    EXPECT_EQ(handler->look, c.to == 1.0f);
  }
  // Off the hub's list while disabled.
  handler->SetEnabled(false);
  // The last camera is in front, so a handler still being ticked would fade w from 0.5 to 0.3 in
  // these five frames.
  handler->w = 0.5f;
  Frames(5, 0.02f);
  EXPECT_FLOAT_EQ(handler->w, 0.5f);
}

// There is a single state and no transitions, so nothing in the graph reacts to the parameters and
// they simply record what the rig wrote.
const char* kHands = R"({
  "parameters": [{"name": "State", "type": "int"}, {"name": "Action", "type": "bool"},
                 {"name": "Hold", "type": "bool"}],
  "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})";

TEST_F(IKStatesTest, HandsRigTakesTheFirstKeyInOrderSendsEachStateOnceAndFollowsTheMouse) {
  AnimationController* anim = Animated("Hands", kHands);
  auto* rig = anim->gameObject().AddComponent<HandAnimatorManager>();
  SceneObject* inspect = SceneObject::Create("Inspect");
  SceneObject* three = SceneObject::Create("Three");
  SceneObject* tenA = SceneObject::Create("TenA");
  SceneObject* tenB = SceneObject::Create("TenB");
  three->SetActive(false);
  // State 10 has two models, which have to be shown together, and the list is not in order of
  // state number.
  rig->stateModels = {{100, inspect}, {3, three}, {10, tenA}, {10, tenB}};
  Frames(1);
  EXPECT_EQ(anim->GetInteger("State"), 100) << "the first frame sends state 100";
  EXPECT_TRUE(inspect->activeSelf());
  EXPECT_FALSE(three->activeSelf() || tenA->activeSelf() || tenB->activeSelf());

  // The keys go down together and are read in one frame. The second frame, with them up, makes the
  // next press of the same key count as a new one.
  auto press = [&](std::initializer_list<Key> keys) {
    for (Key k : keys) input().PressKey(k);
    Frames(1);
    for (Key k : keys) input().ReleaseKey(k);
    Frames(1);
  };
  press({Key::Alpha3});
  EXPECT_EQ(anim->GetInteger("State"), 3);
  EXPECT_TRUE(three->activeSelf());
  EXPECT_FALSE(inspect->activeSelf());
  // Pressed again: nothing is sent, so what the scene changed meanwhile stays.
  three->SetActive(false);
  // No key sends -5, so finding it afterwards proves that the parameter was not written again.
  anim->SetInteger("State", -5);
  press({Key::Alpha3});
  EXPECT_EQ(anim->GetInteger("State"), -5);
  EXPECT_FALSE(three->activeSelf());

  struct Case {
    std::initializer_list<Key> keys;
    int state;
  };
  // The rig's own order decides, not the order of pressing: the back quote beats 2 although 2 goes
  // down first, 1 beats 2, and 0, which stands for state 10, beats I. State 9 has no model and is
  // still sent.
  for (const Case& c : {Case{{Key::Alpha2, Key::BackQuote}, 0}, Case{{Key::Alpha2, Key::Alpha1}, 1},
                        Case{{Key::I, Key::Alpha0}, 10}, Case{{Key::I}, 100}, Case{{Key::Alpha9}, 9}}) {
    press(c.keys);
    EXPECT_EQ(rig->currentState, c.state);
    EXPECT_EQ(anim->GetInteger("State"), c.state);
  }
  press({Key::Alpha0});
  EXPECT_TRUE(tenA->activeSelf() && tenB->activeSelf());

  input().PressMouse(0);
  Frames(1);
  EXPECT_TRUE(anim->GetBool("Action"));
  EXPECT_FALSE(anim->GetBool("Hold"));
  // One button goes up and the other down in the same frame, which shows that Action follows
  // button 0 and Hold button 1, independently of each other.
  input().ReleaseMouse(0);
  input().PressMouse(1);
  Frames(1);
  EXPECT_FALSE(anim->GetBool("Action"));
  EXPECT_TRUE(anim->GetBool("Hold"));
}

TEST_F(IKStatesTest, SetBoolScriptWritesItsValuesOnEnterEachFrameAndExit) {
  // Two copies of the script sit on the first state. One leaves BoolString at its default and
  // writes false on exit, the other names Low and writes true throughout, so the two exit values
  // can be told apart.
  AnimationController* anim = Animated("Feet", R"({
    "parameters": [{"name": "StickToGround", "type": "bool"}, {"name": "Low", "type": "bool"}],
    "layers": [{"name": "Base", "states": [
      {"name": "Crouch", "scripts": [
        {"type": "m_AnimatorSetBool", "fields": {"BoolUpdate": true, "BoolExitValue": false}},
        {"type": "m_AnimatorSetBool",
         "fields": {"BoolString": "Low", "BoolEnterValue": true, "BoolUpdate": true, "BoolExitValue": true}}]},
      {"name": "Stand"}]}]})");
  Frames(2);
  EXPECT_TRUE(anim->GetBool("StickToGround"));
  EXPECT_TRUE(anim->GetBool("Low"));
  // Cleared from outside while the state is still active; only the script's per-frame write can
  // set it again.
  anim->SetBool("StickToGround", false);
  Frames(1);
  EXPECT_TRUE(anim->GetBool("StickToGround")) << "written again every frame inside";
  anim->Play("Stand");
  // Play has switched to a state without scripts, so after this frame the parameters hold what the
  // exit calls wrote.
  Frames(1);
  EXPECT_FALSE(anim->GetBool("StickToGround"));
  EXPECT_TRUE(anim->GetBool("Low"));

  // Entering alone writes the enter value.
  m_AnimatorSetBool script;
  EXPECT_EQ(script.BoolString, "StickToGround");
  script.BoolEnterValue = true;
  // Called directly, without a state machine, to separate the two writes: the parameter was false
  // after the exit above, entering makes it true, and the update then writes BoolUpdate, which is
  // false by default.
  script.OnStateEnter(*anim, AnimatorStateInfo{}, 0);
  EXPECT_TRUE(anim->GetBool("StickToGround"));
  script.OnStateUpdate(*anim, AnimatorStateInfo{}, 0);
  EXPECT_FALSE(anim->GetBool("StickToGround"));
}

}  // namespace
}  // namespace hl
