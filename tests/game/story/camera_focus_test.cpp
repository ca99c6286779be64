// Camera focus shots: the default timing, control flags, held shots and their manual end,
// independent routines, and the handover between a shot and a conversation by priority.
#include "game/story/camera_focus.h"
#include "tests/game/story/story_fixture.h"

#include <gmock/gmock.h>

namespace hl::test {
namespace {

using ::testing::ElementsAre;

// Runs focus shots in steps of 1/16 s and checks when the camera switches, when the start and end
// events fire and who has control at each point. A shot waits a frame, turns its camera on, fires
// the start event a frame later, holds, sets the end blend, turns the camera off, fires the end
// event and then settles control. The step is a power of two, so times add up without rounding and
// the event texts can be compared exactly.
constexpr float kDt = 1.0f / 16.0f;

class CameraFocusTest : public StoryTest {
 protected:
  // The end blend differs from the start blend of EaseInOut over 2 s, so the brain's default blend
  // tells which stage a shot has reached. The closing frame lets the component start, which turns
  // the shot camera off.
  void SetUp() override {
    BuildHub();
    shotCam = FocusCamera("Shot VCam");
    focus = SceneObject::Create("Shot")->AddComponent<CameraFocus>();
    focus->VirtualCameraFocus = shotCam;
    focus->BlendModeEnd = {BlendStyle::Linear, 1.0f};
    focus->On_VirtualCameraFocus_Start.AddListener([this] { Note("start"); });
    focus->On_VirtualCameraFocus_End.AddListener([this] { Note("end"); });
    Frames(1, kDt);
  }
  // "<what> @<seconds since the switch frame>" with the control flag at that moment.
  void Note(const char* what) {
    // The control flag is read while the event runs, so the text also shows whether control
    // changed before or after it.
    events.push_back(
        fmt::format("{} @{} control {}", what, Time().time - started, controller->CanControl ? "on" : "off"));
  }
  // The switch comes one frame after Focus, so time zero is set one step ahead. The start event, a
  // frame after the switch, is then noted at 0.0625.
  void Begin() {
    started = Time().time + kDt;  // the frame that follows
    focus->Focus();
  }

  VirtualCamera* shotCam = nullptr;
  CameraFocus* focus = nullptr;
  std::vector<std::string> events;
  double started = 0.0;
};

TEST_F(CameraFocusTest, DefaultShotSwitchesAfterAFrameHoldsFiveSecondsAndHandsBackAtFivePointOne) {
  EXPECT_FALSE(shotCam->gameObject().activeSelf()) << "off from the start";
  Begin();
  EXPECT_FALSE(shotCam->gameObject().activeSelf()) << "the zero start delay waits a frame";
  Frames(1, kDt);
  EXPECT_TRUE(shotCam->gameObject().activeSelf());
  EXPECT_EQ(shotCam->priority, 11);
  EXPECT_EQ(brain->defaultBlend, BlendDefinition(BlendStyle::EaseInOut, 2.0f));
  EXPECT_TRUE(hud->isFocus);
  EXPECT_FALSE(controller->CanControl);
  EXPECT_EQ(brain->ActiveVirtualCamera(), shotCam);
  EXPECT_TRUE(brain->IsBlending());
  Frames(80, kDt);  // 5 s after the start event
  EXPECT_EQ(brain->defaultBlend, BlendDefinition(BlendStyle::EaseInOut, 2.0f));
  // This frame is at 5.0625, five seconds after the start event at 0.0625. The end blend is set
  // while the shot camera is still on, ahead of the cut back.
  Frames(1, kDt);
  EXPECT_EQ(brain->defaultBlend, BlendDefinition(BlendStyle::Linear, 1.0f));
  EXPECT_TRUE(shotCam->gameObject().activeSelf());
  // 0.1 s is not a whole number of steps, so the wait runs out on the second frame, at 5.1875. The
  // end event follows one frame later, at 5.25.
  Frames(2, kDt);  // 0.1 s
  EXPECT_FALSE(shotCam->gameObject().activeSelf());
  EXPECT_EQ(shotCam->priority, 0);
  EXPECT_EQ(brain->ActiveVirtualCamera(), gameplayCam);
  Frames(5, kDt);
  // The end event comes before control is handed back.
  EXPECT_THAT(events, ElementsAre("start @0.0625 control off", "end @5.25 control off"));
  EXPECT_FALSE(hud->isFocus);
  EXPECT_TRUE(controller->CanControl);
  EXPECT_TRUE(focus->gameObject().activeSelf()) << "an automatic end leaves the object on";
  EXPECT_EQ(focus->runningRoutineCount(), 0u);
}

TEST_F(CameraFocusTest, ControlFlagsDecideWhatTheShotTakesAndGivesBack) {
  struct Case {
    bool off, on;
    bool duringShot, afterShot;  // the player's movement control
  };
  // Both flags set control outright instead of leaving it as it was. In the second and fourth
  // cases a clear OffControls gives control back during the shot although it was taken before, and
  // in the third and fourth a clear OnControls leaves the player without it afterwards.
  for (const Case& c : std::vector<Case>{{true, true, false, true},
                                         {false, true, true, true},
                                         {true, false, false, false},
                                         {false, false, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.off << c.on);
    hud->Focus(true);  // something else took control before
    focus->OffControls = c.off;
    focus->OnControls = c.on;
    focus->FocusTimer = 0.25f;
    focus->Focus();
    Frames(2, kDt);
    EXPECT_EQ(controller->CanControl, c.duringShot);
    EXPECT_EQ(hud->isFocus, !c.duringShot);
    // With a hold of 0.25 s the shot is over about nine frames after Focus. These twelve in all
    // let it finish, so that no routine runs on into the next case.
    Frames(10, kDt);
    EXPECT_EQ(controller->CanControl, c.afterShot);
    EXPECT_EQ(hud->isFocus, !c.afterShot);
  }
}

TEST_F(CameraFocusTest, AHeldShotWaitsForFocusEndWhichAloneDisablesTheObject) {
  focus->EndManually = true;
  focus->EndEventDelay = 0.5f;
  focus->FollowPlayer = true;
  focus->LookAtPlayer = true;
  Begin();
  Frames(400, kDt);  // 25 s: held, the end event never fires on its own
  EXPECT_THAT(events, ElementsAre("start @0.0625 control off"));
  EXPECT_TRUE(shotCam->gameObject().activeSelf());
  EXPECT_EQ(brain->ActiveVirtualCamera(), shotCam);
  EXPECT_EQ(brain->defaultBlend, BlendDefinition(BlendStyle::Linear, 1.0f)) << "set before holding";
  EXPECT_EQ(shotCam->follow.get(), &playerAnimator->transform());
  EXPECT_EQ(shotCam->lookAt.get(), &playerAnimator->transform());

  events.clear();
  // No step is added here, because FocusEnd turns the camera off within the call. The end event
  // then comes after the delay of 0.5 s, which is eight frames, and the ninth covers the return of
  // control.
  started = Time().time;
  focus->FocusEnd();
  EXPECT_FALSE(shotCam->gameObject().activeSelf());
  EXPECT_EQ(shotCam->priority, 0);
  Frames(9, kDt);
  EXPECT_THAT(events, ElementsAre("end @0.5 control off"));
  EXPECT_TRUE(controller->CanControl);
  EXPECT_FALSE(focus->gameObject().activeSelf());

  // With DisableAtEnd clear the object stays on.
  focus->gameObject().SetActive(true);
  focus->DisableAtEnd = false;
  focus->EndEventDelay = 0.0f;
  // No shot is running now; FocusEnd still goes through its ending without one.
  focus->FocusEnd();
  Frames(2, kDt);
  EXPECT_TRUE(focus->gameObject().activeSelf());
}

TEST_F(CameraFocusTest, TwoCallsRunTwoShotsAndAConversationOutranksAShot) {
  focus->FocusTimer = 1.0f;
  Begin();
  Frames(8, kDt);
  focus->Focus();
  EXPECT_EQ(focus->runningRoutineCount(), 2u);
  // The second Focus came at 0.4375, so its shot runs half a second behind the first: starts at
  // 0.0625 and 0.5625, ends at 1.25 and 1.75. The last event shows control on because the first
  // shot's end had already given it back.
  Frames(30, kDt);
  EXPECT_THAT(events, ElementsAre("start @0.0625 control off", "start @0.5625 control off",
                                  "end @1.25 control off", "end @1.75 control on"));

  // A shot at 11 under a conversation at 20: the conversation's camera is shown, then the
  // shot's again once the conversation closes.
  VirtualCamera* talkCam = FocusCamera("Talk VCam");
  // Long enough that the shot is still holding when the conversation closes.
  focus->FocusTimer = 10.0f;
  focus->Focus();
  Frames(2, kDt);
  Dialogues talk;
  talk.Human = Speaker("Mom");
  talk.Focus = talkCam;
  talk.AtEndDefaultState = false;
  talk.dialogue.push_back({"Look!", {}, {}});
  dialogues->StartDialogue(talk);
  Frames(1, kDt);
  EXPECT_EQ(brain->ActiveVirtualCamera(), talkCam);
  // The conversation has a single sentence, so asking for the next one closes it.
  dialogues->DisplayNextSentence();
  Frames(1, kDt);
  EXPECT_EQ(brain->ActiveVirtualCamera(), shotCam);
}

TEST_F(CameraFocusTest, AShotWithoutACameraReportsItAndRunsNothing) {
  focus->VirtualCameraFocus = nullptr;
  log_.Clear();
  // Each call reports the missing camera and stops before it touches the HUD, so the player is not
  // left without control by a shot that cannot run.
  focus->Focus();
  focus->FocusEnd();
  Frames(3, kDt);
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre("CameraFocus on 'Shot' has no VirtualCameraFocus",
                                                       "CameraFocus on 'Shot' has no VirtualCameraFocus"));
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(hud->isFocus);
}

}  // namespace
}  // namespace hl::test
