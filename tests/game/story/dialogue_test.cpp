// Conversations: opening in order, typing one UTF-16 unit per frame, advancing, closing and
// the records' events, on the code-built hub.
#include "game/story/dialogue_manager.h"
#include "tests/game/story/story_fixture.h"

#include <gmock/gmock.h>

namespace hl::test {
namespace {

using ::testing::ElementsAre;

// A conversation is built as a record of lines, handed to the dialogue manager or to a trigger,
// and moved on by calling DisplayNextSentence until it closes itself. The helpers attach listeners
// that append tags to one list, so tests can check the order of actions, line events and end
// events. Typing advances with frames, so the label is sampled frame by frame. Set-up runs one
// frame and clears the log before each test, which leaves only the messages caused by the
// conversation.
class DialogueTest : public StoryTest {
 protected:
  void SetUp() override {
    BuildHub();
    mom = Speaker("Mom");
    focus = FocusCamera("Mom VCam");
    Frames(1);
    log_.Clear();
  }
  // With an empty tag no listener is added, so such a line leaves no trace in the events list.
  Dialogue Line(std::string text, std::string tag = "") {
    Dialogue d;
    d.sentences = std::move(text);
    if (!tag.empty()) d.TriggerEvents.AddListener([this, tag] { events.push_back(tag); });
    return d;
  }
  // The start and end blends differ on purpose, so a test can tell which of the two was applied
  // last. The speaker and focus camera are the fixture's own, and records share them unless a test
  // replaces them.
  Dialogues Record(std::vector<Dialogue> lines, const char* tag = "end") {
    Dialogues r;
    r.Human = mom;
    r.Focus = focus;
    r.dialogue = std::move(lines);
    r.BlendModeStart = {BlendStyle::Linear, 1.5f};
    r.BlendModeEnd = {BlendStyle::Cut, 0.0f};
    std::string t = tag;
    r.DialogueEndEvent.AddListener([this, t] { events.push_back(t); });
    return r;
  }
  // What the label shows after each of `frames` frames.
  std::vector<std::string> Typed(int frames) {
    std::vector<std::string> out;
    for (int i = 0; i < frames; ++i) {
      // Starting or advancing already types the first unit within the call, so the first sample
      // here shows the second one.
      Frames(1);
      out.push_back(lineLabel->text());
    }
    return out;
  }

  HumanoidBehavior* mom = nullptr;
  VirtualCamera* focus = nullptr;
  std::vector<std::string> events;
};

// Checks the state at three moments: inside the first line's event, after advancing, and after
// closing.
TEST_F(DialogueTest, StartingSetsTheSceneUpBeforeTheFirstLineAndTheFocusCameraTakesOver) {
  auto* wave = SceneObject::Create("Wave")->AddComponent<ActionTrigger>();
  wave->Behavior = mom;
  wave->ActionToPerform = "Wave";
  Dialogues r = Record({Line("Hi", "line 1"), Line("Bye", "line 2")});
  r.dialogue[0].Actions = wave;
  wave->OnActionStart.AddListener([&] { events.push_back("wave"); });
  // Added after the tag listener from Line and run inside StartDialogue, so these checks see the
  // scene as it is at that moment, not once the call has returned.
  r.dialogue[0].TriggerEvents.AddListener([&] {
    // Everything before the first line is in place when it starts typing.
    EXPECT_FALSE(firstPerson->activeSelf());
    EXPECT_TRUE(focus->gameObject().activeSelf());
    EXPECT_EQ(focus->priority, 20);
    // The record sets no field of view, so 22 is the default; a later test sets 35 to override it.
    EXPECT_EQ(focus->fieldOfView, 22.0f);
    EXPECT_TRUE(hud->isFocus);
    EXPECT_FALSE(controller->CanControl);
    EXPECT_TRUE(box->GetBool("IsOpen"));
    EXPECT_EQ(nameLabel->text(), "Mom");
    EXPECT_EQ(brain->defaultBlend, BlendDefinition(BlendStyle::Linear, 1.5f));
    EXPECT_EQ(lineLabel->text(), "H") << "typing starts before the line's action and events";
  });
  dialogues->StartDialogue(r);
  // The line's action runs before its own trigger events.
  EXPECT_THAT(events, ElementsAre("wave", "line 1"));
  EXPECT_TRUE(dialogues->isDialoging);
  EXPECT_EQ(dialogues->m_Character.get(), mom);
  EXPECT_EQ(mom->ActionPerforming, "Wave");
  // The brain chooses its camera during a frame, so the switch cannot be seen straight after
  // StartDialogue.
  Frames(1);
  EXPECT_EQ(brain->ActiveVirtualCamera(), focus) << "20 outranks the gameplay camera's 10";

  events.clear();
  dialogues->DisplayNextSentence();
  EXPECT_THAT(events, ElementsAre("line 2"));
  // Advancing with no line left is what closes a conversation; there is no separate close call
  // here.
  dialogues->DisplayNextSentence();  // past the last line
  EXPECT_THAT(events, ElementsAre("line 2", "end"));
  EXPECT_FALSE(dialogues->isDialoging);
  EXPECT_FALSE(box->GetBool("IsOpen"));
  EXPECT_FALSE(focus->gameObject().activeSelf());
  EXPECT_EQ(focus->priority, 0);
  EXPECT_TRUE(firstPerson->activeSelf());
  EXPECT_FALSE(hud->isFocus);
  EXPECT_TRUE(controller->CanControl);
  EXPECT_EQ(brain->defaultBlend, BlendDefinition(BlendStyle::Cut, 0.0f));
  // Kept for the next start.
  EXPECT_EQ(dialogues->Focus.get(), focus);
  EXPECT_EQ(dialogues->m_Character.get(), mom);
  EXPECT_TRUE(log_.texts(LogLevel::Error).empty());
}

// The label and blend get odd values first, so that even a partial set-up before the refusal would
// show.
TEST_F(DialogueTest, ARecordWithoutFocusIsRefusedWithNothingChanged) {
  nameLabel->setText("before");
  brain->defaultBlend = {BlendStyle::HardIn, 3.0f};
  Dialogues r = Record({Line("Hi", "line")});
  r.Focus = nullptr;
  dialogues->StartDialogue(r);
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre("There is No Focus For Dialogue"));
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(dialogues->isDialoging);
  EXPECT_TRUE(firstPerson->activeSelf());
  EXPECT_FALSE(hud->isFocus);
  EXPECT_EQ(nameLabel->text(), "before");
  EXPECT_EQ(lineLabel->text(), "");
  EXPECT_EQ(brain->defaultBlend, BlendDefinition(BlendStyle::HardIn, 3.0f));
  // Nothing was ever started: advancing does nothing either.
  dialogues->DisplayNextSentence();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(firstPerson->activeSelf());
}

TEST_F(DialogueTest, LinesTypeOneUtf16UnitPerFrameAndAdvancingDropsTheRest) {
  // "é" is one unit, the emoji two (its first frame shows nothing new).
  dialogues->StartDialogue(Record({Line("Hé\xF0\x9F\x98\x80!"), Line("Long line"), Line(""), Line("Ok")}));
  EXPECT_EQ(lineLabel->text(), "H");
  // The line has five units: H, é, two halves of the emoji, and the exclamation mark. H came with
  // the start; the second frame takes the first half, which cannot be shown alone, and the third
  // completes the character.
  EXPECT_THAT(Typed(4), ElementsAre("Hé", "Hé", "Hé\xF0\x9F\x98\x80", "Hé\xF0\x9F\x98\x80!"));
  EXPECT_EQ(dialogues->runningRoutineCount(), 1u) << "ends one frame after the last unit";
  Frames(1);
  EXPECT_EQ(dialogues->runningRoutineCount(), 0u);

  dialogues->DisplayNextSentence();
  // L was typed by the call itself. The next call drops the remaining "g line" instead of
  // finishing it.
  EXPECT_THAT(Typed(2), ElementsAre("Lo", "Lon"));
  dialogues->DisplayNextSentence();  // an empty line clears the text and ends at once
  EXPECT_EQ(lineLabel->text(), "");
  EXPECT_EQ(dialogues->runningRoutineCount(), 0u);
  EXPECT_THAT(Typed(2), ElementsAre("", ""));
  dialogues->DisplayNextSentence();
  // The call showed O and the first frame completes the line; later frames must add nothing.
  EXPECT_THAT(Typed(3), ElementsAre("Ok", "Ok", "Ok"));
}

// Covers the closing path without lines, without a default action, and when it is entered twice.
TEST_F(DialogueTest, NoLinesOpensAndClosesInOneCallAndAdvancingAfterTheEndEndsAgain) {
  auto* idle = SceneObject::Create("Idle")->AddComponent<ActionTrigger>();
  idle->Behavior = mom;
  idle->ActionToPerform = "Talk";
  mom->DefaultAction = idle;
  idle->OnActionStart.AddListener(
      [&] { events.push_back(std::string("default, box ") + (box->GetBool("IsOpen") ? "open" : "closed")); });
  dialogues->StartDialogue(Record({}));
  // The speaker goes back to the default action while the box is still open; the end event comes
  // after it.
  EXPECT_THAT(events, ElementsAre("default, box open", "end"));
  EXPECT_FALSE(box->GetBool("IsOpen"));
  EXPECT_EQ(brain->defaultBlend, BlendDefinition(BlendStyle::Cut, 0.0f));
  EXPECT_TRUE(firstPerson->activeSelf());

  Dialogues noDefault = Record({Line("One")});
  noDefault.AtEndDefaultState = false;
  events.clear();
  dialogues->StartDialogue(noDefault);
  dialogues->DisplayNextSentence();
  dialogues->DisplayNextSentence();
  // The first call passes the only line and closes; the second finds the conversation over and
  // fires the end event again. Listeners must therefore cope with running twice.
  EXPECT_THAT(events, ElementsAre("end", "end"));
}

// Starting over does not close the earlier conversation: A2 is never typed and "A end" never
// fires.
TEST_F(DialogueTest, ANewConversationReplacesTheQueueAndLeavesTheEarlierOneAsItWas) {
  VirtualCamera* other = FocusCamera("Dad VCam");
  Dialogues first = Record({Line("A1"), Line("A2", "A2")}, "A end");
  dialogues->StartDialogue(first);
  Dialogues second = Record({Line("B1", "B1")}, "B end");
  second.Focus = other;
  second.FiledOfview = 35.0f;
  dialogues->StartDialogue(second);
  dialogues->DisplayNextSentence();
  EXPECT_THAT(events, ElementsAre("B1", "B end"));
  // Closing touches only the current record's camera, so the first one stays active at priority
  // 20.
  EXPECT_TRUE(focus->gameObject().activeSelf());
  EXPECT_EQ(focus->priority, 20);
  EXPECT_FALSE(other->gameObject().activeSelf());
  EXPECT_EQ(other->fieldOfView, 35.0f) << "the lens is set when closing too";
}

TEST_F(DialogueTest, TriggerHidesItsFocusCameraUntilItStartsItsConversation) {
  SceneObject* o = SceneObject::Create("Talk Trigger");
  // Off while the record is filled in, so the start hook finds the focus camera when it runs in
  // the next frame.
  o->SetActive(false);
  auto* trigger = o->AddComponent<DialogueTrigger>();
  trigger->dialogues = Record({Line("Hello", "hello")});
  o->SetActive(true);
  Frames(1);
  EXPECT_FALSE(focus->gameObject().activeSelf());
  trigger->TriggerDialogue();
  EXPECT_TRUE(focus->gameObject().activeSelf());
  EXPECT_THAT(events, ElementsAre("hello"));

  // Without a focus camera the start hook does nothing.
  auto* bare = SceneObject::Create("Bare")->AddComponent<DialogueTrigger>();
  Frames(1);
  bare->TriggerDialogue();
  EXPECT_THAT(log_.texts(LogLevel::Error), ElementsAre("There is No Focus For Dialogue"));
}

// A trigger's record is played in place: its end event may start the next conversation, and
// a trigger destroyed while its line types stops the typing and ends the conversation.
TEST_F(DialogueTest, TriggerConversationsChainFromTheEndEventAndEndWithTheirTrigger) {
  auto* first = SceneObject::Create("First")->AddComponent<DialogueTrigger>();
  auto* second = SceneObject::Create("Second")->AddComponent<DialogueTrigger>();
  first->dialogues = Record({Line("One", "one")}, "first end");
  second->dialogues = Record({Line("Two words", "two")}, "second end");
  // Record has already added the tag listener, so "first end" is logged before the second
  // conversation opens.
  first->dialogues.DialogueEndEvent.AddListener([&] { second->TriggerDialogue(); });
  // Both start hooks hide the same focus camera, so they must run before the first conversation
  // switches it on.
  Frames(1);
  first->TriggerDialogue();
  dialogues->DisplayNextSentence();  // past the first's only line: the second opens
  EXPECT_THAT(events, ElementsAre("one", "first end", "two"));
  // The second conversation opened inside the first one's closing call, so closing must not reset
  // the state after its end event.
  EXPECT_TRUE(dialogues->isDialoging);
  EXPECT_THAT(Typed(2), ElementsAre("Tw", "Two"));

  Destroy(&second->gameObject());
  EXPECT_THAT(Typed(2), ElementsAre("Two", "Two")) << "typing stops with its record";
  // With the record gone, advancing still closes the conversation.
  dialogues->DisplayNextSentence();
  EXPECT_FALSE(dialogues->isDialoging);
  EXPECT_THAT(events, ElementsAre("one", "first end", "two")) << "a gone record has no end event";
}

}  // namespace
}  // namespace hl::test
